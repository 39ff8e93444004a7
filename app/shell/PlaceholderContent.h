#pragma once
// What a screen whose content is not built yet shows: the program's themed
// background and its name in the middle, following theme changes.

#include <memory>
#include <string>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIView.h"

class PlaceholderContent {
 public:
  // Fills `view` and keeps it themed while the returned token lives.
  static ObserverToken install(const UIView::Ptr& view, const std::string& text);
};
