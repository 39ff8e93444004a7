/*
 * Wraps a vector with a null or bounds check ahead of each access. Null objects are turned away by
 * every call that stores one, so a null answer from objectAtIndex means the index was out of
 * range.
 */
#include "QuoralSDK/LXMutableArray.h"

#include <algorithm>
#include <exception>

LXMutableArray::Ptr LXMutableArray::createWithCapacity(std::size_t capacity) {
  auto array = std::make_shared<LXMutableArray>();
  try {
    array->array_.reserve(capacity);
  } catch (const std::exception&) {
    return nullptr;  // more than can ever be held
  }
  return array;
}

LXObject LXMutableArray::objectAtIndex(std::size_t index) const {
  return index < array_.size() ? array_[index] : nullptr;
}

void LXMutableArray::addObject(const LXObject& object) {
  if (object) array_.push_back(object);
}

void LXMutableArray::insertObject(const LXObject& object, std::size_t index) {
  if (!object) return;
  // The index is clamped to the size: with three elements, index 9 becomes 3, the end position,
  // and the object is appended.
  array_.insert(array_.begin() + static_cast<std::ptrdiff_t>(std::min(index, array_.size())), object);
}

void LXMutableArray::removeLastObject() {
  if (!array_.empty()) array_.pop_back();
}

void LXMutableArray::removeObject(const LXObject& object) {
  if (!object) return;
  auto it = std::find_if(array_.begin(), array_.end(), [&](const LXObject& e) { return lxObjectsEqual(e, object); });
  if (it != array_.end()) array_.erase(it);
}

void LXMutableArray::removeObjectAtIndex(std::size_t index) {
  if (index < array_.size()) array_.erase(array_.begin() + static_cast<std::ptrdiff_t>(index));
}

void LXMutableArray::replaceObjectAtIndex(std::size_t index, const LXObject& object) {
  if (object && index < array_.size()) array_[index] = object;
}
