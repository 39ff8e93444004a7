/*
 * Converts a touch's stored window points into a view's coordinates and keeps the current and
 * previous location in step. The lists of recognizers and scroll views are held weakly, so reading
 * them returns those still alive, in their stored order.
 */
#include "ui/UITouch.h"

#include "ui/UIView.h"
#include "ui/UIWindow.h"

CGPoint UITouch::convert(CGPoint windowPoint, const std::shared_ptr<UIView>& view) const {
  if (!view) return windowPoint;
  auto window = window_.lock();
  // The window's own coordinates are the stored ones, so no conversion is needed.
  if (window && view.get() == window.get()) return windowPoint;
  return view->convertPointFromView(windowPoint, window);
}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const { return convert(location_, view); }

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const { return convert(previous_, view); }

void UITouch::moveTo(CGPoint windowLocation) {
  // Saved before location_ is overwritten; otherwise both would hold the new point.
  previous_ = location_;
  location_ = windowLocation;
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
  std::vector<std::shared_ptr<UIGestureRecognizer>> out;
  for (const auto& weak : recognizers_) {
    if (auto r = weak.lock()) out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::shared_ptr<UIView>> UITouch::trackingScrollViews() const {
  std::vector<std::shared_ptr<UIView>> out;
  for (const auto& weak : scrollViews_) {
    if (auto v = weak.lock()) out.push_back(std::move(v));
  }
  return out;
}
