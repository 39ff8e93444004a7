// The feedback screen as the settings row opens it in the launched program:
// a conversation in the theme's colours, day and night, with readable words
// (contrast of the drawn pixels) and the input above the keyboard.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "../ScreenshotSupport.h"
#include "SettingTestSupport.h"
#include "common/ThemeManager.h"
#include "services/Analytics.h"
#include "services/FeedbackViewController.h"
#include "ui/UITextInput.h"

namespace {

double feedbackLuminance(const RGBA8& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// Contrast of the words drawn in `view` (a label or a button): the pixel at
// its left edge is the background, the one farthest from it the text.
double feedbackTextContrast(const CGImageRef& shot, const UIView::Ptr& view) {
  const CGRect r = view->convertRectToView(view->bounds(), nullptr);
  const int x0 = static_cast<int>(r.origin.x * 2) + 1, y0 = static_cast<int>(r.origin.y * 2);
  const int x1 = std::min(shot->width(), static_cast<int>(CGRectGetMaxX(r) * 2));
  const int y1 = std::min(shot->height(), static_cast<int>(CGRectGetMaxY(r) * 2));
  const double background = feedbackLuminance(shot->pixelAt(x0, (y0 + y1) / 2));
  double text = background;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double l = feedbackLuminance(shot->pixelAt(x, y));
      if (std::abs(l - background) > std::abs(text - background)) text = l;
    }
  return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

class FeedbackScreenTest : public SettingsFlowTest {};

TEST_F(FeedbackScreenTest, AThemedConversationWithReadableWordsDayAndNight) {
  ASSERT_TRUE(openSettings());
  const auto folder = screenshotFolder(home());
  std::filesystem::create_directories(folder);
  for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string theme = style == ThemeManager::Day ? "day" : "night";
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::finishAnimations();
    tapSettingsRow(0, 1);
    UIDriver::finishAnimations();
    auto screen =
        std::dynamic_pointer_cast<FeedbackViewController>(delegate->navController()->presentedViewController());
    ASSERT_TRUE(screen) << theme;
    ASSERT_TRUE(screen->textField()->isFirstResponder()) << theme << ": the caret waits in the field";
    UIDriver::tap(screen->textField());
    ASSERT_TRUE(UIDriver::typeText("夜间看书很舒服"));
    UIDriver::tap(screen->sendButton());
    ASSERT_TRUE(clock.runUntil([&] {
      Analytics::sharedInstance().checkFeedbackReplies("");
      UIDriver::wait(0.5);
      return screen->threadTexts().size() >= (style == ThemeManager::Day ? 2u : 4u);
    })) << theme;
    ASSERT_TRUE(UIDriver::typeText("还有"));  // the caret in a field that holds text
    UIDriver::finishAnimations();

    // The field and its send button stand above the keyboard, under the bar.
    const CGRect field = screen->textField()->convertRectToView(screen->textField()->bounds(), nullptr);
    EXPECT_LE(CGRectGetMaxY(field), 480 - UIKeyboard::kPortraitHeight) << theme;
    EXPECT_GE(CGRectGetMinY(field), 20 + FeedbackViewController::kBarHeight) << theme;

    auto shot = renderKeyWindowShot(folder, "feedback-" + theme);
    ASSERT_NE(shot, nullptr);
    auto title = screen->view()->viewWithTag(FeedbackViewController::kTitleLabelTag);
    ASSERT_TRUE(title);
    EXPECT_GE(feedbackTextContrast(shot, title), 4.5) << theme << ": title";
    EXPECT_GE(feedbackTextContrast(shot, screen->closeButton()->titleLabel()), 4.5) << theme << ": close";
    EXPECT_GE(feedbackTextContrast(shot, screen->sendButton()->titleLabel()), 4.5) << theme << ": send";
    EXPECT_GE(feedbackTextContrast(shot, screen->textField()), 4.5) << theme << ": typed text";
    // Every bubble's words (own and replies).
    int bubbles = 0;
    for (const auto& face : screen->threadView()->subviews()) {
      for (const auto& sub : face->subviews()) {
        if (!std::dynamic_pointer_cast<UILabel>(sub) || !sub->window()) continue;
        const CGRect r = sub->convertRectToView(sub->bounds(), nullptr);
        if (CGRectGetMaxY(r) > CGRectGetMaxY(screen->threadView()->convertRectToView(screen->threadView()->bounds(), nullptr)) ||
            r.origin.y < 64)
          continue;  // scrolled out of sight
        ++bubbles;
        EXPECT_GE(feedbackTextContrast(shot, sub), 4.5) << theme << ": " << std::static_pointer_cast<UILabel>(sub)->text();
      }
    }
    EXPECT_GE(bubbles, 2) << theme;
    // The page itself follows the theme: no white sheet at night.
    const CGRect list = screen->threadView()->convertRectToView(screen->threadView()->bounds(), nullptr);
    const double page = feedbackLuminance(shot->pixelAt(static_cast<int>(list.origin.x * 2) + 2,
                                                        static_cast<int>(CGRectGetMaxY(list) * 2) - 4));
    if (style == ThemeManager::Night) EXPECT_LT(page, 0.1) << "night page";
    else EXPECT_GT(page, 0.6) << "day page";

    UIDriver::tap(screen->closeButton());
    UIDriver::finishAnimations();
    ASSERT_FALSE(delegate->navController()->presentedViewController()) << theme;
  }
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

// The service's reply comes while the screen is shown: it appears in the
// thread there, without leaving the screen and coming back.
TEST_F(FeedbackScreenTest, AReplyArrivingWhileTheScreenIsShownAppearsThere) {
  ASSERT_TRUE(openSettings());
  tapSettingsRow(0, 1);
  UIDriver::finishAnimations();
  auto screen = std::dynamic_pointer_cast<FeedbackViewController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(UIDriver::typeText("什么时候更新"));
  UIDriver::tap(screen->sendButton());
  // The service answers every feedback with a reply of its own; the screen
  // asks for it when its next poll is due.
  auto replyShown = [&] {
    const auto texts = screen->threadTexts();
    return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("回复：", 0) == 0; });
  };
  bool shown = false;
  for (int poll = 0; poll < 3 && !shown; ++poll) {
    UIDriver::wait(FeedbackViewController::kReplyPollSeconds);
    shown = clock.runUntil(replyShown, 3);
  }
  EXPECT_TRUE(shown) << ::testing::PrintToString(screen->threadTexts());
  EXPECT_EQ(delegate->navController()->presentedViewController(), screen);
  UIDriver::tap(screen->closeButton());
  UIDriver::finishAnimations();
}

}  // namespace
