#pragma once
// A scratch pad of managed objects on one store, used by one thread. It keeps
// an identity map (one object per row), so fetching a row twice answers the
// same object. Changes stay in the context until save() writes them all in
// one transaction, or rollback() discards them.
//
// A fetch sees this context's unsaved inserts and changes and never its
// unsaved deletes. Contexts are not merged: another context's saved changes
// show in this one at its next fetch (which refreshes unchanged objects), and
// an object whose row another context deleted answers isValid() false.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Result.h"
#include "store/NSFetchRequest.h"
#include "store/NSManagedObject.h"
#include "store/NSPersistentStoreCoordinator.h"

struct BoundPredicate;
struct BoundKeyPath;
class SQLiteStatement;

class NSManagedObjectContext : public std::enable_shared_from_this<NSManagedObjectContext> {
 public:
  static std::shared_ptr<NSManagedObjectContext> create(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);
  ~NSManagedObjectContext();
  NSManagedObjectContext(const NSManagedObjectContext&) = delete;
  NSManagedObjectContext& operator=(const NSManagedObjectContext&) = delete;

  const std::shared_ptr<NSPersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }

  // A new object of the named entity, with the model's default values;
  // nullptr for an unknown entity or when the store cannot number it.
  std::shared_ptr<NSManagedObject> insertNewObject(const std::string& entityName);

  Result<std::vector<std::shared_ptr<NSManagedObject>>> executeFetchRequest(const NSFetchRequest& request);
  // The number of objects the request would answer.
  Result<std::size_t> countForFetchRequest(const NSFetchRequest& request);
  // The object with that ID: this context's own, else loaded from the store;
  // an error when it no longer exists.
  Result<std::shared_ptr<NSManagedObject>> existingObjectWithID(const NSManagedObjectID& objectID);

  // Marks the object deleted and applies its relationships' delete rules
  // (nullify, cascade, deny: refused while the relationship is not empty).
  Status deleteObject(const std::shared_ptr<NSManagedObject>& object);

  bool hasChanges() const { return !inserted_.empty() || !updated_.empty() || !deleted_.empty(); }
  // Writes every change in one transaction; on failure nothing is written
  // and the context keeps its changes.
  Status save();
  // Discards every unsaved change: inserted objects become invalid, changed
  // and deleted ones get their saved values back.
  void rollback();

  std::vector<std::shared_ptr<NSManagedObject>> insertedObjects() const;
  std::vector<std::shared_ptr<NSManagedObject>> updatedObjects() const;
  std::vector<std::shared_ptr<NSManagedObject>> deletedObjects() const;

 private:
  friend class NSManagedObject;
  friend struct PredicateEvaluator;
  friend struct RelationshipPrefetch;

  using ObjectKey = std::pair<std::size_t, std::int64_t>;  // entity index, primary key
  using ObjectMap = std::map<ObjectKey, std::shared_ptr<NSManagedObject>>;
  struct SortKey;

  explicit NSManagedObjectContext(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);

  const NSEntityDescription* entityNamed(const std::string& name) const;
  // The live object of a row (registered or loaded); nullptr when the row is
  // gone or the object is deleted in this context.
  std::shared_ptr<NSManagedObject> objectFor(const NSEntityDescription& entity, std::int64_t primaryKey);
  std::vector<std::shared_ptr<NSManagedObject>> membersOf(const NSManagedObject& owner,
                                                          const NSRelationshipDescription& toMany);
  // Asks the store whether the object's row still exists.
  bool rowExists(const NSManagedObject& object);
  void noteUpdated(NSManagedObject& object);
  Status checkValues() const;
  void forget(const NSManagedObject& object);

  Result<std::vector<std::shared_ptr<NSManagedObject>>> fetch(const NSEntityDescription& entity,
                                                              const BoundPredicate* predicate,
                                                              const std::vector<SortKey>& sorts, std::size_t limit,
                                                              std::size_t offset, bool countOnly, std::size_t* count);
  std::shared_ptr<NSManagedObject> materialize(const NSEntityDescription& entity, SQLiteStatement& row);
  void registerObject(const std::shared_ptr<NSManagedObject>& object);
  Status deleteRecursively(const std::shared_ptr<NSManagedObject>& object);
  Status writeChanges(SQLiteConnection& connection, std::vector<std::shared_ptr<NSManagedObject>>& vanished);

  std::shared_ptr<NSPersistentStoreCoordinator> coordinator_;
  std::vector<std::unordered_map<std::int64_t, std::weak_ptr<NSManagedObject>>> registry_;  // by entity index
  std::size_t registrationsSinceSweep_ = 0;
  ObjectMap inserted_;
  ObjectMap updated_;
  ObjectMap deleted_;
  std::vector<bool> dirtyEntities_;  // entities with unsaved changes
};
