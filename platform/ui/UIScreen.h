#pragma once
// UIScreen: the phone's screen. 320 x 480 points (568 high when chosen),
// scale 2, a 20-point status bar at the top.

#include <memory>

#include "graphics/Geometry.h"

class UIScreen {
 public:
  static UIScreen& mainScreen();

  CGRect bounds() const { return CGRectMake(0, 0, 320, height_); }
  // The bounds less the status bar when it is shown (portrait).
  CGRect applicationFrame() const;
  double scale() const { return 2.0; }
  double brightness() const { return brightness_; }
  // Clamped to 0..1.
  void setBrightness(double b);

  // Chooses the screen height (480 or 568); other values are ignored.
  void setScreenHeight(double height);
  double statusBarHeight() const { return 20.0; }

  // Back to 320 x 480, full brightness.
  void reset();

 private:
  UIScreen() = default;
  double height_ = 480;
  double brightness_ = 0.5;
};
