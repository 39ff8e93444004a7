#pragma once
// Pictures of a screen whose multi-line text box is being typed into, day
// and night, each checked for the box's caret: its blue pixels stand at the
// insertion point, inside the box, a line high.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CaretPixels.h"
#include "ScreenshotSupport.h"
#include "host/HostRenderer.h"
#include "ui/UITextView.h"

// Where `rect` of `view` lands in the picture of the screen, in points: in
// landscape the interface is turned onto the portrait screen.
inline CGRect caretShotRect(const UIView::Ptr& view, CGRect rect) {
  const CGRect inWindow = view->convertRectToView(rect, nullptr);
  const auto turn = HostRenderer::interfaceToScreen();
  return turn ? CGRectApplyAffineTransform(inWindow, *turn) : inWindow;
}

// Shoots the key window as `name`-day.png and `name`-night.png with `box`
// first responder and checks the caret in both; then the day theme again.
inline void shootCaretDayAndNight(const std::filesystem::path& folder, const std::string& name,
                                  const UITextView::Ptr& box) {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(box);
  for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string shotName = name + (style == ThemeManager::Day ? "-day" : "-night");
    SCOPED_TRACE(shotName);
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::finishAnimations();
    ASSERT_TRUE(box->isFirstResponder());
    const auto shot = renderKeyWindowShot(folder, shotName);
    ASSERT_NE(shot, nullptr);
    const CGRect caret = caretShotRect(box, box->caretRect());
    const CGRect shown = caretShotRect(box, box->bounds());
    EXPECT_TRUE(CGRectIntersection(shown, caret) == caret) << "the caret lies inside the box";
    // A bar 2 points wide and a line high (either way round), drawn at 2x:
    // nearly all of its pixels are the caret's blue.
    const int full = static_cast<int>(caret.size.width * 2 * caret.size.height * 2);
    EXPECT_GE(CaretPixels::countIn(shot, caret, 2), full * 8 / 10);
    // Nothing else in the box is caret blue: one caret.
    EXPECT_LE(CaretPixels::countIn(shot, shown, 2) - CaretPixels::countIn(shot, CGRectInset(caret, -1, -1), 2), 4);
  }
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  UIDriver::finishAnimations();
}
