/*
 * Resolves a parsed predicate tree against an entity description, then answers the bound tree for
 * single objects in memory. Binding walks each key path from entity to entity, so later steps work
 * with description pointers and coerced values instead of names; the first failure ends it and
 * comes back as an error. ANY is rewritten into a member count during binding, which leaves one
 * to-many form to evaluate. Evaluation relies on what binding established, such as a comparison
 * path ending in exactly one attribute or to-one relationship, so a tree has to be bound before it
 * is evaluated.
 */
#include "store/PredicateBinding.h"

#include "store/NSManagedObject.h"
#include "store/NSManagedObjectContext.h"

namespace {

// Binding failures carry code 40, which tells them apart from the parser's 30 for bad characters
// and 31 for bad grammar.
Error bindError(const std::string& message) { return Error::make("store", 40, "predicate: " + message); }

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
  return out;
}

// to-one hops, then an attribute or (when allowed) a to-one relationship.
Result<BoundKeyPath> bindPath(const std::vector<std::string>& parts, const NSEntityDescription& entity,
                              bool allowRelationshipEnd) {
  // Each name is looked up in the entity reached so far. On success exactly one of attribute and
  // relationship is set, and valueAt depends on that.
  BoundKeyPath path;
  if (parts.empty()) return bindError("empty key path");
  const NSEntityDescription* current = &entity;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    bool last = i + 1 == parts.size();
    if (const auto* attribute = current->attributeNamed(name)) {
      // An attribute leads to no further entity, so it may only stand last.
      if (!last) return bindError(current->name() + "." + name + " is an attribute, not a relationship (" + joined(parts) + ")");
      path.attribute = attribute;
    } else if (const auto* relationship = current->relationshipNamed(name)) {
      // Refused at any position, the last included: a plain path must give one value per object.
      if (relationship->toMany)
        return bindError(current->name() + "." + name + " is to-many; use ANY or SUBQUERY (" + joined(parts) + ")");
      if (last) {
        if (!allowRelationshipEnd) return bindError("key path " + joined(parts) + " must end in an attribute");
        // A closing to-one relationship is kept out of hops. The comparison then reads the key
        // stored on the owning object and does not have to fetch the destination.
        path.relationship = relationship;
      } else {
        path.hops.push_back(relationship);
        current = relationship->destination;
      }
    } else {
      return bindError("entity " + current->name() + " has no key \"" + name + "\"");
    }
  }
  return path;
}

// to-one hops ending in a to-many relationship.
Result<std::pair<BoundKeyPath, const NSRelationshipDescription*>> bindCollection(
    const std::vector<std::string>& parts, const NSEntityDescription& entity) {
  // Collects the to-one hops before the collection. The returned path has neither attribute nor
  // relationship set, so only its hops may be used; it must not go to valueAt.
  BoundKeyPath owner;
  const NSEntityDescription* current = &entity;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto* relationship = current->relationshipNamed(parts[i]);
    if (!relationship) return bindError("entity " + current->name() + " has no relationship \"" + parts[i] + "\"");
    if (relationship->toMany) {
      if (i + 1 != parts.size()) return bindError("collection " + joined(parts) + " must end at its to-many key");
      return std::make_pair(owner, relationship);
    }
    owner.hops.push_back(relationship);
    current = relationship->destination;
  }
  // Reached when the path is empty or all its keys are to-one.
  return bindError(joined(parts) + " is not a to-many key path");
}

Result<BoundPredicate> bindComparison(const std::vector<std::string>& keyPath, PredicateOperator op,
                                      const PredicateOperand& operand, const NSEntityDescription& entity) {
  // A comparison may end at a to-one relationship, to test it against an object or nil;
  // bindKeyPath passes false because a sort key needs an attribute.
  auto path = bindPath(keyPath, entity, true);
  if (!path) return path.error();
  BoundPredicate bound;
  bound.kind = PredicateNode::Kind::Comparison;
  bound.op = op;
  if (path->attribute) {
    auto value = std::get_if<StoreValue>(&operand);
    if (!value) return bindError("attribute " + joined(keyPath) + " compared with an object");
    // Coercing once here gives the evaluator a value already in the attribute's type, and a value
    // that cannot be converted fails at binding instead of silently matching nothing.
    auto coerced = StoreValues::coerce(*value, path->attribute->type);
    if (!coerced)
      return bindError("value does not fit " + joined(keyPath) + " (" + StoreValues::typeName(path->attribute->type) + ")");
    bound.value = std::move(*coerced);
  } else {
    // The bound value is a primary key or nil, and ordering objects by key is not offered.
    if (op != PredicateOperator::Equal && op != PredicateOperator::NotEqual)
      return bindError("relationship " + joined(keyPath) + " can only be compared with == or !=");
    if (auto id = std::get_if<NSManagedObjectID>(&operand)) {
      // Only the primary key is kept below, so the entity has to be checked first; otherwise key 7
      // of another entity would match key 7 of the destination.
      if (id->entityName != path->relationship->destination->name())
        return bindError(joined(keyPath) + " compared with an object of entity " + id->entityName);
      bound.value = StoreValue(id->primaryKey);
    } else if (!StoreValues::isNil(std::get<StoreValue>(operand))) {
      // Nil passes this test and leaves bound.value at its default, which is nil.
      return bindError("relationship " + joined(keyPath) + " compared with a value; use an object or nil");
    }
  }
  bound.path = std::move(*path);
  return bound;
}

}  // namespace

// Recurses through the tree and returns the first error met. Children of And, Or and Not share the
// parent's entity, while a subquery's condition is bound to the destination of its collection.
Result<BoundPredicate> bindPredicate(const PredicateNode& node, const NSEntityDescription& entity) {
  BoundPredicate bound;
  bound.kind = node.kind;
  switch (node.kind) {
    case PredicateNode::Kind::True:
    case PredicateNode::Kind::False:
      return bound;
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or:
    case PredicateNode::Kind::Not:
      for (const auto& child : node.children) {
        auto boundChild = bindPredicate(*child, entity);
        if (!boundChild) return boundChild;
        bound.children.push_back(std::move(*boundChild));
      }
      return bound;
    case PredicateNode::Kind::Comparison:
      return bindComparison(node.keyPath, node.op, node.value, entity);
    case PredicateNode::Kind::AnyComparison: {
      // ANY a.b.c op v: the members of the first to-many key on the path
      // whose remaining path compares true; at least one.
      const NSEntityDescription* current = &entity;
      for (std::size_t i = 0; i < node.keyPath.size(); ++i) {
        const auto* relationship = current->relationshipNamed(node.keyPath[i]);
        // An attribute or unknown name before any to-many key ends the search and leads to the
        // error after the loop.
        if (!relationship) break;
        if (relationship->toMany) {
          // For a.b.c with b to-many, i is 1, so head is {a, b} and rest is {c}.
          std::vector<std::string> head(node.keyPath.begin(), node.keyPath.begin() + static_cast<long>(i) + 1);
          std::vector<std::string> rest(node.keyPath.begin() + static_cast<long>(i) + 1, node.keyPath.end());
          if (rest.empty()) return bindError("ANY " + joined(node.keyPath) + " needs a key after the to-many key");
          auto collection = bindCollection(head, entity);
          if (!collection) return collection.error();
          // A second to-many key in rest is refused by bindPath, so ANY crosses a single
          // collection.
          auto member = bindComparison(rest, node.op, node.value, *relationship->destination);
          if (!member) return member;
          bound.kind = PredicateNode::Kind::SubqueryCount;
          bound.path = collection->first;
          bound.toMany = collection->second;
          bound.children.push_back(std::move(*member));
          // ANY holds when at least one member matches, so it becomes count > 0.
          bound.op = PredicateOperator::Greater;
          bound.value = StoreValue(std::int64_t{0});
          return bound;
        }
        current = relationship->destination;
      }
      return bindError("ANY " + joined(node.keyPath) + " does not cross a to-many relationship");
    }
    case PredicateNode::Kind::SubqueryCount: {
      auto collection = bindCollection(node.keyPath, entity);
      if (!collection) return collection.error();
      // A SubqueryCount node must have its condition as first child; at() throws if there is none.
      auto member = bindPredicate(*node.children.at(0), *collection->second->destination);
      if (!member) return member;
      bound.path = collection->first;
      bound.toMany = collection->second;
      bound.children.push_back(std::move(*member));
      bound.op = node.op;
      // Requires a StoreValue operand, or std::get throws. The parser accepts only integer counts,
      // so its nodes meet this.
      bound.value = std::get<StoreValue>(node.value);
      return bound;
    }
  }
  return bindError("unknown predicate kind");
}

Result<BoundKeyPath> bindKeyPath(const std::string& keyPath, const NSEntityDescription& entity) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = keyPath.find('.', start);
    // "inBookDownloadItem.createTime" gives two parts. Empty parts are not filtered here; they
    // reach bindPath as names to look up.
    parts.push_back(keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return bindPath(parts, entity, false);
}

void collectEntities(const BoundKeyPath& path, std::vector<bool>& entities) {
  // The vector must already be large enough for the entity indexes, as operator[] does not check.
  // Flags are only set, so several calls can add to one vector.
  for (const auto* hop : path.hops) entities[hop->destination->index()] = true;
  // The closing relationship is not among the hops, so its destination is marked separately.
  if (path.relationship) entities[path.relationship->destination->index()] = true;
}

// Marks what is reached through relationships at all depths, including inside subquery conditions.
void collectEntities(const BoundPredicate& predicate, std::vector<bool>& entities) {
  collectEntities(predicate.path, entities);
  if (predicate.toMany) entities[predicate.toMany->destination->index()] = true;
  for (const auto& child : predicate.children) collectEntities(child, entities);
}

bool compareByOperator(const StoreValue& left, PredicateOperator op, const StoreValue& right) {
  switch (op) {
    case PredicateOperator::Equal: return StoreValues::equal(left, right);
    // The exact opposite of Equal, so nil != 5 is true, while nil < 5 and nil >= 5 are both false.
    case PredicateOperator::NotEqual: return !StoreValues::equal(left, right);
    default: break;
  }
  if (StoreValues::isNil(left) || StoreValues::isNil(right)) return false;
  int order = StoreValues::compare(left, right);
  switch (op) {
    case PredicateOperator::Less: return order < 0;
    case PredicateOperator::LessOrEqual: return order <= 0;
    case PredicateOperator::Greater: return order > 0;
    case PredicateOperator::GreaterOrEqual: return order >= 0;
    default: return false;
  }
}

namespace {

// Follows to-one hops from `object`; nullptr when a hop is empty or gone.
std::shared_ptr<NSManagedObject> followHops(const std::vector<const NSRelationshipDescription*>& hops,
                                            NSManagedObject& object) {
  // The object must already be owned by a shared_ptr, otherwise shared_from_this throws.
  std::shared_ptr<NSManagedObject> current = object.shared_from_this();
  for (const auto* hop : hops) {
    current = current->toOne(hop->name);
    if (!current) return nullptr;
  }
  return current;
}

}  // namespace

StoreValue PredicateEvaluator::valueAt(const BoundKeyPath& path, NSManagedObject& object) {
  // Keeps the object at the end of the hops alive while target points at it.
  std::shared_ptr<NSManagedObject> holder;
  NSManagedObject* target = &object;
  if (!path.hops.empty()) {
    holder = followHops(path.hops, object);
    // A broken chain reads as nil, so a.b == nil also matches when a itself is empty.
    if (!holder) return StoreValue();
    target = holder.get();
  }
  // The stored values of an invalid object are not read; it answers nil for any key.
  if (target->invalid_) return StoreValue();
  if (path.attribute) return target->values_[path.attribute->index];
  const auto& key = target->toOne_[path.relationship->toOneSlot];
  return key ? StoreValue(*key) : StoreValue();
}

bool PredicateEvaluator::evaluate(const BoundPredicate& predicate, NSManagedObject& object) {
  switch (predicate.kind) {
    case PredicateNode::Kind::True: return true;
    case PredicateNode::Kind::False: return false;
    // Stops at the first false child; with no children the answer is true, and for Or it is false.
    case PredicateNode::Kind::And:
      for (const auto& child : predicate.children)
        if (!evaluate(child, object)) return false;
      return true;
    case PredicateNode::Kind::Or:
      for (const auto& child : predicate.children)
        if (evaluate(child, object)) return true;
      return false;
    case PredicateNode::Kind::Not:
      // Plain two-valued negation: if x is nil, x < 5 is false and NOT x < 5 is true.
      return !evaluate(predicate.children.at(0), object);
    case PredicateNode::Kind::Comparison:
      return compareByOperator(valueAt(predicate.path, object), predicate.op, predicate.value);
    case PredicateNode::Kind::AnyComparison:
      return false;  // bound as SubqueryCount
    case PredicateNode::Kind::SubqueryCount: {
      std::int64_t count = 0;
      // If the owner cannot be reached, is invalid or has no context, the count stays 0. A test
      // for @count == 0 is then true, and ANY is false.
      auto owner = predicate.path.hops.empty() ? object.shared_from_this() : followHops(predicate.path.hops, object);
      if (owner && !owner->invalid_) {
        auto context = owner->managedObjectContext();
        if (context) {
          for (const auto& member : context->membersOf(*owner, *predicate.toMany))
            if (evaluate(predicate.children.at(0), *member)) ++count;
        }
      }
      // Members are all counted before the comparison, since the operator may be any of them, such
      // as == 2.
      return compareByOperator(StoreValue(count), predicate.op, predicate.value);
    }
  }
  return false;
}
