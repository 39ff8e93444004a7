/*
 * Keeps one live object per database row and turns unsaved edits into SQL when asked. Objects are
 * found through registry_, which holds weak pointers, while inserted_, updated_ and deleted_ hold
 * strong ones so that pending work survives callers letting go. Reads pass through fetch() or
 * objectFor() and become objects in materialize(). dirtyEntities_ tells fetch() whether SQL can
 * answer alone or whether rows and unsaved objects must be combined in memory. Deletes are planned
 * in full before anything changes, and save() settles the in-memory state after the transaction
 * has committed.
 */
#include "store/NSManagedObjectContext.h"

#include <algorithm>
#include <limits>
#include <set>

#include "foundation/Log.h"
#include "store/PredicateBinding.h"
#include "store/PredicateSql.h"
#include "store/RelationshipPrefetch.h"
#include "store/SQLiteConnection.h"
#include "store/StoreGeneration.h"

// A sort descriptor whose key path has been resolved against the model. fetch() hands SQL
// generation pointers to these paths, so the vector holding them must outlive the building of the
// query.
struct NSManagedObjectContext::SortKey {
  BoundKeyPath path;
  bool ascending;
};

namespace {
// Errors raised here share the "store" domain and are told apart by code, 60 to 67.
Error contextError(int code, const std::string& message) { return Error::make("store", code, message); }
}  // namespace

// registry_ and dirtyEntities_ get one slot per model entity, so an entity's index() addresses
// both directly. That holds as long as the entities come from this coordinator's model.
NSManagedObjectContext::NSManagedObjectContext(std::shared_ptr<NSPersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {
  std::size_t entities = coordinator_ ? coordinator_->managedObjectModel()->entities().size() : 0;
  registry_.resize(entities);
  dirtyEntities_.assign(entities, false);
}

NSManagedObjectContext::~NSManagedObjectContext() = default;

std::shared_ptr<NSManagedObjectContext> NSManagedObjectContext::create(
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator) {
  // The other methods use coordinator_ without a null check, so a context without one is refused
  // here.
  if (!coordinator) return nullptr;
  // The constructor is private, which std::make_shared cannot reach. The object must still be
  // owned by a shared_ptr, because weak_from_this() supplies the back pointer given to managed
  // objects.
  return std::shared_ptr<NSManagedObjectContext>(new NSManagedObjectContext(std::move(coordinator)));
}

const NSEntityDescription* NSManagedObjectContext::entityNamed(const std::string& name) const {
  return coordinator_->managedObjectModel()->entityNamed(name);
}

// ---- Objects ----

std::shared_ptr<NSManagedObject> NSManagedObjectContext::insertNewObject(const std::string& entityName) {
  const auto* entity = entityNamed(entityName);
  if (!entity) {
    Log::error() << "store: no entity named " << entityName;
    return nullptr;
  }
  // The key is taken now, not at save time, so the object can be registered, compared and pointed
  // at by relationships while it is still unsaved. A failure here leaves the context unchanged.
  auto key = coordinator_->allocatePrimaryKey(*entity);
  if (!key) {
    Log::error() << "store: cannot insert " << entityName << ": " << key.error().message;
    return nullptr;
  }
  auto object = std::make_shared<NSManagedObject>(NSManagedObject::Passkey{}, coordinator_->managedObjectModel(),
                                                  *entity, *key, weak_from_this());
  for (const auto& attribute : entity->attributes()) object->values_[attribute.index] = attribute.defaultValue;
  object->inserted_ = true;
  registerObject(object);
  // registry_ keeps a weak pointer, so this entry is what keeps a new object alive until it is
  // saved, even if the caller drops it. The dirty flag then makes fetches of this entity include
  // it.
  inserted_[{entity->index(), *key}] = object;
  dirtyEntities_[entity->index()] = true;
  return object;
}

void NSManagedObjectContext::registerObject(const std::shared_ptr<NSManagedObject>& object) {
  registry_[object->entity().index()][object->primaryKey()] = object;
  // Entries whose object has died stay in the maps until a sweep. Sweeping at each 4096th
  // registration spreads the cost: the first 4095 return here, the next one resets the counter and
  // clears expired entries for all entities.
  if (++registrationsSinceSweep_ < 4096) return;
  registrationsSinceSweep_ = 0;
  for (auto& map : registry_)
    std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
}

void NSManagedObjectContext::forget(const NSManagedObject& object) {
  // The key is copied out first and then removed from all four places. Leaving one behind would
  // let a later save write the object or a later lookup find it.
  ObjectKey key{object.entity().index(), object.primaryKey()};
  registry_[key.first].erase(key.second);
  inserted_.erase(key);
  updated_.erase(key);
  deleted_.erase(key);
}

void NSManagedObjectContext::noteUpdated(NSManagedObject& object) {
  ObjectKey key{object.entity().index(), object.primaryKey()};
  // The first change stores a strong reference, so an edited object is not lost when its caller
  // releases it. Further changes find the key present and only set the dirty flag again.
  if (!updated_.count(key)) updated_[key] = object.shared_from_this();
  dirtyEntities_[key.first] = true;
}

// Turns the current row into the context's object for it. The row must be laid out as primary key,
// attributes in model order, then to-one keys in slot order; for three attributes that means
// columns 1 to 3 and the first to-one key in column 4.
std::shared_ptr<NSManagedObject> NSManagedObjectContext::materialize(const NSEntityDescription& entity,
                                                                     SQLiteStatement& row) {
  std::int64_t key = row.int64At(0);
  auto& map = registry_[entity.index()];
  std::shared_ptr<NSManagedObject> object;
  // The entry may exist although its object has died; lock() then gives null and a new object
  // replaces the entry.
  if (auto it = map.find(key); it != map.end()) object = it->second.lock();
  // Refreshing such an object would overwrite its unsaved values with the stored ones, so it is
  // returned as it stands. Callers that must leave out deleted objects test for that themselves.
  if (object && (object->hasChanges() || object->deleted_ || object->invalid_)) return object;
  if (!object) {
    object = std::make_shared<NSManagedObject>(NSManagedObject::Passkey{}, coordinator_->managedObjectModel(), entity,
                                               key, weak_from_this());
    registerObject(object);
  }
  // An unchanged object takes the row's current values (another context may have saved).
  const auto& attributes = entity.attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i)
    object->values_[i] = row.valueAt(static_cast<int>(1 + i), attributes[i].type);
  const int firstRelationship = static_cast<int>(1 + attributes.size());
  for (std::size_t i = 0; i < object->toOne_.size(); ++i) {
    int column = firstRelationship + static_cast<int>(i);
    // A null column means no target. It is kept as an empty optional, not as key 0, so that the
    // two stay distinct.
    object->toOne_[i] = row.isNull(column) ? std::nullopt : std::optional<std::int64_t>(row.int64At(column));
  }
  return object;
}

// Looks in the registry before asking the store, so a registered live object is answered without a
// refresh. A connection, prepare or step failure also gives nullptr, so a null result alone does
// not prove that the row is gone.
std::shared_ptr<NSManagedObject> NSManagedObjectContext::objectFor(const NSEntityDescription& entity,
                                                                   std::int64_t primaryKey) {
  auto& map = registry_[entity.index()];
  if (auto it = map.find(primaryKey); it != map.end()) {
    // An object deleted here still has its row until save(), so falling through to the query would
    // bring it back. The answer is therefore nullptr without asking the store.
    if (auto object = it->second.lock()) return object->deleted_ || object->invalid_ ? nullptr : object;
  }
  auto lease = coordinator_->acquireConnection();
  if (!lease) return nullptr;
  auto statement = (*lease)->prepare("SELECT " + entityColumns(entity, "t0") + " FROM " +
                                     SQLiteNames::quote(entity.name()) + " AS t0 WHERE t0.Z_PK = ?1");
  if (!statement) return nullptr;
  StatementScope scope(**statement);
  (*statement)->bindInt64(1, primaryKey);
  auto row = (*statement)->step();
  if (!row || !*row) return nullptr;
  return materialize(entity, **statement);
}

bool NSManagedObjectContext::rowExists(const NSManagedObject& object) {
  auto lease = coordinator_->acquireConnection();
  if (!lease) return true;  // cannot tell; do not declare the object gone
  auto statement = (*lease)->prepare("SELECT 1 FROM " + SQLiteNames::quote(object.entity().name()) + " WHERE Z_PK = ?1");
  if (!statement) return true;
  StatementScope scope(**statement);
  (*statement)->bindInt64(1, object.primaryKey());
  auto row = (*statement)->step();
  // A failed step counts as "exists", like the two failures above; only a completed query without
  // a row answers false.
  return !row || *row;
}

Result<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::existingObjectWithID(const NSManagedObjectID& id) {
  const auto* entity = entityNamed(id.entityName);
  if (!entity) return contextError(60, "no entity named " + id.entityName);
  auto object = objectFor(*entity, id.primaryKey);
  if (!object) return contextError(61, "object " + id.uriRepresentation() + " no longer exists");
  return object;
}

// A to-many relationship has no stored list. Its members are the destination objects whose to-one
// inverse holds the owner's key, so this needs toMany.inverse to be set, which the model loader
// guarantees. Going through fetch() makes unsaved links count as well.
std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::membersOf(
    const NSManagedObject& owner, const NSRelationshipDescription& toMany) {
  BoundPredicate byOwner;
  byOwner.kind = PredicateNode::Kind::Comparison;
  byOwner.path.relationship = toMany.inverse;
  byOwner.value = StoreValue(owner.primaryKey());
  auto members = fetch(*toMany.destination, &byOwner, {}, 0, 0, false, nullptr);
  if (!members) {
    // There is no error channel here, so a failed fetch is logged and answered with an empty list.
    Log::warn() << "store: " << owner.entity().name() << "." << toMany.name << ": " << members.error().message;
    return {};
  }
  return std::move(*members);
}

// ---- Fetching ----

Result<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::executeFetchRequest(
    const NSFetchRequest& request) {
  const auto* entity = entityNamed(request.entityName());
  if (!entity) return contextError(62, "no entity named \"" + request.entityName() + "\"");
  // Holds the bound predicate for the whole call, since fetch() receives a pointer into it. A null
  // pointer stands for "no condition".
  std::optional<BoundPredicate> bound;
  if (const auto& predicate = request.predicate()) {
    if (!predicate->isValid()) return *predicate->error();
    // Binding resolves the names against the model before any connection is taken, so a bad key
    // path fails without reaching the store.
    auto result = bindPredicate(*predicate->root(), *entity);
    if (!result) return result.error();
    bound = std::move(*result);
  }
  std::vector<SortKey> sorts;
  for (const auto& descriptor : request.sortDescriptors()) {
    auto path = bindKeyPath(descriptor.key(), *entity);
    if (!path) return path.error();
    sorts.push_back({std::move(*path), descriptor.ascending()});
  }
  return fetch(*entity, bound ? &*bound : nullptr, sorts, request.fetchLimit(), request.fetchOffset(), false, nullptr);
}

Result<std::size_t> NSManagedObjectContext::countForFetchRequest(const NSFetchRequest& request) {
  NSFetchRequest unsorted = request;
  unsorted.setSortDescriptors({});
  const auto* entity = entityNamed(request.entityName());
  if (!entity) return contextError(62, "no entity named \"" + request.entityName() + "\"");
  std::optional<BoundPredicate> bound;
  if (const auto& predicate = request.predicate()) {
    if (!predicate->isValid()) return *predicate->error();
    auto result = bindPredicate(*predicate->root(), *entity);
    if (!result) return result.error();
    bound = std::move(*result);
  }
  // Stays 0 if the count query yields no row. Otherwise fetch() writes the count through the
  // pointer, with limit and offset already applied.
  std::size_t count = 0;
  auto result = fetch(*entity, bound ? &*bound : nullptr, {}, request.fetchLimit(), request.fetchOffset(), true, &count);
  if (!result) return result.error();
  return count;
}

// Answers a request in one of two ways that must agree on filter, order and slice: SQL alone when
// nothing relevant is unsaved, otherwise a full load combined with pending objects. With countOnly
// the result goes to count, which must then not be null, and the returned list is empty.
Result<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::fetch(
    const NSEntityDescription& entity, const BoundPredicate* predicate, const std::vector<SortKey>& sorts,
    std::size_t limit, std::size_t offset, bool countOnly, std::size_t* count) {
  std::vector<std::shared_ptr<NSManagedObject>> objects;
  // Cuts the requested slice out of total results; a limit of 0 means no limit. With 10 results,
  // offset 8 and limit 5, start is 8 and end is min(10, 13) = 10, so two remain. An offset past
  // the end gives an empty slice.
  auto window = [&](std::size_t total) {
    std::size_t start = std::min(offset, total);
    std::size_t end = limit > 0 ? std::min(total, start + limit) : total;
    return std::make_pair(start, end);
  };

  // Unsaved changes in any entity the fetch reads mean the store alone
  // cannot answer; otherwise SQL does all the work.
  std::vector<bool> touched(registry_.size(), false);
  // The entities reached through predicate and sort paths matter too. If a fetch sorts by an
  // attribute of a related entity, an unsaved change there can alter the order even though the
  // fetched entity itself is clean.
  touched[entity.index()] = true;
  if (predicate) collectEntities(*predicate, touched);
  for (const auto& sort : sorts) collectEntities(sort.path, touched);
  bool dirty = false;
  for (std::size_t i = 0; i < touched.size(); ++i) dirty = dirty || (touched[i] && dirtyEntities_[i]);

  if (!dirty) {
    std::vector<SqlSortKey> sqlSorts;
    for (const auto& sort : sorts) sqlSorts.push_back({&sort.path, sort.ascending});
    // Limit and offset are left out of a count query because they would act on its single result
    // row and not on the rows counted. The window is applied to the total afterwards.
    SqlQuery query = buildSelect(entity, predicate, sqlSorts, countOnly ? 0 : limit, countOnly ? 0 : offset, countOnly);
    auto lease = coordinator_->acquireConnection();
    if (!lease) return lease.error();
    auto statement = (*lease)->prepare(query.text);
    if (!statement) return statement.error();
    StatementScope scope(**statement);
    // SQLite numbers parameters from 1 but result columns from 0, hence i + 1 here and column 0
    // below.
    for (std::size_t i = 0; i < query.bindings.size(); ++i) (*statement)->bind(static_cast<int>(i + 1), query.bindings[i]);
    while (true) {
      auto row = (*statement)->step();
      if (!row) return row.error();
      if (!*row) break;
      if (countOnly) {
        auto [start, end] = window(static_cast<std::size_t>((*statement)->int64At(0)));
        *count = end - start;
        return objects;
      }
      objects.push_back(materialize(entity, **statement));
    }
    return objects;
  }

  // Every saved row, this context's versions of changed objects and its
  // inserted objects; deleted ones left out. Then filter, sort and slice.
  {
    // The predicate is withheld from SQL because stored values may be outdated: a row that matches
    // on disk may no longer match after an unsaved edit, and the other way round. Limit and offset
    // wait as well, since filtering in memory changes which objects they select.
    SqlQuery query = buildSelect(entity, nullptr, {}, 0, 0, false);
    auto lease = coordinator_->acquireConnection();
    if (!lease) return lease.error();
    auto statement = (*lease)->prepare(query.text);
    if (!statement) return statement.error();
    StatementScope scope(**statement);
    while (true) {
      auto row = (*statement)->step();
      if (!row) return row.error();
      if (!*row) break;
      auto object = materialize(entity, **statement);
      // materialize() returns objects with unsaved deletes unchanged, so they are dropped here.
      // The enclosing block ends the lease before the prefetch below needs the store.
      if (!object->deleted_ && !object->invalid_) objects.push_back(std::move(object));
    }
  }
  // inserted_ is ordered by entity index and then key, so one entity's new objects lie side by
  // side. Starting at the smallest possible key finds the first of them, and the loop stops when
  // the entity index changes.
  auto first = inserted_.lower_bound({entity.index(), std::numeric_limits<std::int64_t>::min()});
  for (auto it = first; it != inserted_.end() && it->first.first == entity.index(); ++it) objects.push_back(it->second);

  // The objects the key paths reach, loaded together and held while in use.
  std::vector<std::shared_ptr<NSManagedObject>> reached;
  if (predicate) {
    std::vector<RelationshipPrefetch::Hops> hops;
    RelationshipPrefetch::collectHops(*predicate, hops);
    // registry_ alone would let these objects die at once. Keeping them in reached means the
    // evaluation that follows finds them registered instead of loading them one by one.
    reached = RelationshipPrefetch::load(*this, objects, hops);
    std::erase_if(objects, [&](const auto& object) { return !PredicateEvaluator::evaluate(*predicate, *object); });
  }
  // Placed after the filter but before the sort, since order has no influence on a count.
  if (countOnly) {
    auto [start, end] = window(objects.size());
    *count = end - start;
    return std::vector<std::shared_ptr<NSManagedObject>>{};
  }

  // A path without hops reads the object's own values and needs no prefetch. This runs after
  // filtering, so related objects are loaded for the survivors alone.
  std::vector<RelationshipPrefetch::Hops> sortHops;
  for (const auto& sort : sorts)
    if (!sort.path.hops.empty()) sortHops.push_back(sort.path.hops);
  if (!sortHops.empty()) {
    auto more = RelationshipPrefetch::load(*this, objects, sortHops);
    reached.insert(reached.end(), more.begin(), more.end());
  }
  std::vector<std::pair<std::vector<StoreValue>, std::shared_ptr<NSManagedObject>>> keyed;
  keyed.reserve(objects.size());
  for (auto& object : objects) {
    std::vector<StoreValue> keys;
    // Sort values are read once per object, not in each comparison, and before the object is moved
    // into the pair on the next line.
    for (const auto& sort : sorts) keys.push_back(PredicateEvaluator::valueAt(sort.path, *object));
    keyed.emplace_back(std::move(keys), std::move(object));
  }
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    for (std::size_t i = 0; i < sorts.size(); ++i) {
      // The first descriptor that tells two objects apart decides; later ones are consulted on a
      // tie. Descending order reverses the test and does not negate the result, so equal values
      // still move on to the next key.
      int order = StoreValues::compare(a.first[i], b.first[i]);
      if (order != 0) return sorts[i].ascending ? order < 0 : order > 0;
    }
    // The primary key is unique within an entity, so this final comparison makes the order
    // complete. Without it, objects with equal sort values could change places between calls and
    // make paged fetches repeat or skip some.
    return a.second->primaryKey() < b.second->primaryKey();
  });
  auto [start, end] = window(keyed.size());
  std::vector<std::shared_ptr<NSManagedObject>> out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) out.push_back(std::move(keyed[i].second));
  return out;
}

// ---- Deleting ----

Status NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object) {
  if (!object) return contextError(63, "no object to delete");
  // An object whose context has been destroyed locks to null and is refused here too.
  if (object->context_.lock().get() != this) return contextError(64, "the object belongs to another context");
  if (object->invalid_) return contextError(65, "the object is no longer valid");
  // Deleting twice is harmless: the rules were applied the first time.
  if (object->deleted_) return Status::success();
  return deleteRecursively(object);
}

// Works in four passes: collect the cascade, check deny rules, detach survivors, then mark. A deny
// refusal therefore returns before any object has been altered.
Status NSManagedObjectContext::deleteRecursively(const std::shared_ptr<NSManagedObject>& root) {
  auto targetsOf = [&](const std::shared_ptr<NSManagedObject>& object, const NSRelationshipDescription& relationship) {
    std::vector<std::shared_ptr<NSManagedObject>> targets;
    if (relationship.toMany) return membersOf(*object, relationship);
    // An unset to-one, or a target already deleted in this context, gives an empty list, so
    // neither blocks a deny rule nor extends a cascade.
    if (const auto& key = object->toOne_[relationship.toOneSlot])
      if (auto target = objectFor(*relationship.destination, *key)) targets.push_back(std::move(target));
    return targets;
  };

  // Everything the cascade reaches.
  std::vector<std::shared_ptr<NSManagedObject>> plan;
  std::set<ObjectKey> planned;
  std::vector<std::shared_ptr<NSManagedObject>> pending{root};
  while (!pending.empty()) {
    auto object = std::move(pending.back());
    pending.pop_back();
    // The insert into planned fails for a key seen before, which ends cycles. If A cascades to B
    // and B back to A, the second A is skipped.
    if (object->deleted_ || !planned.insert({object->entity().index(), object->primaryKey()}).second) continue;
    plan.push_back(object);
    for (const auto& relationship : object->entity().relationships())
      if (relationship.deleteRule == DeleteRule::Cascade)
        for (auto& target : targetsOf(object, relationship)) pending.push_back(std::move(target));
  }

  // Deny: refused while the relationship holds an object that is not deleted too.
  for (const auto& object : plan)
    for (const auto& relationship : object->entity().relationships()) {
      if (relationship.deleteRule != DeleteRule::Deny) continue;
      // A target that is itself in the plan does not block. A parent that denies deletion while it
      // has children can thus go together with them when something above cascades to both.
      for (const auto& target : targetsOf(object, relationship))
        if (!planned.count({target->entity().index(), target->primaryKey()}))
          return contextError(66, "cannot delete " + object->entity().name() + ": " + relationship.name +
                                      " is not empty (deny rule)");
    }

  // Nullify: survivors that point back let go.
  for (const auto& object : plan)
    for (const auto& relationship : object->entity().relationships()) {
      // Only a to-one inverse holds a key that could be left pointing at the deleted object. A
      // to-many inverse stores nothing and needs no change.
      if (relationship.deleteRule != DeleteRule::Nullify || !relationship.inverse || relationship.inverse->toMany)
        continue;
      for (const auto& target : targetsOf(object, relationship)) {
        if (planned.count({target->entity().index(), target->primaryKey()})) continue;
        // The pointer is cleared only if it still names this object. In a one-to-one pair the
        // target may already point at another object, and that link must stay.
        if (target->toOne_[relationship.inverse->toOneSlot] == object->primaryKey())
          target->rawSetToOne(*relationship.inverse, std::nullopt);
      }
    }

  for (const auto& object : plan) {
    ObjectKey key{object->entity().index(), object->primaryKey()};
    if (object->inserted_) {
      // Never saved: it simply goes.
      forget(*object);
      object->deleted_ = true;
      object->markInvalid();
      continue;
    }
    object->deleted_ = true;
    // A row about to be deleted needs no UPDATE. Its earlier edits are not lost to rollback(),
    // which restores deleted objects from committed_ too.
    updated_.erase(key);
    deleted_[key] = object;
    dirtyEntities_[key.first] = true;
  }
  return Status::success();
}

// ---- Saving ----

Status NSManagedObjectContext::writeChanges(SQLiteConnection& connection,
                                            std::vector<std::shared_ptr<NSManagedObject>>& vanished) {
  using SQLiteNames::quote;
  auto run = [](SQLiteStatement& statement) -> Status {
    auto done = statement.step();
    if (!done) return done.error();
    return Status::success();
  };

  for (const auto& [key, object] : deleted_) {
    auto statement = connection.prepare("DELETE FROM " + quote(object->entity().name()) + " WHERE Z_PK = ?1");
    if (!statement) return statement.error();
    StatementScope scope(**statement);
    (*statement)->bindInt64(1, key.second);
    if (auto status = run(**statement); !status.ok()) return status;
  }

  // One INSERT text per entity, built when its first new object comes up and reused for the rest.
  // Column order must match the binding order below: key, attributes, to-one keys. Two attributes
  // and one to-one use ?1 to ?4.
  std::vector<std::string> insertSql(registry_.size());
  for (const auto& [key, object] : inserted_) {
    const auto& entity = object->entity();
    std::string& sql = insertSql[entity.index()];
    if (sql.empty()) {
      std::string columns = "Z_PK", values = "?1";
      int index = 2;
      for (const auto& attribute : entity.attributes()) {
        columns += ", " + quote(attribute.name);
        values += ", ?" + std::to_string(index++);
      }
      for (const auto* relationship : entity.toOneRelationships()) {
        columns += ", " + quote(relationship->name);
        values += ", ?" + std::to_string(index++);
      }
      sql = "INSERT INTO " + quote(entity.name()) + " (" + columns + ") VALUES (" + values + ")";
    }
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error();
    StatementScope scope(**statement);
    (*statement)->bindInt64(1, key.second);
    int index = 2;
    for (const auto& value : object->values_) (*statement)->bind(index++, value);
    for (const auto& target : object->toOne_) (*statement)->bind(index++, target ? StoreValue(*target) : StoreValue());
    if (auto status = run(**statement); !status.ok()) return status;
  }

  for (const auto& [key, object] : updated_) {
    const auto& entity = object->entity();
    const std::size_t attributeCount = entity.attributes().size();
    std::string assignments;
    std::vector<StoreValue> values;
    // changed_ numbers the attributes first and the to-one slots after them. With three
    // attributes, slot 4 is to-one slot 1.
    for (std::size_t slot = 0; slot < object->changed_.size(); ++slot) {
      if (!object->changed_[slot]) continue;
      if (!assignments.empty()) assignments += ", ";
      if (slot < attributeCount) {
        assignments += quote(entity.attributes()[slot].name);
        values.push_back(object->values_[slot]);
      } else {
        const auto& target = object->toOne_[slot - attributeCount];
        assignments += quote(entity.toOneRelationships()[slot - attributeCount]->name);
        values.push_back(target ? StoreValue(*target) : StoreValue());
      }
      // ?1 is the key in the WHERE clause and the value has already been pushed, so the first
      // changed column gets ?2, the second ?3. The binding loop's i + 2 follows the same
      // numbering.
      assignments += " = ?" + std::to_string(values.size() + 1);
    }
    // With no changed slot the SET clause would be empty, which is not valid SQL.
    if (values.empty()) continue;
    // Only the changed columns: another context's changes to other columns stay.
    auto statement = connection.prepare("UPDATE " + quote(entity.name()) + " SET " + assignments + " WHERE Z_PK = ?1");
    if (!statement) return statement.error();
    StatementScope scope(**statement);
    (*statement)->bindInt64(1, key.second);
    for (std::size_t i = 0; i < values.size(); ++i) (*statement)->bind(static_cast<int>(i + 2), values[i]);
    if (auto status = run(**statement); !status.ok()) return status;
    // SQLite counts a matched row as changed even when the new values equal the old ones, so 0
    // means that the row no longer exists.
    if (connection.changes() == 0) vanished.push_back(object);
  }
  return Status::success();
}

// Every inserted or changed value must fit its attribute's type; a value
// that does not fails the save before anything is written.
Status NSManagedObjectContext::checkValues() const {
  auto check = [](const NSManagedObject& object) -> Status {
    const auto& attributes = object.entity().attributes();
    for (const auto& attribute : attributes) {
      const StoreValue& value = object.values_[attribute.index];
      if (StoreValues::fitsType(value, attribute.type)) continue;
      return contextError(67, object.entity().name() + "." + attribute.name + " holds " +
                                  StoreValues::typeName(attribute.type) + " values; " +
                                  std::to_string(std::get<std::int64_t>(value)) + " does not fit");
    }
    return Status::success();
  };
  for (const auto& [key, object] : inserted_)
    if (auto status = check(*object); !status.ok()) return status;
  // Updated objects have all their attributes checked, not just the changed ones.
  for (const auto& [key, object] : updated_)
    if (auto status = check(*object); !status.ok()) return status;
  return Status::success();
}

Status NSManagedObjectContext::save() {
  if (!hasChanges()) return Status::success();
  if (auto status = checkValues(); !status.ok()) return status;
  auto lease = coordinator_->acquireConnection();
  if (!lease) return lease.error();
  std::vector<std::shared_ptr<NSManagedObject>> vanished;
  {
    // The scope ends the transaction before the bookkeeping starts. Each early return leaves
    // before commit() has succeeded, with the three change maps untouched, so the caller can
    // correct the problem and save again.
    WriteTransaction transaction(**lease);
    if (auto status = transaction.begin(); !status.ok()) return status;
    if (auto status = writeChanges(**lease, vanished); !status.ok()) return status;
    if (auto status = transaction.commit(); !status.ok()) return status;
  }
  // Reached only after a successful commit, so a failed save does not advance the generation.
  StoreGeneration::advance();
  for (auto& [key, object] : deleted_) {
    registry_[key.first].erase(key.second);
    object->markInvalid();
  }
  // Inserted objects stay registered and from here on behave like objects loaded from the store.
  for (auto& [key, object] : inserted_) object->clearChanges();
  for (auto& [key, object] : updated_) object->clearChanges();
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  std::fill(dirtyEntities_.begin(), dirtyEntities_.end(), false);
  // Changes to rows that another context deleted meanwhile are dropped: the
  // row stays deleted and the object is no longer valid.
  for (const auto& object : vanished) {
    Log::warn() << "store: " << object->entity().name() << " p" << object->primaryKey()
                << " was deleted elsewhere; its changes are dropped";
    registry_[object->entity().index()].erase(object->primaryKey());
    object->markInvalid();
  }
  return Status::success();
}

void NSManagedObjectContext::rollback() {
  // A new object has no saved state to return to, so it leaves the registry and becomes invalid.
  for (auto& [key, object] : inserted_) {
    registry_[key.first].erase(key.second);
    object->markInvalid();
  }
  auto restore = [](NSManagedObject& object) {
    // committed_ holds the values from before the first change. An object that was deleted without
    // being edited may have none, and then clearing the flags is enough.
    if (object.committed_) {
      object.values_ = std::move(object.committed_->values);
      object.toOne_ = std::move(object.committed_->toOne);
    }
    object.deleted_ = false;
    object.clearChanges();
  };
  for (auto& [key, object] : updated_) restore(*object);
  // Deleted objects were kept in the registry, so after this they are found again under the same
  // identity.
  for (auto& [key, object] : deleted_) restore(*object);
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  std::fill(dirtyEntities_.begin(), dirtyEntities_.end(), false);
}

// This list and the two below are copies ordered by entity index and then primary key, not by time
// of change. They hold strong references and stay usable after a save or rollback empties the
// maps.
std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::insertedObjects() const {
  std::vector<std::shared_ptr<NSManagedObject>> out;
  for (const auto& [key, object] : inserted_) out.push_back(object);
  return out;
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::updatedObjects() const {
  std::vector<std::shared_ptr<NSManagedObject>> out;
  for (const auto& [key, object] : updated_) out.push_back(object);
  return out;
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::deletedObjects() const {
  std::vector<std::shared_ptr<NSManagedObject>> out;
  for (const auto& [key, object] : deleted_) out.push_back(object);
  return out;
}
