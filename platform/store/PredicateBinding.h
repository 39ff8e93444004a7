#pragma once
// A predicate bound to an entity: key paths resolved to attributes and
// relationships, values converted to the attributes' types. Fetches compile
// the bound form to SQL or evaluate it on objects in memory; both give the
// same answers (nil equals only nil; an ordering comparison with nil is
// false).

#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "store/NSEntityDescription.h"
#include "store/NSPredicate.h"

class NSManagedObject;

struct BoundKeyPath {
  std::vector<const NSRelationshipDescription*> hops;         // to-one relationships crossed
  const NSAttributeDescription* attribute = nullptr;          // the end: an attribute ...
  const NSRelationshipDescription* relationship = nullptr;    // ... or a to-one relationship (its key)
};

struct BoundPredicate {
  PredicateNode::Kind kind = PredicateNode::Kind::True;  // never AnyComparison: bound as a SubqueryCount
  std::vector<BoundPredicate> children;  // And, Or, Not; SubqueryCount: [0] is the member condition
  BoundKeyPath path;                     // Comparison; SubqueryCount: hops to the collection's owner
  const NSRelationshipDescription* toMany = nullptr;  // SubqueryCount
  PredicateOperator op = PredicateOperator::Equal;
  StoreValue value;                      // Comparison: converted value or key; SubqueryCount: the count
};

Result<BoundPredicate> bindPredicate(const PredicateNode& node, const NSEntityDescription& entity);
// A sort key: to-one hops ending in an attribute.
Result<BoundKeyPath> bindKeyPath(const std::string& keyPath, const NSEntityDescription& entity);
// Marks (by entity index) every entity the predicate reads.
void collectEntities(const BoundPredicate& predicate, std::vector<bool>& entities);
void collectEntities(const BoundKeyPath& path, std::vector<bool>& entities);

// The predicate's answer for one object (key paths followed through its context).
struct PredicateEvaluator {
  static bool evaluate(const BoundPredicate& predicate, NSManagedObject& object);
  // The value at the end of the path: an attribute value, a to-one key, or nil.
  static StoreValue valueAt(const BoundKeyPath& path, NSManagedObject& object);
};

// Comparison of two values by a predicate operator (nil rules above).
bool compareByOperator(const StoreValue& left, PredicateOperator op, const StoreValue& right);
