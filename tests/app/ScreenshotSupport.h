#pragma once
// Headless screenshots of the key window. The PNGs go to $KL_SCREENS_DIR
// when set (to look at them), else into the test's home.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/HostRenderer.h"
#include "UIDriver.h"
#include "common/ThemeManager.h"
#include "graphics/UIImage.h"
#include "ui/UIButton.h"

inline std::filesystem::path screenshotFolder(const std::filesystem::path& home) {
  const char* env = std::getenv("KL_SCREENS_DIR");
  return env && *env ? std::filesystem::path(env) : home / "screens";
}

// Renders the key window to `folder`/`name`.png and reads the picture back;
// null when either fails (a failed render also fails the test).
inline CGImageRef renderKeyWindowShot(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path path = folder / (name + ".png");
  auto status = HostRenderer::renderKeyWindowToPNG(path.string());
  EXPECT_TRUE(status.ok()) << name << ": " << (status.ok() ? "" : status.error().message);
  auto image = UIImage::imageWithContentsOfFile(path.string());
  return image ? image->CGImage() : nullptr;
}

// Shoots the key window as `name`-day.png and `name`-night.png, then goes
// back to the day theme.
inline void shootDayAndNight(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::finishAnimations();
    renderKeyWindowShot(folder, name + (style == ThemeManager::Day ? "-day" : "-night"));
  }
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

// The left end of a navigation-bar button's picture on the screen, in
// points (its layer's translation included): where its arrow's tip stands.
inline double backArrowTipX(const std::shared_ptr<UIButton>& button) {
  if (!button || !button->imageView()) return -1000;
  const CGRect image = button->imageView()->frame();
  const CGPoint tip = button->convertPointToView(CGPointMake(image.origin.x, CGRectGetMidY(image)), nullptr);
  return tip.x + button->layer()->affineTransform().tx;
}
