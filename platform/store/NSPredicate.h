#pragma once
// A condition on managed objects, built in code or parsed from a format
// string with arguments:
//
//   NSPredicate::predicateWithFormat("bookItem.comicId == %@", {Json("123")})
//   NSPredicate::predicateWithFormat("downloadState != %d AND isHidden == NO", {4})
//   NSPredicate::predicateWithFormat("inBookDownloadItem == %@", {bookRecord})
//   NSPredicate::predicateWithFormat(
//       "SUBQUERY(chapterDownloadItems, $x, $x.downloadState != %d).@count != 0", {4})
//
// Grammar (keywords in any case):
//   predicate  := or
//   or         := and (("OR" | "||") and)*
//   and        := not (("AND" | "&&") not)*
//   not        := ("NOT" | "!") not | "(" predicate ")" | "TRUEPREDICATE" | "FALSEPREDICATE" | comparison
//   comparison := ["ANY" | "SOME"] keyPath op value
//               | "SUBQUERY" "(" keyPath "," $var "," predicate ")" ".@count" op value
//   keyPath    := ["SELF" "."] name ("." name)*      ($var.name inside a SUBQUERY)
//               | %K (the argument is the key path)
//   op         := == | = | != | <> | < | <= | =< | > | >= | =>
//   value      := %@ | %d | %i | %ld | %lld | %u | %lu | %f | nil | NULL | YES | NO
//               | TRUE | FALSE | number | 'text' | "text"
//
// A key path runs through to-one relationships and ends in an attribute, or
// in a to-one relationship compared with an object or nil. ANY takes a key
// path that crosses one to-many relationship. Arguments are values only:
// they are bound as SQL parameters and never become part of the SQL text.
//
// A format that does not parse gives a predicate that holds its error;
// fetching with it answers that error. Keys the entity lacks are errors too,
// reported by the fetch.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/NSDate.h"
#include "foundation/Result.h"
#include "foundation/Types.h"
#include "store/NSManagedObjectID.h"
#include "store/StoreValue.h"

class NSManagedObject;

enum class PredicateOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The right side of a comparison: a value, or an object compared by identity.
using PredicateOperand = std::variant<StoreValue, NSManagedObjectID>;

// One argument of a format or comparison.
class PredicateArgument {
 public:
  PredicateArgument(const Json& json);                          // NOLINT: implicit on purpose
  PredicateArgument(const char* text) : operand_(StoreValue(std::string(text))) {}                    // NOLINT
  PredicateArgument(std::string text) : operand_(StoreValue(std::move(text))) {}                      // NOLINT
  PredicateArgument(bool flag) : operand_(StoreValue(flag)) {}                                        // NOLINT
  PredicateArgument(NSDate date) : operand_(StoreValue(date)) {}                                      // NOLINT
  PredicateArgument(std::nullptr_t) : operand_(StoreValue()) {}                                       // NOLINT
  PredicateArgument(StoreValue value) : operand_(std::move(value)) {}                                 // NOLINT
  PredicateArgument(const std::shared_ptr<NSManagedObject>& object);                                  // NOLINT
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  PredicateArgument(T number) : operand_(StoreValue(static_cast<std::int64_t>(number))) {}            // NOLINT
  template <typename T>
    requires std::is_floating_point_v<T>
  PredicateArgument(T number) : operand_(StoreValue(static_cast<double>(number))) {}                  // NOLINT
  // Typed entity views (anything with object() answering the managed object).
  template <typename E>
    requires requires(const E& e) {
      { e.object() } -> std::convertible_to<std::shared_ptr<NSManagedObject>>;
    }
  PredicateArgument(const E& entity) : PredicateArgument(std::shared_ptr<NSManagedObject>(entity.object())) {}  // NOLINT

  // nullopt with a reason for values a predicate cannot hold (JSON arrays
  // and objects).
  const std::optional<std::string>& unsupported() const { return unsupported_; }
  const PredicateOperand& operand() const { return operand_; }

 private:
  PredicateOperand operand_;
  std::optional<std::string> unsupported_;
};

// The parsed tree; entity-independent until a fetch binds it to an entity.
struct PredicateNode {
  enum class Kind { True, False, And, Or, Not, Comparison, AnyComparison, SubqueryCount };
  Kind kind = Kind::True;
  std::vector<std::shared_ptr<const PredicateNode>> children;  // And, Or, Not; SubqueryCount: the member condition
  std::vector<std::string> keyPath;                            // comparison left side; SubqueryCount: the collection
  PredicateOperator op = PredicateOperator::Equal;
  PredicateOperand value;                                      // comparison right side; SubqueryCount: the count
};

class NSPredicate {
 public:
  NSPredicate();  // TRUEPREDICATE

  static NSPredicate predicateWithFormat(std::string_view format, std::vector<PredicateArgument> arguments = {});
  static NSPredicate predicateWithValue(bool value);
  // keyPath op value, e.g. comparison("bookItem.comicId", PredicateOperator::Equal, "12").
  static NSPredicate comparison(std::string_view keyPath, PredicateOperator op, PredicateArgument value);
  // ANY keyPath op value, the key path crossing one to-many relationship.
  static NSPredicate anyComparison(std::string_view keyPath, PredicateOperator op, PredicateArgument value);
  // The number of members of a to-many key path that satisfy `member`
  // (key paths relative to the member) compared with `count`.
  static NSPredicate subqueryCount(std::string_view collectionKeyPath, const NSPredicate& member, PredicateOperator op,
                                   std::int64_t count);
  static NSPredicate andPredicateWithSubpredicates(const std::vector<NSPredicate>& predicates);
  static NSPredicate orPredicateWithSubpredicates(const std::vector<NSPredicate>& predicates);
  static NSPredicate notPredicateWithSubpredicate(const NSPredicate& predicate);

  // False when the format did not parse (or a part of a compound did not).
  bool isValid() const { return !error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }
  const std::shared_ptr<const PredicateNode>& root() const { return root_; }

  // Canonical text of the predicate, e.g. `bookItem.comicId == "12"`.
  std::string predicateFormat() const;

  // Evaluates the predicate on one object (using its context for key paths).
  Result<bool> evaluateWithObject(const std::shared_ptr<NSManagedObject>& object) const;
  // The objects that satisfy the predicate, in their order.
  Result<std::vector<std::shared_ptr<NSManagedObject>>> filter(
      const std::vector<std::shared_ptr<NSManagedObject>>& objects) const;

  static NSPredicate withError(Error error);
  static NSPredicate withRoot(std::shared_ptr<const PredicateNode> root);

 private:
  std::shared_ptr<const PredicateNode> root_;
  std::optional<Error> error_;
};
