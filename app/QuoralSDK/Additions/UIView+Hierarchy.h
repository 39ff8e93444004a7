#pragma once
// Stacking-order helpers for a view among its siblings.

#include <cstddef>
#include <memory>

class UIView;

namespace UIViewHierarchy {

// Index among the superview's subviews; -1 without a superview.
long getSubviewIndex(const UIView& view);
void bringToFront(UIView& view);
void sentToBack(UIView& view);
// Exchanges the view with its neighbour above (below); nothing at the end.
void bringOneLevelUp(UIView& view);
void sendOneLevelDown(UIView& view);
bool isInFront(const UIView& view);
bool isAtBack(const UIView& view);
// Exchanges the positions of two sibling views; nothing for non-siblings.
void swapDepthsWithView(UIView& view, UIView& other);

}  // namespace UIViewHierarchy
