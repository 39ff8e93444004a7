#pragma once
// The busy overlay: one process-wide progress overlay at a time, shown on a
// view (the main window when none is given) and removed when hidden.

#include <memory>
#include <string>

#include "ProgressHUD.h"

class BusyHUD {
 public:
  // Removes an overlay already shown, then shows a new one (with the title as
  // its label when not empty) on `view`, else on the main window.
  static ProgressHUD::Ptr show(const UIView::Ptr& view = nullptr, const std::string& title = "");
  // Hides the overlay, animated, when there is one.
  static void stop();
  // Like show on the main window, with `indicator` as the custom view when
  // given, hidden animated after `seconds`.
  static ProgressHUD::Ptr showAutoHide(const std::string& title, const UIView::Ptr& indicator, double seconds);
  // An overlay exists and is still in its superview.
  static bool isShown();
  static ProgressHUD::Ptr current();
  // The key window, else the first window (nullptr without windows).
  static UIView::Ptr mainWindow();
};
