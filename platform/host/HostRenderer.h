#pragma once
// Draws the screen as the phone would show it: every visible window of the
// application (in window-level order, the key window's tree included) with
// presentation values, clips, transforms, alpha, backgrounds, images and the
// views' own drawing (label and button text), over black, with a plain
// status bar when it is shown. Pixels are at the screen's scale (2).
//
// The SDL window shows these pixels; the headless driver writes them as PNG.

#include <optional>
#include <string>

#include "foundation/Result.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"

class HostRenderer {
 public:
  // In landscape, the map from the interface's points (the landscape
  // controllers' space, the status bar's strip along its top) onto the
  // portrait screen, as the turned device shows them; none in portrait.
  static std::optional<CGAffineTransform> interfaceToScreen();
  // The screen in points (320 x 480 or 568) and its scale.
  static CGSize screenSize();
  static double screenScale();

  // Renders into a context whose user space is the screen in points, y down
  // (a context made with CGContext::createForSurface at screenScale()).
  // Layout that is pending runs first.
  static void renderScreenInContext(const CGContextRef& context);
  // What the phone shows while a program starts, before it shows a window:
  // the bundle's launch image ("Default.png", "Default-568h@2x.png" on the
  // taller screen) over black, with the status bar.
  static void renderLaunchScreenInContext(const CGContextRef& context);
  // The launch image's name for the screen's height.
  static std::string launchImageName();
  // The screen as a bitmap of screenSize() * screenScale() pixels.
  static CGImageRef renderScreen();
  // Writes renderScreen() as a PNG (through a temporary file, then renamed).
  static Status renderKeyWindowToPNG(const std::string& path);
};
