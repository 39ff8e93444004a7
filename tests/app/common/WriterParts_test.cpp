// The writing panels' shared rules: what counts as blank and as sendable in
// UTF-16 units, and what a keyboard notice tells a view riding the keyboard.

#include <gtest/gtest.h>

#include "common/WriterParts.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UITextInput.h"

namespace {

// Two table-driven tests call the static functions of WriterParts directly, with no view and no
// service. The first runs isBlank and isSendable over UTF-8 strings with the limit fixed at four;
// the second puts each userInfo into a notification and compares the move that keyboardMove reads
// from it. Every row is traced by its description, so a failure names its case.
TEST(WriterPartsTest, BlankAndSendableTextAgainstALimitOfFourUnits) {
  struct Case {
    const char* what;
    std::string text;
    bool blank;
    bool sendable;
  };
  // Four bytes and one code point, but a surrogate pair in UTF-16. Two of them just fill the limit
  // of four, where a count of bytes would give eight and a count of code points two.
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const Case cases[] = {
      {"empty", "", true, false},
      {"ASCII white space and line breaks", " \t\r\n\v\f", true, false},
      {"Unicode spaces and separators", "\u3000\u00A0\u2028\u2029\u0085\u202F", true, false},
      {"zero-width space is content", "\u200B", false, true},
      {"a stray continuation byte is content", "\x80\xA0", false, true},
      {"text in spaces counts untrimmed", " 好 ", false, true},
      {"one unit over", "  好  ", false, false},
      {"two emoji are four units", emoji + emoji, false, true},
      {"two emoji and a letter are five", emoji + emoji + "a", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriterParts::isBlank(c.text), c.blank);
    // Outer spaces count: two on each side of one character make five units, over the limit,
    // although the trimmed text would be one.
    EXPECT_EQ(WriterParts::isSendable(c.text, 4), c.sendable);
  }
}

TEST(WriterPartsTest, AKeyboardNoticeGivesItsFrameDurationAndCurve) {
  struct Case {
    const char* what;
    Json userInfo;
    std::optional<CGRect> end;
    double duration;
    // The curve number moved up 16 bits, where UIKit's animation options keep it, so 7 becomes
    // 458752. A missing or non-numeric curve gives 0.
    unsigned curveOptions;
  };
  const Json frame = {{"x", 0}, {"y", 264}, {"width", 320}, {"height", 216}};
  const Case cases[] = {
      {"everything",
       {{UIKeyboardFrameEndUserInfoKey, frame}, {UIKeyboardAnimationDurationUserInfoKey, 0.4},
        {UIKeyboardAnimationCurveUserInfoKey, 7}},
       CGRectMake(0, 264, 320, 216), 0.4, 7u << 16},
      {"nothing", Json::object(), std::nullopt, UIKeyboard::kAnimationDuration, 0},
      {"no user info", Json(), std::nullopt, UIKeyboard::kAnimationDuration, 0},
      {"values of the wrong kind",
       {{UIKeyboardFrameEndUserInfoKey, "tall"}, {UIKeyboardAnimationDurationUserInfoKey, "slow"},
        {UIKeyboardAnimationCurveUserInfoKey, "eased"}},
       std::nullopt, UIKeyboard::kAnimationDuration, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NSNotification notice;
    notice.name = UIKeyboardWillShowNotification;
    notice.userInfo = c.userInfo;
    const auto move = WriterParts::keyboardMove(notice);
    ASSERT_TRUE(move.has_value());  // the stand-in is a phone
    EXPECT_EQ(move->end, c.end);
    EXPECT_DOUBLE_EQ(move->duration, c.duration);
    EXPECT_EQ(move->curveOptions, c.curveOptions);
  }
}

}  // namespace
