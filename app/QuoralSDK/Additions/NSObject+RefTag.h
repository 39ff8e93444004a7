#pragma once
// A retained and an unretained tag object on any object (buttons, cells and
// gesture targets find their model object in an action through it).
//
// Tags are kept in a side table that holds each owner weakly. A retained tag
// of a view, view controller or gesture recognizer is released when its
// owner ends (they report their end to foundation/ObjectLifetime); any other
// owner's entry goes at the next call here after the owner has gone. A tag
// set with setWeakRefTag is never kept alive by its owner. A retained tag
// that is replaced is released at once.

#include <memory>

namespace NSObjectRefTag {

void setStrongRefTag(const std::shared_ptr<const void>& object, std::shared_ptr<void> tag);
std::shared_ptr<void> strongRefTag(const std::shared_ptr<const void>& object);
void setWeakRefTag(const std::shared_ptr<const void>& object, const std::shared_ptr<void>& tag);
// Nullptr once the tag has gone.
std::shared_ptr<void> weakRefTag(const std::shared_ptr<const void>& object);

template <typename T>
std::shared_ptr<T> strongRefTagAs(const std::shared_ptr<const void>& object) {
  return std::static_pointer_cast<T>(strongRefTag(object));
}
template <typename T>
std::shared_ptr<T> weakRefTagAs(const std::shared_ptr<const void>& object) {
  return std::static_pointer_cast<T>(weakRefTag(object));
}

}  // namespace NSObjectRefTag
