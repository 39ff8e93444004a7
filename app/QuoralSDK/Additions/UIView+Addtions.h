#pragma once
// Frame geometry accessors and view-tree lookups for any view. Setters
// change only the named part of the frame or centre.

#include <functional>
#include <memory>

#include "graphics/Geometry.h"
#include "graphics/UIImage.h"

class UIView;

namespace UIViewAddtions {

CGFloat left(const UIView& view);
void setLeft(UIView& view, CGFloat x);
CGFloat top(const UIView& view);
void setTop(UIView& view, CGFloat y);
// x + width; the setter moves x to value - width.
CGFloat right(const UIView& view);
void setRight(UIView& view, CGFloat right);
// y + height; the setter moves y to value - height.
CGFloat bottom(const UIView& view);
void setBottom(UIView& view, CGFloat bottom);
CGFloat centerX(const UIView& view);
void setCenterX(UIView& view, CGFloat x);
CGFloat centerY(const UIView& view);
void setCenterY(UIView& view, CGFloat y);
CGFloat width(const UIView& view);
void setWidth(UIView& view, CGFloat width);
CGFloat height(const UIView& view);
void setHeight(UIView& view, CGFloat height);
CGPoint origin(const UIView& view);
void setOrigin(UIView& view, CGPoint origin);
CGSize size(const UIView& view);
void setSize(UIView& view, CGSize size);

// Sums of left (top) of the view and all its ancestors.
CGFloat ttScreenX(const UIView& view);
CGFloat ttScreenY(const UIView& view);
// The same, minus the content offset of every scroll view on the way (the
// view itself included).
CGFloat screenViewX(const UIView& view);
CGFloat screenViewY(const UIView& view);
CGRect screenFrame(const UIView& view);
// The frame converted from the superview's coordinates into `other`'s; a
// zero rectangle without a superview.
CGRect frameRelativeToView(const UIView& view, const std::shared_ptr<UIView>& other);

// The view itself when `matches` it, else the first match of a depth-first
// search of its subviews in order; nullptr when none.
std::shared_ptr<UIView> descendantOrSelfWithClass(const std::shared_ptr<UIView>& view,
                                                  const std::function<bool(const UIView&)>& matches);
// The view itself or its nearest matching ancestor.
std::shared_ptr<UIView> ancestorOrSelfWithClass(const std::shared_ptr<UIView>& view,
                                                const std::function<bool(const UIView&)>& matches);
// The class test of the two lookups above for class T (or a subclass).
template <class T>
std::function<bool(const UIView&)> isKindOf() {
  return [](const UIView& v) { return dynamic_cast<const T*>(&v) != nullptr; };
}
template <class T>
std::shared_ptr<T> descendantOrSelfWithClass(const std::shared_ptr<UIView>& view) {
  return std::dynamic_pointer_cast<T>(descendantOrSelfWithClass(view, isKindOf<T>()));
}
template <class T>
std::shared_ptr<T> ancestorOrSelfWithClass(const std::shared_ptr<UIView>& view) {
  return std::dynamic_pointer_cast<T>(ancestorOrSelfWithClass(view, isKindOf<T>()));
}

// Removes the last subview until none is left.
void removeAllSubviews(UIView& view);
// The view's layer rendered into a new image of its frame size, at the
// screen's scale when that is above 1.
UIImage::Ptr captureThumbnail(const UIView& view);

}  // namespace UIViewAddtions
