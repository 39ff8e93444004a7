/*
 * Reads and writes view geometry, sums positions up the view tree, searches that tree and renders
 * a view into an image. The frame setters go through one read-change-write helper, while the
 * centre setters write the centre directly. The four screen coordinates share one walk from the
 * view to its root, with or without scroll offsets. No state is kept here, so a result holds only
 * for the frames and tree at the time of the call.
 */
#include "QuoralSDK/Additions/UIView+Addtions.h"

#include "graphics/CGContext.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UIView.h"

namespace UIViewAddtions {

namespace {
// Changes a copy of the frame and sets it back whole, so the fields that `change` leaves alone
// keep their values.
template <class F>
void changeFrame(UIView& view, F&& change) {
  CGRect f = view.frame();
  change(f);
  view.setFrame(f);
}

// Gives 0 for a view that does not scroll, so the caller can subtract it at every level without a
// test.
CGFloat contentOffsetOf(const UIView& view, bool x) {
  auto scroll = dynamic_cast<const UIScrollView*>(&view);
  if (!scroll) return 0;
  return x ? scroll->contentOffset().x : scroll->contentOffset().y;
}

// Example: a view at x 10 inside a root scroll view at x 5 with content offset 30 gives 10 + 5 =
// 15, or 15 - 30 = -15 with `lessOffsets`.
CGFloat screenSum(const UIView& view, bool x, bool lessOffsets) {
  CGFloat sum = 0;
  const UIView* v = &view;
  UIView::Ptr hold;
  while (v) {
    sum += x ? left(*v) : top(*v);
    if (lessOffsets) sum -= contentOffsetOf(*v, x);
    // `hold` owns the superview while the raw pointer `v` is used in the next round; `v` alone
    // would not keep it alive.
    hold = v->superview();
    v = hold.get();
  }
  return sum;
}
}  // namespace

CGFloat left(const UIView& view) { return view.frame().origin.x; }
void setLeft(UIView& view, CGFloat x) { changeFrame(view, [&](CGRect& f) { f.origin.x = x; }); }
CGFloat top(const UIView& view) { return view.frame().origin.y; }
void setTop(UIView& view, CGFloat y) { changeFrame(view, [&](CGRect& f) { f.origin.y = y; }); }
CGFloat right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
// Works from the present width: at width 40, a right edge of 100 gives x 60. When both change, set
// the width first, since a later width change moves the right edge again.
void setRight(UIView& view, CGFloat r) { changeFrame(view, [&](CGRect& f) { f.origin.x = r - f.size.width; }); }
CGFloat bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
void setBottom(UIView& view, CGFloat b) { changeFrame(view, [&](CGRect& f) { f.origin.y = b - f.size.height; }); }
CGFloat centerX(const UIView& view) { return view.center().x; }
void setCenterX(UIView& view, CGFloat x) { view.setCenter(CGPointMake(x, view.center().y)); }
CGFloat centerY(const UIView& view) { return view.center().y; }
void setCenterY(UIView& view, CGFloat y) { view.setCenter(CGPointMake(view.center().x, y)); }
CGFloat width(const UIView& view) { return view.frame().size.width; }
void setWidth(UIView& view, CGFloat w) { changeFrame(view, [&](CGRect& f) { f.size.width = w; }); }
CGFloat height(const UIView& view) { return view.frame().size.height; }
void setHeight(UIView& view, CGFloat h) { changeFrame(view, [&](CGRect& f) { f.size.height = h; }); }
CGPoint origin(const UIView& view) { return view.frame().origin; }
void setOrigin(UIView& view, CGPoint o) { changeFrame(view, [&](CGRect& f) { f.origin = o; }); }
CGSize size(const UIView& view) { return view.frame().size; }
void setSize(UIView& view, CGSize s) { changeFrame(view, [&](CGRect& f) { f.size = s; }); }

CGFloat ttScreenX(const UIView& view) { return screenSum(view, true, false); }
CGFloat ttScreenY(const UIView& view) { return screenSum(view, false, false); }
CGFloat screenViewX(const UIView& view) { return screenSum(view, true, true); }
CGFloat screenViewY(const UIView& view) { return screenSum(view, false, true); }
CGRect screenFrame(const UIView& view) {
  return CGRectMake(screenViewX(view), screenViewY(view), width(view), height(view));
}

CGRect frameRelativeToView(const UIView& view, const std::shared_ptr<UIView>& other) {
  auto superview = view.superview();
  if (!superview) return CGRectZero;
  return superview->convertRectToView(view.frame(), other);
}

std::shared_ptr<UIView> descendantOrSelfWithClass(const std::shared_ptr<UIView>& view,
                                                  const std::function<bool(const UIView&)>& matches) {
  if (!view) return nullptr;
  if (matches(*view)) return view;
  for (const auto& child : view->subviews()) {
    // The first hit ends the search, so a match deep inside an earlier child wins over a later
    // child that matches directly.
    if (auto found = descendantOrSelfWithClass(child, matches)) return found;
  }
  return nullptr;
}

std::shared_ptr<UIView> ancestorOrSelfWithClass(const std::shared_ptr<UIView>& view,
                                                const std::function<bool(const UIView&)>& matches) {
  for (auto v = view; v; v = v->superview()) {
    if (matches(*v)) return v;
  }
  return nullptr;
}

// Reads the subview list afresh on each pass, because every removal changes it and an iterator
// kept across removals could become invalid.
void removeAllSubviews(UIView& view) {
  while (!view.subviews().empty()) view.subviews().back()->removeFromSuperview();
}

UIImage::Ptr captureThumbnail(const UIView& view) {
  const double screenScale = UIScreen::mainScreen().scale();
  // `false` asks for a context that is not opaque, so transparent parts stay transparent. The
  // image has to be taken before the context is ended, and the end call must run on every path to
  // balance this one.
  UIGraphicsBeginImageContextWithOptions(view.frame().size, false, screenScale > 1 ? screenScale : 1);
  auto context = UIGraphicsGetCurrentContext();
  if (context) view.layer()->renderInContext(context);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

}  // namespace UIViewAddtions
