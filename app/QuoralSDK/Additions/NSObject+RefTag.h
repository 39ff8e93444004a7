#pragma once
// A retained and an unretained tag object on any object (buttons, cells and
// gesture targets find their model object in an action through it).
//
// Tags are kept in a side table that holds each owner weakly, by the
// owner's address. Every call costs the same however many owners the table
// holds. A retained tag of a view, view controller, gesture recognizer or
// layer is released when its owner ends (they report their end, with their
// address, to foundation/ObjectLifetime); so is one of any other owner of
// those kinds whose address is its root class's. Any other owner's entry
// goes at the next call here after the owner has gone. A tag set with
// setWeakRefTag is never kept alive by its owner. A retained tag that is
// replaced is released at once.

#include <memory>
#include <type_traits>

class CALayer;
class UIGestureRecognizer;
class UIView;
class UIViewController;

namespace NSObjectRefTag {

// An owner as the table keys it: for the classes that report their end,
// the address of that root class within the object (what their destructor
// reports), else the object's own address.
struct Owner {
  std::shared_ptr<const void> object;
  const void* key = nullptr;
  bool reportsEnd = false;
};

template <typename T>
Owner ownerOf(const std::shared_ptr<T>& object) {
  if constexpr (std::is_base_of_v<UIView, T>) {
    return {object, static_cast<const UIView*>(object.get()), true};
  } else if constexpr (std::is_base_of_v<UIViewController, T>) {
    return {object, static_cast<const UIViewController*>(object.get()), true};
  } else if constexpr (std::is_base_of_v<UIGestureRecognizer, T>) {
    return {object, static_cast<const UIGestureRecognizer*>(object.get()), true};
  } else if constexpr (std::is_base_of_v<CALayer, T>) {
    return {object, static_cast<const CALayer*>(object.get()), true};
  } else {
    return {object, object.get(), false};
  }
}

void setStrongRefTag(const Owner& owner, std::shared_ptr<void> tag);
std::shared_ptr<void> strongRefTag(const Owner& owner);
void setWeakRefTag(const Owner& owner, const std::shared_ptr<void>& tag);
// Nullptr once the tag has gone.
std::shared_ptr<void> weakRefTag(const Owner& owner);

template <typename O>
void setStrongRefTag(const std::shared_ptr<O>& object, std::shared_ptr<void> tag) {
  setStrongRefTag(ownerOf(object), std::move(tag));
}
template <typename O>
std::shared_ptr<void> strongRefTag(const std::shared_ptr<O>& object) {
  return strongRefTag(ownerOf(object));
}
template <typename O>
void setWeakRefTag(const std::shared_ptr<O>& object, const std::shared_ptr<void>& tag) {
  setWeakRefTag(ownerOf(object), tag);
}
template <typename O>
std::shared_ptr<void> weakRefTag(const std::shared_ptr<O>& object) {
  return weakRefTag(ownerOf(object));
}

template <typename T, typename O>
std::shared_ptr<T> strongRefTagAs(const std::shared_ptr<O>& object) {
  return std::static_pointer_cast<T>(strongRefTag(object));
}
template <typename T, typename O>
std::shared_ptr<T> weakRefTagAs(const std::shared_ptr<O>& object) {
  return std::static_pointer_cast<T>(weakRefTag(object));
}

}  // namespace NSObjectRefTag
