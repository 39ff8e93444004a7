/*
 * Follows to-one paths from a set of objects one hop at a time, querying only for targets that the
 * context does not already hold. collectHops gathers the paths from a predicate, and load walks
 * them, calling targetsOf once per distinct prefix. The objects found at one hop are the starting
 * set for the next.
 */
#include "store/RelationshipPrefetch.h"

#include <map>
#include <set>
#include <string>

#include "foundation/Log.h"
#include "store/NSManagedObjectContext.h"
#include "store/PredicateSql.h"
#include "store/SQLiteConnection.h"

void RelationshipPrefetch::collectHops(const BoundPredicate& predicate, std::vector<Hops>& hops) {
  switch (predicate.kind) {
    case PredicateNode::Kind::Comparison:
    case PredicateNode::Kind::SubqueryCount:  // the owner's hops; the member condition runs on members
      if (!predicate.path.hops.empty()) hops.push_back(predicate.path.hops);
      return;
    default:
      for (const auto& child : predicate.children) collectHops(child, hops);
  }
}

std::vector<std::shared_ptr<NSManagedObject>> RelationshipPrefetch::targetsOf(
    NSManagedObjectContext& context, const std::vector<std::shared_ptr<NSManagedObject>>& from,
    const NSRelationshipDescription& hop) {
  const NSEntityDescription& destination = *hop.destination;
  auto& registry = context.registry_[destination.index()];
  std::vector<std::shared_ptr<NSManagedObject>> targets;
  // Many rows may point at the same target; each key is looked up or queried once.
  std::set<std::int64_t> seen;
  std::string missing;  // a JSON array of the keys not in the context
  for (const auto& object : from) {
    if (!object || object->invalid_) continue;
    const auto& key = object->toOne_[hop.toOneSlot];
    if (!key || !seen.insert(*key).second) continue;
    if (auto it = registry.find(*key); it != registry.end()) {
      // The registry holds weak pointers, so an entry can outlive its object. Such a key falls
      // through and is loaded again.
      if (auto live = it->second.lock()) {
        targets.push_back(std::move(live));
        continue;
      }
    }
    // Keys 3 and 7 build up as "[3", then "[3,7", and get the closing bracket below.
    missing += missing.empty() ? "[" : ",";
    missing += std::to_string(*key);
  }
  // With every target live, no connection is taken at all.
  if (missing.empty()) return targets;
  missing += "]";

  // Not fatal when it fails: evaluation then follows the links one by one.
  auto fail = [&](const Error& error) {
    Log::warn() << "store: loading " << destination.name() << " in one query failed: " << error.message;
    // Live targets and rows read before the error are still handed back.
    return targets;
  };
  auto lease = context.coordinator_->acquireConnection();
  if (!lease) return fail(lease.error());
  // The keys travel as one bound JSON array, whatever their number.
  auto statement = (*lease)->prepare("SELECT " + entityColumns(destination, "t0") + " FROM " +
                                     SQLiteNames::quote(destination.name()) +
                                     " AS t0 WHERE t0.Z_PK IN (SELECT value FROM json_each(?1))");
  if (!statement) return fail(statement.error());
  // Declared after the lease, so it is destroyed first and the statement is reset while the
  // connection is still leased.
  StatementScope scope(**statement);
  (*statement)->bind(1, StoreValue(missing));
  while (true) {
    auto row = (*statement)->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    targets.push_back(context.materialize(destination, **statement));
  }
  return targets;
}

std::vector<std::shared_ptr<NSManagedObject>> RelationshipPrefetch::load(
    NSManagedObjectContext& context, const std::vector<std::shared_ptr<NSManagedObject>>& objects,
    const std::vector<Hops>& hopLists) {
  std::vector<std::shared_ptr<NSManagedObject>> holders;
  // Keyed by path prefix, so "a.b" and "a.c" load a once. A map does not move its elements on
  // insertion, which keeps `from` valid as later prefixes are added.
  std::map<Hops, std::vector<std::shared_ptr<NSManagedObject>>> reached;
  for (const auto& hops : hopLists) {
    Hops prefix;
    const std::vector<std::shared_ptr<NSManagedObject>>* from = &objects;
    for (const auto* hop : hops) {
      prefix.push_back(hop);
      auto found = reached.find(prefix);
      if (found == reached.end()) {
        found = reached.emplace(prefix, targetsOf(context, *from, *hop)).first;
        // Objects in the middle of a path are kept too; if they died, evaluation could not pass
        // through them without loading them again.
        holders.insert(holders.end(), found->second.begin(), found->second.end());
      }
      from = &found->second;
    }
  }
  return holders;
}
