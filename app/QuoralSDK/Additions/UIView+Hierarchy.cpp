/*
 * Finds and changes a view's place among its siblings, whose list runs from the back at index 0 to
 * the front at the end. Changes go through the superview, and a view without one is left alone.
 * The one-step moves and the swap get their indexes from the same linear search.
 */
#include "QuoralSDK/Additions/UIView+Hierarchy.h"

#include "ui/UIView.h"

namespace UIViewHierarchy {

long getSubviewIndex(const UIView& view) {
  auto superview = view.superview();
  if (!superview) return -1;
  const auto& siblings = superview->subviews();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == &view) return static_cast<long>(i);
  return -1;
}

void bringToFront(UIView& view) {
  if (auto superview = view.superview()) superview->bringSubviewToFront(view.sharedView());
}

void sentToBack(UIView& view) {
  if (auto superview = view.superview()) superview->sendSubviewToBack(view.sharedView());
}

void bringOneLevelUp(UIView& view) {
  auto superview = view.superview();
  const long index = getSubviewIndex(view);
  // The front view has no neighbour above it: among 3 siblings, index 2 stops here because 2 + 1
  // reaches 3.
  if (!superview || index < 0 || index + 1 >= static_cast<long>(superview->subviews().size())) return;
  superview->exchangeSubviewAtIndex(static_cast<std::size_t>(index), static_cast<std::size_t>(index + 1));
}

void sendOneLevelDown(UIView& view) {
  auto superview = view.superview();
  const long index = getSubviewIndex(view);
  // Covers both -1, for a view that was not found, and 0, the view already at the back.
  if (!superview || index <= 0) return;
  superview->exchangeSubviewAtIndex(static_cast<std::size_t>(index), static_cast<std::size_t>(index - 1));
}

bool isInFront(const UIView& view) {
  auto superview = view.superview();
  return superview && !superview->subviews().empty() && superview->subviews().back().get() == &view;
}

bool isAtBack(const UIView& view) {
  auto superview = view.superview();
  return superview && !superview->subviews().empty() && superview->subviews().front().get() == &view;
}

void swapDepthsWithView(UIView& view, UIView& other) {
  auto superview = view.superview();
  // Both views must share a superview, so that the two indexes refer to the same list.
  if (!superview || superview != other.superview() || &view == &other) return;
  superview->exchangeSubviewAtIndex(static_cast<std::size_t>(getSubviewIndex(view)),
                                    static_cast<std::size_t>(getSubviewIndex(other)));
}

}  // namespace UIViewHierarchy
