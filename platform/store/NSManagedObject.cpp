/*
 * Holds one record's values in slots laid out by its entity description and tracks unsaved changes
 * to them. Public setters check that the object is writable, resolve the name and compare with the
 * present value; only a real change reaches willChange, which snapshots, flags the slot and tells
 * the context. Relationships are stored as primary keys in to-one slots, so reading one asks the
 * context for the object, and to-many edits are written on the member's side. The context is held
 * weakly, so operations that need it must cope with its absence.
 */
#include "store/NSManagedObject.h"

#include <algorithm>

#include "store/NSManagedObjectContext.h"

namespace {
// Refusals made here share one domain and code, so only the message tells them apart.
Error objectError(const std::string& message) { return Error::make("store", 50, message); }
}  // namespace

// The passkey lets only the context construct objects. Holding the model keeps the entity
// description behind the raw pointer alive. Change flags cover attributes first, then to-one
// slots: with 3 attributes and 2 to-one relationships there are 5 flags, and to-one slot 1 uses
// flag 4.
NSManagedObject::NSManagedObject(Passkey, std::shared_ptr<const NSManagedObjectModel> model,
                                 const NSEntityDescription& entity, std::int64_t primaryKey,
                                 std::weak_ptr<NSManagedObjectContext> context)
    : model_(std::move(model)),
      entity_(&entity),
      primaryKey_(primaryKey),
      context_(std::move(context)),
      values_(entity.attributes().size()),
      toOne_(entity.toOneRelationships().size()),
      changed_(entity.attributes().size() + entity.toOneRelationships().size(), false) {}

bool NSManagedObject::isUpdated() const {
  // A new object may have flagged slots too, but it counts as inserted, not updated; the same goes
  // for deleted and invalid ones.
  return !inserted_ && !deleted_ && !invalid_ && std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

bool NSManagedObject::isValid() {
  if (invalid_) return false;
  auto context = context_.lock();
  if (!context) return false;
  // Unsaved insertions and deletions are answered from the flags alone, because the store's rows
  // do not reflect them yet.
  if (inserted_ || deleted_) return true;
  if (context->rowExists(*this)) return true;
  context->forget(*this);
  markInvalid();
  return false;
}

// Every public setter reaches this check before it changes a slot. An object that is both invalid
// and deleted is reported as invalid.
Status NSManagedObject::checkWritable() const {
  if (invalid_) return objectError(entity_->name() + " object is no longer valid");
  if (deleted_) return objectError(entity_->name() + " object is deleted");
  if (context_.expired()) return objectError(entity_->name() + " object has no context");
  return Status::success();
}

void NSManagedObject::willChange(std::size_t slot) {
  // Must run before the slot is overwritten, or the snapshot would hold the new value. Only the
  // first change takes one: after "a" becomes "b" and then "c", committed_ still holds "a". A new
  // object has no saved state to keep.
  if (!inserted_ && !committed_) committed_ = std::make_unique<Snapshot>(Snapshot{values_, toOne_});
  changed_[slot] = true;
  if (!inserted_ && !deleted_)
    if (auto context = context_.lock()) context->noteUpdated(*this);
}

// Clearing the flags along with the values makes hasChanges answer false. deleted_ is left as it
// was, so isDeleted still tells whether the object had been deleted.
void NSManagedObject::markInvalid() {
  invalid_ = true;
  inserted_ = false;
  std::fill(values_.begin(), values_.end(), StoreValue());
  std::fill(toOne_.begin(), toOne_.end(), std::nullopt);
  std::fill(changed_.begin(), changed_.end(), false);
  committed_.reset();
}

// The current values stay and become the new baseline: the next change takes a fresh snapshot of
// them.
void NSManagedObject::clearChanges() {
  std::fill(changed_.begin(), changed_.end(), false);
  committed_.reset();
  inserted_ = false;
}

// ---- Attributes ----

const StoreValue* NSManagedObject::attributeValue(const std::string& key) const {
  // Returns a pointer into values_, not a copy. nullptr means an invalid object or unknown key; a
  // nil attribute gives a pointer to a nil value, so callers test for both.
  if (invalid_) return nullptr;
  const auto* attribute = entity_->attributeNamed(key);
  return attribute ? &values_[attribute->index] : nullptr;
}

StoreValue NSManagedObject::valueForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  return value ? *value : StoreValue();
}

Status NSManagedObject::setValueForKey(const std::string& key, const StoreValue& value) {
  if (auto status = checkWritable(); !status.ok()) return status;
  const auto* attribute = entity_->attributeNamed(key);
  if (!attribute) return objectError("entity " + entity_->name() + " has no attribute \"" + key + "\"");
  // The value is brought to the attribute's declared type before it is stored, so later
  // comparisons and typed getters meet that type or nil.
  auto coerced = StoreValues::coerce(value, attribute->type);
  if (!coerced)
    return objectError(entity_->name() + "." + key + " holds " + StoreValues::typeName(attribute->type) +
                       " values");
  return setAttribute(*attribute, std::move(*coerced));
}

Status NSManagedObject::setAttribute(const NSAttributeDescription& attribute, StoreValue value) {
  StoreValue& slot = values_[attribute.index];
  // Writing an equal value is not a change: no snapshot, no flag and no note to the context. The
  // held kinds are compared first, so nil and a number differ without their contents being
  // compared.
  if (slot.index() == value.index() && StoreValues::equal(slot, value)) return Status::success();
  willChange(attribute.index);
  slot = std::move(value);
  return Status::success();
}

Json NSManagedObject::jsonValueForKey(const std::string& key) const { return StoreValues::toJson(valueForKey(key)); }

Status NSManagedObject::setJsonValueForKey(const std::string& key, const Json& value) {
  // Only the JSON form is converted here; unknown keys and mismatched types are refused by
  // setValueForKey.
  auto converted = StoreValues::fromJson(value);
  if (!converted) return objectError(entity_->name() + "." + key + ": JSON arrays and objects cannot be stored");
  return setValueForKey(key, *converted);
}

std::optional<std::string> NSManagedObject::stringForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  if (!value) return std::nullopt;
  // No conversion is tried: an attribute holding a number gives an empty result here, as it does
  // in the date and data getters.
  if (auto text = std::get_if<std::string>(value)) return *text;
  return std::nullopt;
}

std::optional<std::int64_t> NSManagedObject::integerForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  // Text and data are turned away before coercion, so they give an empty result whatever they
  // contain.
  if (!value || StoreValues::isNil(*value) || std::holds_alternative<std::string>(*value) ||
      std::holds_alternative<Data>(*value))
    return std::nullopt;
  auto coerced = StoreValues::coerce(*value, AttributeType::Int64);
  if (!coerced) return std::nullopt;
  return std::get<std::int64_t>(*coerced);
}

std::optional<bool> NSManagedObject::boolForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  if (!value || StoreValues::isNil(*value)) return std::nullopt;
  auto coerced = StoreValues::coerce(*value, AttributeType::Bool);
  if (!coerced) return std::nullopt;
  return std::get<bool>(*coerced);
}

std::optional<double> NSManagedObject::doubleForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  if (!value || StoreValues::isNil(*value)) return std::nullopt;
  auto coerced = StoreValues::coerce(*value, AttributeType::Double);
  if (!coerced) return std::nullopt;
  return std::get<double>(*coerced);
}

std::optional<NSDate> NSManagedObject::dateForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  if (!value) return std::nullopt;
  if (auto date = std::get_if<NSDate>(value)) return *date;
  return std::nullopt;
}

std::optional<Data> NSManagedObject::dataForKey(const std::string& key) const {
  const auto* value = attributeValue(key);
  if (!value) return std::nullopt;
  if (auto data = std::get_if<Data>(value)) return *data;
  return std::nullopt;
}

// In this and the following typed setters an empty optional becomes a nil value. All share the
// checks, conversion and change tracking of setValueForKey.
Status NSManagedObject::setString(const std::string& key, std::optional<std::string> value) {
  return setValueForKey(key, value ? StoreValue(std::move(*value)) : StoreValue());
}
Status NSManagedObject::setInteger(const std::string& key, std::optional<std::int64_t> value) {
  return setValueForKey(key, value ? StoreValue(*value) : StoreValue());
}
Status NSManagedObject::setBool(const std::string& key, std::optional<bool> value) {
  return setValueForKey(key, value ? StoreValue(*value) : StoreValue());
}
Status NSManagedObject::setDouble(const std::string& key, std::optional<double> value) {
  return setValueForKey(key, value ? StoreValue(*value) : StoreValue());
}
Status NSManagedObject::setDate(const std::string& key, std::optional<NSDate> value) {
  return setValueForKey(key, value ? StoreValue(*value) : StoreValue());
}
Status NSManagedObject::setData(const std::string& key, std::optional<Data> value) {
  return setValueForKey(key, value ? StoreValue(std::move(*value)) : StoreValue());
}

// ---- Relationships ----

std::shared_ptr<NSManagedObject> NSManagedObject::toOne(const std::string& key) const {
  if (invalid_) return nullptr;
  const auto* relationship = entity_->relationshipNamed(key);
  if (!relationship || relationship->toMany) return nullptr;
  // Only the key is stored. The object is looked up through the context on each call, so a key
  // whose object cannot be found reads as nullptr.
  const auto& target = toOne_[relationship->toOneSlot];
  if (!target) return nullptr;
  auto context = context_.lock();
  return context ? context->objectFor(*relationship->destination, *target) : nullptr;
}

Status NSManagedObject::setToOne(const std::string& key, const std::shared_ptr<NSManagedObject>& target) {
  if (auto status = checkWritable(); !status.ok()) return status;
  const auto* relationship = entity_->relationshipNamed(key);
  if (!relationship) return objectError("entity " + entity_->name() + " has no relationship \"" + key + "\"");
  if (relationship->toMany) return objectError(entity_->name() + "." + key + " is to-many; use addToMany");
  return setToOneSlot(*relationship, target);
}

// Writes one side only, without checking writability or touching the inverse, so the caller must
// keep both sides in step. The flag index is offset by the attribute count because to-one flags
// follow the attribute flags.
void NSManagedObject::rawSetToOne(const NSRelationshipDescription& relationship, std::optional<std::int64_t> key) {
  auto& slot = toOne_[relationship.toOneSlot];
  if (slot == key) return;
  willChange(entity_->attributes().size() + relationship.toOneSlot);
  slot = key;
}

Status NSManagedObject::setToOneSlot(const NSRelationshipDescription& relationship,
                                     const std::shared_ptr<NSManagedObject>& target) {
  auto context = context_.lock();
  if (!context) return objectError(entity_->name() + " object has no context");
  if (target) {
    // Only a primary key is stored, and it is resolved through this object's context, so a target
    // from elsewhere could not be found reliably by it.
    if (target->context_.lock() != context) return objectError("the object belongs to another context");
    // Entities are compared by address, so the target must use the very same description object,
    // not one of equal name.
    if (target->entity_ != relationship.destination)
      return objectError(entity_->name() + "." + relationship.name + " takes " + relationship.destination->name() +
                         " objects, not " + target->entity_->name());
    if (auto status = target->checkWritable(); !status.ok()) return status;
  }
  std::optional<std::int64_t> newKey;
  if (target) newKey = target->primaryKey_;
  // Comparing optionals also covers clearing an empty slot: both sides are empty and nothing is
  // marked as changed.
  if (toOne_[relationship.toOneSlot] == newKey) return Status::success();

  // One-to-one: the old partner lets go, and the new partner leaves its old one.
  const auto* inverse = relationship.inverse;
  // A to-many inverse has no slot to update. For one-to-one, take A1 linked to B1 and A2 to B2,
  // then point A1 at B2: B1 is emptied, A2 is emptied, B2 gets key 1, and finally A1 gets key 2.
  if (inverse && !inverse->toMany) {
    if (const auto& oldKey = toOne_[relationship.toOneSlot]) {
      auto old = context->objectFor(*relationship.destination, *oldKey);
      // The old partner is cleared only if it still points here; otherwise a link it has to
      // another object would be lost.
      if (old && old->toOne_[inverse->toOneSlot] == primaryKey_) old->rawSetToOne(*inverse, std::nullopt);
    }
    if (target) {
      // Copied before the target's slot is overwritten below, since it is the only way to find the
      // partner being displaced.
      auto previous = target->toOne_[inverse->toOneSlot];
      if (previous && *previous != primaryKey_) {
        auto other = context->objectFor(*entity_, *previous);
        if (other && other->toOne_[relationship.toOneSlot] == target->primaryKey_)
          other->rawSetToOne(relationship, std::nullopt);
      }
      target->rawSetToOne(*inverse, primaryKey_);
    }
  }
  // Written last, because the steps above still need the old key in this slot to find the former
  // partner.
  rawSetToOne(relationship, newKey);
  return Status::success();
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObject::toMany(const std::string& key) const {
  if (invalid_) return {};
  const auto* relationship = entity_->relationshipNamed(key);
  if (!relationship || !relationship->toMany) return {};
  auto context = context_.lock();
  // Members are not listed in this object; the context works them out for each call, so the
  // returned vector is a snapshot that later edits do not alter.
  return context ? context->membersOf(*this, *relationship) : std::vector<std::shared_ptr<NSManagedObject>>{};
}

Status NSManagedObject::addToMany(const std::string& key, const std::shared_ptr<NSManagedObject>& member) {
  if (auto status = checkWritable(); !status.ok()) return status;
  const auto* relationship = entity_->relationshipNamed(key);
  if (!relationship || !relationship->toMany)
    return objectError("entity " + entity_->name() + " has no to-many relationship \"" + key + "\"");
  if (!member) return objectError("no object to add to " + key);
  if (auto status = member->checkWritable(); !status.ok()) return status;
  if (member->entity_ != relationship->destination)
    return objectError(entity_->name() + "." + key + " takes " + relationship->destination->name() + " objects");
  // The link lives in the member: adding it to an object with key 7 writes 7 into its to-one slot.
  // That slot holds one key, so the member leaves any former owner. setToOneSlot also checks that
  // both share a context.
  return member->setToOneSlot(*relationship->inverse, shared_from_this());
}

Status NSManagedObject::removeFromMany(const std::string& key, const std::shared_ptr<NSManagedObject>& member) {
  if (auto status = checkWritable(); !status.ok()) return status;
  const auto* relationship = entity_->relationshipNamed(key);
  if (!relationship || !relationship->toMany)
    return objectError("entity " + entity_->name() + " has no to-many relationship \"" + key + "\"");
  // Removing something that cannot be a member, or null, counts as success because there is
  // nothing to undo.
  if (!member || member->entity_ != relationship->destination) return Status::success();
  // A member that belongs to another owner is left alone: if its slot holds 9 and this object's
  // key is 7, nothing changes. This comes before the writability check, so a non-member that is
  // deleted causes no error.
  if (member->toOne_[relationship->inverse->toOneSlot] != primaryKey_) return Status::success();
  if (auto status = member->checkWritable(); !status.ok()) return status;
  return member->setToOneSlot(*relationship->inverse, nullptr);
}
