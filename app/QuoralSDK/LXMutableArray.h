#pragma once
// A mutable array that never fails: a missing object or an index out of
// range makes a call do nothing or answer nullptr. Elements are held by
// reference (shared), in order.

#include <cstddef>
#include <memory>
#include <vector>

#include "QuoralSDK/LXObject.h"

class LXMutableArray {
 public:
  using Ptr = std::shared_ptr<LXMutableArray>;

  static Ptr create() { return createWithCapacity(0); }
  // nullptr when the storage cannot be made.
  static Ptr createWithCapacity(std::size_t capacity);

  std::size_t count() const { return array_.size(); }
  // nullptr when the index is not below the count.
  LXObject objectAtIndex(std::size_t index) const;
  // A null object is ignored.
  void addObject(const LXObject& object);
  // A null object is ignored; an index beyond the count appends.
  void insertObject(const LXObject& object, std::size_t index);
  void removeLastObject();
  // Removes the first element equal to the object (one only).
  void removeObject(const LXObject& object);
  void removeObjectAtIndex(std::size_t index);
  // Ignored for a null object or an index not below the count.
  void replaceObjectAtIndex(std::size_t index, const LXObject& object);
  void removeAllObjects() { array_.clear(); }

  // The elements in order (a snapshot), and enumeration in range-for.
  std::vector<LXObject> objectEnumerator() const { return array_; }
  std::vector<LXObject>::const_iterator begin() const { return array_.begin(); }
  std::vector<LXObject>::const_iterator end() const { return array_.end(); }

 private:
  std::vector<LXObject> array_;
};
