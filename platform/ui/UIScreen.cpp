/*
 * Holds the single screen object and works out the frame left below the status bar.
 */
#include "ui/UIScreen.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "ui/UIApplication.h"

UIScreen& UIScreen::mainScreen() {
  static UIScreen* screen = [] {
    static UIScreen instance;
    // Runs once, on first use, before a caller can obtain the screen.
    UIGraphicsSetMainScreenScale(instance.scale());
    return &instance;
  }();
  return *screen;
}

CGRect UIScreen::applicationFrame() const {
  CGRect r = bounds();
  if (!UIApplication::sharedApplication()->isStatusBarHidden()) {
    // With the bar shown, 480 points become y 20, height 460.
    r.origin.y += statusBarHeight();
    r.size.height -= statusBarHeight();
  }
  return r;
}

void UIScreen::setBrightness(double b) { brightness_ = std::clamp(b, 0.0, 1.0); }

void UIScreen::setScreenHeight(double height) {
  if (height == 480 || height == 568) height_ = height;
}

void UIScreen::reset() {
  height_ = 480;
  brightness_ = 0.5;
}
