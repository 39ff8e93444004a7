/*
 * Builds predicate trees, prints them as text and evaluates them on objects. The factories and the
 * format parser both yield an NSPredicate that holds a root node or an error; errors are carried
 * along as values, through compounds and subqueries, until predicateFormat, evaluateWithObject or
 * filter reports them. Evaluation first binds the tree to the object's entity, then runs the bound
 * form, so a tree itself is tied to no entity.
 */
#include "store/NSPredicate.h"

#include <cstdio>

#include "store/NSManagedObject.h"
#include "store/PredicateBinding.h"
#include "store/PredicateParser.h"

PredicateArgument::PredicateArgument(const Json& json) {
  auto value = StoreValues::fromJson(json);
  if (value) {
    operand_ = std::move(*value);
  } else {
    // The reason is kept instead of thrown; comparisonNode later turns it into an invalid
    // predicate.
    unsupported_ = std::string("JSON ") + json.type_name() + " cannot be compared";
  }
}

PredicateArgument::PredicateArgument(const std::shared_ptr<NSManagedObject>& object) {
  if (object) {
    operand_ = object->objectID();
  } else {
    // A null object becomes nil, so comparing with it asks whether the relationship is unset.
    operand_ = StoreValue();
  }
}

namespace {

using NodePtr = std::shared_ptr<const PredicateNode>;

// Splits at each dot: "bookItem.comicId" gives "bookItem" and "comicId". The result has at least
// one part, and names are not checked here, so "a..b" yields an empty middle part.
std::vector<std::string> splitKeyPath(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    parts.emplace_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

const char* operatorText(PredicateOperator op) {
  switch (op) {
    case PredicateOperator::Equal: return "==";
    case PredicateOperator::NotEqual: return "!=";
    case PredicateOperator::Less: return "<";
    case PredicateOperator::LessOrEqual: return "<=";
    case PredicateOperator::Greater: return ">";
    case PredicateOperator::GreaterOrEqual: return ">=";
  }
  return "?";
}

std::string valueText(const PredicateOperand& operand) {
  if (auto id = std::get_if<NSManagedObjectID>(&operand)) return "<" + id->entityName + " p" + std::to_string(id->primaryKey) + ">";
  const StoreValue& value = std::get<StoreValue>(operand);
  if (StoreValues::isNil(value)) return "nil";
  if (auto b = std::get_if<bool>(&value)) return *b ? "YES" : "NO";
  if (auto i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  char buffer[64];
  if (auto d = std::get_if<double>(&value)) {
    // 17 significant digits are enough to tell any two doubles apart, so 0.1 prints as
    // 0.10000000000000001. The longest number takes 24 characters, which fits the buffer even
    // inside the CAST text below.
    std::snprintf(buffer, sizeof buffer, "%.17g", *d);
    return buffer;
  }
  if (auto t = std::get_if<NSDate>(&value)) {
    std::snprintf(buffer, sizeof buffer, "CAST(%.17g, \"NSDate\")", t->timeIntervalSince1970());
    return buffer;
  }
  if (auto s = std::get_if<std::string>(&value)) {
    std::string out = "\"";
    for (char c : *s) {
      // Quotes and backslashes are escaped so that the text cannot end its own literal early.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  // std::get throws for any other alternative, so a type added to StoreValue needs its own branch
  // above this line.
  const Data& data = std::get<Data>(value);
  std::string out = "<";
  for (auto byte : data) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    out += buffer;
  }
  return out + ">";
}

std::string pathText(const std::vector<std::string>& path, const std::string& prefix) {
  std::string out = prefix;
  for (std::size_t i = 0; i < path.size(); ++i) out += (i ? "." : "") + path[i];
  return out;
}

// prefix goes before each key path and is empty outside a subquery; depth counts the enclosing
// subqueries and numbers their variables.
std::string formatNode(const PredicateNode& node, const std::string& prefix, int depth) {
  switch (node.kind) {
    case PredicateNode::Kind::True: return "TRUEPREDICATE";
    case PredicateNode::Kind::False: return "FALSEPREDICATE";
    case PredicateNode::Kind::Not: return "NOT " + formatNode(*node.children[0], prefix, depth);
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or: {
      // The parentheses keep the grouping: an OR inside an AND prints as "((a OR b) AND c)". They
      // also let NOT put its word straight before a compound child.
      std::string out = "(";
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i) out += node.kind == PredicateNode::Kind::And ? " AND " : " OR ";
        out += formatNode(*node.children[i], prefix, depth);
      }
      return out + ")";
    }
    case PredicateNode::Kind::Comparison:
      return pathText(node.keyPath, prefix) + " " + operatorText(node.op) + " " + valueText(node.value);
    case PredicateNode::Kind::AnyComparison:
      return "ANY " + pathText(node.keyPath, prefix) + " " + operatorText(node.op) + " " + valueText(node.value);
    case PredicateNode::Kind::SubqueryCount: {
      // The outermost variable is $x and the next level's is $x1, so a nested subquery does not
      // hide the outer name. The collection path takes the outer prefix while the member condition
      // takes the new variable: a nested one reads "SUBQUERY($x.items, $x1, $x1.state == 4).@count
      // > 0".
      std::string variable = depth == 0 ? "$x" : "$x" + std::to_string(depth);
      return "SUBQUERY(" + pathText(node.keyPath, prefix) + ", " + variable + ", " +
             formatNode(*node.children[0], variable + ".", depth + 1) + ").@count " + operatorText(node.op) + " " +
             valueText(node.value);
    }
  }
  return "";
}

NSPredicate comparisonNode(PredicateNode::Kind kind, std::string_view keyPath, PredicateOperator op,
                           const PredicateArgument& value) {
  if (value.unsupported()) return NSPredicate::withError(Error::make("store", 32, "predicate: " + *value.unsupported()));
  auto node = std::make_shared<PredicateNode>();
  node->kind = kind;
  node->keyPath = splitKeyPath(keyPath);
  node->op = op;
  node->value = value.operand();
  return NSPredicate::withRoot(node);
}

NSPredicate compoundNode(PredicateNode::Kind kind, const std::vector<NSPredicate>& predicates) {
  auto node = std::make_shared<PredicateNode>();
  node->kind = kind;
  for (const auto& predicate : predicates) {
    // The first invalid part is returned as the whole result, so its error becomes the compound's
    // and later parts are not looked at.
    if (!predicate.isValid()) return predicate;
    // Subtrees are shared between predicates, not copied, which works because nodes are const once
    // built.
    node->children.push_back(predicate.root());
  }
  return NSPredicate::withRoot(node);
}

}  // namespace

NSPredicate::NSPredicate() : root_(std::make_shared<PredicateNode>()) {}

NSPredicate NSPredicate::withError(Error error) {
  // The default root, a True node, stays in place beside the error. Check isValid() before using
  // root(), or an invalid predicate looks like one that matches everything.
  NSPredicate predicate;
  predicate.error_ = std::move(error);
  return predicate;
}

// root must not be null, since formatting and evaluation dereference it unchecked.
NSPredicate NSPredicate::withRoot(std::shared_ptr<const PredicateNode> root) {
  NSPredicate predicate;
  predicate.root_ = std::move(root);
  return predicate;
}

NSPredicate NSPredicate::predicateWithFormat(std::string_view format, std::vector<PredicateArgument> arguments) {
  return parsePredicateFormat(format, arguments);
}

NSPredicate NSPredicate::predicateWithValue(bool value) {
  auto node = std::make_shared<PredicateNode>();
  node->kind = value ? PredicateNode::Kind::True : PredicateNode::Kind::False;
  return withRoot(node);
}

NSPredicate NSPredicate::comparison(std::string_view keyPath, PredicateOperator op, PredicateArgument value) {
  return comparisonNode(PredicateNode::Kind::Comparison, keyPath, op, value);
}

NSPredicate NSPredicate::anyComparison(std::string_view keyPath, PredicateOperator op, PredicateArgument value) {
  return comparisonNode(PredicateNode::Kind::AnyComparison, keyPath, op, value);
}

NSPredicate NSPredicate::subqueryCount(std::string_view collectionKeyPath, const NSPredicate& member,
                                       PredicateOperator op, std::int64_t count) {
  if (!member.isValid()) return member;
  auto node = std::make_shared<PredicateNode>();
  node->kind = PredicateNode::Kind::SubqueryCount;
  node->keyPath = splitKeyPath(collectionKeyPath);
  // The member's key paths stay relative to one member of the collection; formatNode adds the
  // variable when it prints them.
  node->children = {member.root()};
  node->op = op;
  node->value = StoreValue(count);
  return withRoot(node);
}

NSPredicate NSPredicate::andPredicateWithSubpredicates(const std::vector<NSPredicate>& predicates) {
  return compoundNode(PredicateNode::Kind::And, predicates);
}

NSPredicate NSPredicate::orPredicateWithSubpredicates(const std::vector<NSPredicate>& predicates) {
  return compoundNode(PredicateNode::Kind::Or, predicates);
}

NSPredicate NSPredicate::notPredicateWithSubpredicate(const NSPredicate& predicate) {
  return compoundNode(PredicateNode::Kind::Not, {predicate});
}

std::string NSPredicate::predicateFormat() const {
  if (error_) return "<invalid: " + error_->message + ">";
  return formatNode(*root_, "", 0);
}

Result<bool> NSPredicate::evaluateWithObject(const std::shared_ptr<NSManagedObject>& object) const {
  if (error_) return *error_;
  // A null object satisfies no valid predicate, not even TRUEPREDICATE or a NOT.
  if (!object) return false;
  // Binding is done on each call, against this object's own entity. A key path that does not fit
  // the entity comes back as an error here, not as false.
  auto bound = bindPredicate(*root_, object->entity());
  if (!bound) return bound.error();
  return PredicateEvaluator::evaluate(*bound, *object);
}

Result<std::vector<std::shared_ptr<NSManagedObject>>> NSPredicate::filter(
    const std::vector<std::shared_ptr<NSManagedObject>>& objects) const {
  // Checked before the loop so that an invalid predicate is reported for an empty list too.
  if (error_) return *error_;
  std::vector<std::shared_ptr<NSManagedObject>> out;
  for (const auto& object : objects) {
    auto holds = evaluateWithObject(object);
    // One failing object ends the whole call, and the matches gathered so far are dropped. Null
    // entries evaluate to false and are left out without an error.
    if (!holds) return holds.error();
    if (*holds) out.push_back(object);
  }
  return out;
}
