#pragma once
// A record of one entity, living in one context (and used on that context's
// thread only). Attributes are read and written by name with typed
// accessors: a nil value is an empty optional, distinct from "" or empty
// data. Relationships: to-one get/set, to-many get (in insertion order) and
// add/remove; setting one side keeps the inverse side in step.
//
// An object whose row was deleted by another context, or whose own deletion
// was saved or rolled back, is no longer valid: isValid() answers false,
// getters answer nil or nothing and setters refuse with an error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDate.h"
#include "foundation/Result.h"
#include "foundation/Types.h"
#include "store/NSEntityDescription.h"
#include "store/NSManagedObjectID.h"
#include "store/StoreValue.h"

class NSManagedObjectContext;
class NSManagedObjectModel;

class NSManagedObject : public std::enable_shared_from_this<NSManagedObject> {
 public:
  struct Passkey {
   private:
    friend class NSManagedObjectContext;
    Passkey() = default;
  };
  NSManagedObject(Passkey, std::shared_ptr<const NSManagedObjectModel> model, const NSEntityDescription& entity,
                  std::int64_t primaryKey, std::weak_ptr<NSManagedObjectContext> context);
  NSManagedObject(const NSManagedObject&) = delete;
  NSManagedObject& operator=(const NSManagedObject&) = delete;

  const NSEntityDescription& entity() const { return *entity_; }
  NSManagedObjectID objectID() const { return {entity_->name(), primaryKey_}; }
  std::int64_t primaryKey() const { return primaryKey_; }
  // Not retained: nullptr once the context has gone.
  std::shared_ptr<NSManagedObjectContext> managedObjectContext() const { return context_.lock(); }

  bool isInserted() const { return inserted_ && !invalid_; }
  bool isUpdated() const;
  bool isDeleted() const { return deleted_; }
  bool hasChanges() const { return isInserted() || isUpdated() || (deleted_ && !invalid_); }
  // False once the object has left its store: deleted by another context
  // (asks the store), deleted here and saved, inserted and rolled back, or
  // its context has gone.
  bool isValid();

  // ---- Attributes ----
  // Nil for nil values, unknown keys and invalid objects.
  StoreValue valueForKey(const std::string& key) const;
  // Converts between numeric types; refuses unknown keys and values of
  // another kind.
  Status setValueForKey(const std::string& key, const StoreValue& value);
  // The same in JSON terms: null is nil, dates are seconds since 1970.
  Json jsonValueForKey(const std::string& key) const;
  Status setJsonValueForKey(const std::string& key, const Json& value);

  std::optional<std::string> stringForKey(const std::string& key) const;
  // Integers and bools; doubles and dates truncated.
  std::optional<std::int64_t> integerForKey(const std::string& key) const;
  std::optional<bool> boolForKey(const std::string& key) const;
  std::optional<double> doubleForKey(const std::string& key) const;
  std::optional<NSDate> dateForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;

  Status setString(const std::string& key, std::optional<std::string> value);
  Status setInteger(const std::string& key, std::optional<std::int64_t> value);
  Status setBool(const std::string& key, std::optional<bool> value);
  Status setDouble(const std::string& key, std::optional<double> value);
  Status setDate(const std::string& key, std::optional<NSDate> value);
  Status setData(const std::string& key, std::optional<Data> value);

  // ---- Relationships ----
  // The destination, or nullptr (none, deleted, or this object invalid).
  std::shared_ptr<NSManagedObject> toOne(const std::string& key) const;
  // nullptr clears. The target must live in the same context.
  Status setToOne(const std::string& key, const std::shared_ptr<NSManagedObject>& target);
  // Members in insertion order, including this context's unsaved changes.
  std::vector<std::shared_ptr<NSManagedObject>> toMany(const std::string& key) const;
  Status addToMany(const std::string& key, const std::shared_ptr<NSManagedObject>& member);
  Status removeFromMany(const std::string& key, const std::shared_ptr<NSManagedObject>& member);

 private:
  friend class NSManagedObjectContext;
  friend struct PredicateEvaluator;
  friend struct RelationshipPrefetch;

  struct Snapshot {
    std::vector<StoreValue> values;
    std::vector<std::optional<std::int64_t>> toOne;
  };

  Status checkWritable() const;
  // Records a change of slot `slot` (attributes first, then to-one slots).
  void willChange(std::size_t slot);
  Status setAttribute(const NSAttributeDescription& attribute, StoreValue value);
  Status setToOneSlot(const NSRelationshipDescription& relationship, const std::shared_ptr<NSManagedObject>& target);
  void rawSetToOne(const NSRelationshipDescription& relationship, std::optional<std::int64_t> key);
  const StoreValue* attributeValue(const std::string& key) const;
  void markInvalid();
  void clearChanges();

  std::shared_ptr<const NSManagedObjectModel> model_;
  const NSEntityDescription* entity_;
  std::int64_t primaryKey_;
  std::weak_ptr<NSManagedObjectContext> context_;

  std::vector<StoreValue> values_;
  std::vector<std::optional<std::int64_t>> toOne_;
  std::vector<bool> changed_;
  std::unique_ptr<Snapshot> committed_;  // values before the first unsaved change
  bool inserted_ = false;
  bool deleted_ = false;
  bool invalid_ = false;
};
