/*
 * Asks the owning bar, if still alive, to lay out again.
 */
#include "ui/UITabBarItem.h"

#include "ui/UIView.h"

void UITabBarItem::changed() {
  if (auto bar = bar_.lock()) bar->setNeedsLayout();
}
