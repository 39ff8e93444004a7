#pragma once
// Loads, with one query per relationship crossed, the objects that key paths
// reach from a set of objects. A fetch that evaluates its predicate or sort
// keys in memory (its context has unsaved changes) calls it first, so that
// following "bookItem.comicId" from thousands of rows finds every book in
// the context instead of asking the store once per row.

#include <memory>
#include <vector>

#include "store/PredicateBinding.h"

class NSManagedObject;
class NSManagedObjectContext;

struct RelationshipPrefetch {
  using Hops = std::vector<const NSRelationshipDescription*>;

  // The to-one hop lists the predicate follows from the fetched object
  // (not those inside a to-many member condition).
  static void collectHops(const BoundPredicate& predicate, std::vector<Hops>& hops);

  // Registers in `context` every object reached from `objects` along each
  // hop list and answers them: the caller keeps the answer while it
  // evaluates, as the context holds its objects only weakly.
  static std::vector<std::shared_ptr<NSManagedObject>> load(
      NSManagedObjectContext& context, const std::vector<std::shared_ptr<NSManagedObject>>& objects,
      const std::vector<Hops>& hopLists);

 private:
  static std::vector<std::shared_ptr<NSManagedObject>> targetsOf(
      NSManagedObjectContext& context, const std::vector<std::shared_ptr<NSManagedObject>>& from,
      const NSRelationshipDescription& hop);
};
