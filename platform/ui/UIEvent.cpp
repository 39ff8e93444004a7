/*
 * Filters the event's touches by view, window or recognizer; each result keeps the event's order,
 * and a null view or window gives an empty set.
 */
#include "ui/UIEvent.h"

#include <algorithm>

#include "ui/UITouch.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

UITouchSet UIEvent::touchesForView(const std::shared_ptr<UIView>& view) const {
  UITouchSet out;
  for (const auto& t : touches_) {
    if (t && view && t->view() == view) out.push_back(t);
  }
  return out;
}

UITouchSet UIEvent::touchesForWindow(const std::shared_ptr<UIWindow>& window) const {
  UITouchSet out;
  for (const auto& t : touches_) {
    if (t && window && t->window() == window) out.push_back(t);
  }
  return out;
}

UITouchSet UIEvent::touchesForGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) const {
  UITouchSet out;
  for (const auto& t : touches_) {
    if (!t) continue;
    // One local list serves both begin() and end(), so the search runs over a single range.
    const auto list = t->gestureRecognizers();
    if (std::find(list.begin(), list.end(), recognizer) != list.end()) out.push_back(t);
  }
  return out;
}
