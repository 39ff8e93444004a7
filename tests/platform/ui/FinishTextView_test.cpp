/*
 * Drives a UITextView with simulated taps and typing and checks its text, its selection in UTF-16
 * units, its delegate calls, its scrolling and the caret it draws. The fixture puts a 300 by 100
 * view in the window and attaches a delegate that logs calls in order and can turn down editing or
 * a replacement. Typing needs a first responder, so a test taps the view or calls
 * becomeFirstResponder before it types. The caret test asks the view for no caret position; it
 * renders the layer and scans the pixels.
 */
#include <gtest/gtest.h>

#include "CaretPixels.h"
#include "InteractionTestSupport.h"
#include "foundation/NSNotificationCenter.h"

namespace {

struct RecordingTextViewDelegate : UITextViewDelegate {
  std::vector<std::string> events;
  std::vector<UITextRange16> ranges;
  bool allowBegin = true;
  std::string refuse;  // replacement text to refuse
  bool textViewShouldBeginEditing(UITextView&) override {
    events.push_back("shouldBegin");
    return allowBegin;
  }
  void textViewDidBeginEditing(UITextView&) override { events.push_back("didBegin"); }
  void textViewDidEndEditing(UITextView&) override { events.push_back("didEnd"); }
  // The range is stored before the answer is worked out, so refused changes are recorded too. The
  // refused text is matched against the whole replacement: "\n" turns away a lone return.
  bool shouldChangeTextInRange(UITextView&, UITextRange16 range, const std::string& text) override {
    ranges.push_back(range);
    return text != refuse;
  }
  void textViewDidChange(UITextView& tv) override { events.push_back("change:" + tv.text()); }
};

class TextViewTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    textView = UITextView::create(CGRectMake(10, 30, 300, 100));
    window->addSubview(textView);
    delegate = std::make_shared<RecordingTextViewDelegate>();
    textView->setDelegate(delegate);
  }
  UITextView::Ptr textView;
  // The view holds its delegate weakly, so this pointer keeps the delegate alive during a test.
  std::shared_ptr<RecordingTextViewDelegate> delegate;
};

TEST_F(TextViewTest, TapStartsEditingWithTheKeyboardAndResignEndsIt) {
  int shown = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UIKeyboardWillShowNotification,
                                                                 [&](const NSNotification&) { ++shown; });
  UIDriver::tap(textView);
  EXPECT_TRUE(textView->isFirstResponder());
  EXPECT_TRUE(textView->isEditing());
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(textView->resignFirstResponder());
  EXPECT_FALSE(UIKeyboard::shared().isVisible());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"shouldBegin", "didBegin", "didEnd"}));

  // Each refusal is tried alone: first the delegate says no, then it is willing again but the view
  // is not editable.
  delegate->allowBegin = false;
  EXPECT_FALSE(textView->becomeFirstResponder());
  textView->setEditable(false);
  delegate->allowBegin = true;
  UIDriver::tap(textView);
  EXPECT_FALSE(textView->isFirstResponder());
}

TEST_F(TextViewTest, TypingAsksInUtf16RangesAndReplacesTheSelection) {
  ASSERT_TRUE(textView->becomeFirstResponder());
  UIDriver::typeText("a😀");  // the emoji is two UTF-16 units
  UIDriver::typeText("b");
  EXPECT_EQ(textView->text(), "a😀b");
  // "a" is one unit and the emoji two, so "b" goes in at 3 and replaces nothing; the insertion
  // point then stands at 4. Counted in bytes, it would have gone in at 5.
  EXPECT_EQ(delegate->ranges.back(), (UITextRange16{3, 0}));
  EXPECT_EQ(textView->selectedRange(), (UITextRange16{4, 0}));

  // The return key is text for a text view, and the delegate may refuse it.
  delegate->refuse = "\n";
  EXPECT_TRUE(UIDriver::pressReturn());
  EXPECT_EQ(textView->text(), "a😀b");

  // Replacing a selection; a range inside the pair widens to the whole pair.
  textView->setSelectedRange({2, 1});
  // The units are a at 0, the emoji at 1 and 2, b at 3. {2, 1} covers only the second half of the
  // pair and grows to {1, 2}, since replacing half a pair would leave invalid text. The "x" typed
  // next takes both units, and the insertion point lands at 1 + 1 = 2.
  EXPECT_EQ(textView->selectedRange(), (UITextRange16{1, 2}));
  UIDriver::typeText("x");
  EXPECT_EQ(textView->text(), "axb");
  EXPECT_EQ(textView->selectedRange(), (UITextRange16{2, 0}));

  textView->setText("你😀");
  UIKeyboard::shared().pressDelete();
  EXPECT_EQ(delegate->ranges.back(), (UITextRange16{1, 2}));
  EXPECT_EQ(textView->text(), "你");
  EXPECT_EQ(delegate->events.back(), "change:你");
}

// Typed or set, a text view and a text field keep valid UTF-8 only:
// invalid sequences and NUL bytes never reach the text nor the delegate.
TEST_F(TextViewTest, FieldsKeepOnlyValidTextTypedOrSet) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a NUL, which a plain literal would lose on the way into
  // std::string. "\x80" "b" is split because b is a hex digit and would be read as part of the
  // escape.
  const struct {
    const char* name;
    std::string bytes;
    std::string kept;
  } cases[] = {
      {"valid text stays", "评论 a😀é", "评论 a😀é"},
      {"a NUL byte", "a\0b"s, "ab"},
      {"only NUL bytes", "\0\0"s, ""},
      {"a stray continuation byte", "a\x80" "b", "ab"},
      {"a lead byte cut short", "a\xE8\xAF", "a"},
      {"a four-byte sequence cut short", "x\xF0\x9F\x98y", "xy"},
      {"an overlong slash", "\xC0\xAF" "/", "/"},
      {"an encoded surrogate", "\xED\xA0\x80" "z", "z"},
      {"past U+10FFFF", "\xF4\x90\x80\x80!", "!"},
      {"bytes that are never UTF-8", "\xFE\xFF" "ok", "ok"},
  };
  auto field = UITextField::create(CGRectMake(10, 150, 200, 30));
  window->addSubview(field);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    textView->setText("");
    ASSERT_TRUE(textView->becomeFirstResponder());
    // Cleared only once the view is first responder, since getting there logs entries of its own.
    // The field below takes that state away in each pass, so they come again with every case.
    delegate->events.clear();
    UIDriver::typeText(c.bytes);
    EXPECT_EQ(textView->text(), c.kept);
    EXPECT_EQ(delegate->events.size(), c.kept.empty() ? 0u : 1u);  // nothing to add, no change
    textView->setText(c.bytes);
    EXPECT_EQ(textView->text(), c.kept);

    field->setText("");
    ASSERT_TRUE(field->becomeFirstResponder());
    UIDriver::typeText(c.bytes);
    EXPECT_EQ(field->text(), c.kept);
    field->setText(c.bytes);
    EXPECT_EQ(field->text(), c.kept);
  }
}

TEST_F(TextViewTest, ContentSizeFollowsTheTextSoItScrolls) {
  EXPECT_LE(textView->contentSize().height, 100);
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "line of comment text\n";
  textView->setText(longText);
  EXPECT_GT(textView->contentSize().height, 400);
  EXPECT_EQ(textView->contentSize().width, 300);
  textView->setContentOffset({0, 200});
  EXPECT_EQ(textView->contentOffset().y, 200);

  // Typing at the end scrolls the caret's line into view.
  textView->setContentOffset({0, 0});
  ASSERT_TRUE(textView->becomeFirstResponder());
  UIDriver::typeText("end");
  // The text is over 400 high and the view 100, so showing the last line needs an offset above
  // 300.
  EXPECT_GT(textView->contentOffset().y, 300);
}

// The caret is found in the drawn pixels alone: a blue bar one line high
// right after the text before the insertion point, on the line that holds
// it in the wrapped text; none once editing ends.
TEST_F(TextViewTest, TheCaretIsDrawnAtTheInsertionPointOfTheWrappedText) {
  textView->setBackgroundColor(UIColor::whiteColor());
  auto render = [&] {
    auto context = CGContext::createImageContext(textView->bounds().size, false, 1);
    textView->layer()->renderInContext(context);
    return context->makeImage();
  };
  auto ink = [](const RGBA8& p) { return p.r < 110 && p.g < 110 && p.b < 110 && p.a > 200; };
  struct Case {
    const char* text;
    std::optional<UITextRange16> selection;  // else the end
    int line;                                // the line the caret stands on
    bool inkAfter;                           // text follows the caret on its line
  };
  const Case cases[] = {
      {"", std::nullopt, 0, false},
      {"Hello", std::nullopt, 0, false},
      {"Hello", UITextRange16{2, 0}, 0, true},
      {"The quick brown fox jumps over the lazy dog and then runs far away", std::nullopt, 1, false},
      {"abc\n", std::nullopt, 1, false},
      {"abc\ndef", UITextRange16{3, 0}, 0, false},
      {"这是一段很长的中文评论，用来看光标是否跟着换行走到第二行的末尾", std::nullopt, 1, false},
  };
  const double lineHeight = textView->font()->lineHeight();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    textView->resignFirstResponder();
    textView->setText(c.text);
    UIDriver::tap(textView);
    ASSERT_TRUE(textView->isFirstResponder());
    if (c.selection) textView->setSelectedRange(*c.selection);
    const auto image = render();
    // The limits start inside out so that the first blue pixel replaces all four. If none is
    // found, maxX stays -1 and the assertion below stops the test before the limits are used.
    int minX = image->width(), maxX = -1, minY = image->height(), maxY = -1;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x)
        if (CaretPixels::isCaretBlue(image->pixelAt(x, y))) {
          minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    ASSERT_GE(maxX, 0) << "no caret drawn";
    EXPECT_LE(maxX - minX + 1, 3) << "one thin bar";
    EXPECT_GE(maxY - minY + 1, lineHeight - 2) << "a line high";
    EXPECT_EQ(static_cast<int>((minY - UITextView::kTextInset + lineHeight / 2) / lineHeight), c.line);
    // The text before the point ends just left of the caret; after it, on
    // the same line, only what follows the point.
    int inkBefore = 0, inkAfter = 0;
    for (int y = minY; y <= maxY; ++y) {
      for (int x = std::max(0, minX - 14); x < minX; ++x) inkBefore += ink(image->pixelAt(x, y));
      for (int x = maxX + 2; x < image->width(); ++x) inkAfter += ink(image->pixelAt(x, y));
    }
    if (std::string(c.text).empty() || std::string(c.text).back() == '\n') {
      EXPECT_NEAR(minX, UITextView::kTextInset, 1) << "the start of an empty line";
    } else {
      EXPECT_GT(inkBefore, 0);
    }
    EXPECT_EQ(inkAfter > 0, c.inkAfter);
  }
  textView->resignFirstResponder();
  const auto done = render();
  EXPECT_EQ(CaretPixels::countIn(done, textView->bounds()), 0) << "no caret once editing ends";
}

TEST_F(TextViewTest, DelegateIsHeldWeakly) {
  std::weak_ptr<RecordingTextViewDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired());
  // With the delegate gone nobody is asked, and both editing and typing go ahead.
  ASSERT_TRUE(textView->becomeFirstResponder());
  UIDriver::typeText("still works");
  EXPECT_EQ(textView->text(), "still works");
}

}  // namespace
