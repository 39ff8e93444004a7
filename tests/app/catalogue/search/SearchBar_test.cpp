// The plaza's search bar driven as a user drives it: typing, the search
// key and the cancel button, with the keyword check, the one pointing tip,
// the cancel button's slides and what the delegate and the analytics log
// hear.

#include <gtest/gtest.h>

#include <fstream>

#include "../../AppUiReset.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "catalogue/search/PlazaCustomSearchBar.h"
#include "foundation/NSBundle.h"
#include "services/Analytics.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "widgets/PopTipView.h"

namespace {

// Drives a real search bar in a real window by simulated taps, typing and the return key. The
// recording delegate writes each callback into one list of strings, so a test can compare content
// and order together, and it puts the keyboard away on a search as the plaza would. Positions are
// read after UIDriver::finishAnimations(), because the cancel button and the field change their
// frames by animation. Several tests carry the bar's state from one step to the next, so their
// steps cannot be reordered.
class RecordingBarDelegate : public PlazaSearchBarDelegate {
 public:
  void notifySearchWithKeyword(const std::string& keyword, UITextField& field) override {
    // Keeps the keyword and the field's text at the moment of the call. The field is expected to
    // be empty after a search, so the second part shows that the delegate hears of it before the
    // clearing.
    calls.push_back("search:" + keyword + "|" + field.text());
    // The plaza puts the keyboard away once a search starts.
    if (resignOnSearch) field.resignFirstResponder();
  }
  void setNavBarIsHidden(bool hidden) override { calls.push_back(hidden ? "navHidden" : "navShown"); }
  void addBlackBgView() override { calls.push_back("addBlack"); }
  void removeBlackBgView() override { calls.push_back("removeBlack"); }
  std::vector<std::string> calls;
  bool resignOnSearch = true;
};

using Calls = std::vector<std::string>;

class SearchBarTest : public KLTest {
 protected:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 44;

  void SetUp() override {
    KLTest::SetUp();
    resetAppUiState();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    // The bar lies 20 points down in the window, but the frames read below belong to its subviews
    // and are in the bar's own coordinates, so the 20 does not appear in them.
    bar = PlazaCustomSearchBar::initWithFrame(CGRectMake(0, 20, kWidth, kHeight));
    window->addSubview(bar);
    delegate = std::make_shared<RecordingBarDelegate>();
    bar->setDelegate(delegate);
  }
  void TearDown() override {
    // Running animations are ended while the bar and its window still exist, and the shared UI
    // state is reset after both are released.
    UIDriver::finishAnimations();
    bar.reset();
    window.reset();
    resetAppUiState();
    KLTest::TearDown();
  }
  // Taps the field, types and presses the search key; true when the field
  // accepted the return.
  void search(const std::string& text) {
    // A refused keyword leaves the field focused, so it is tapped only when it has lost the focus.
    if (!bar->textField()->isFirstResponder()) UIDriver::tap(bar->textField());
    UIDriver::typeText(text);
    UIDriver::pressReturn();
    UIDriver::finishAnimations();
  }
  // Tips are looked for among the window's direct subviews, not inside the bar. One that is still
  // in the window but no longer presented does not count.
  std::vector<PopTipView::Ptr> tips() const {
    std::vector<PopTipView::Ptr> found;
    for (const auto& view : window->subviews())
      if (auto tip = std::dynamic_pointer_cast<PopTipView>(view); tip && tip->isPresented()) found.push_back(tip);
    return found;
  }
  double buttonX() const { return bar->searchButton()->frame().origin.x; }
  double fieldWidth() const { return bar->textField()->frame().size.width; }
  // Returns the labels of the search events in the order they were logged. Parsing runs without
  // exceptions, so a line that is not JSON becomes a discarded value, fails is_object() and is
  // passed over.
  std::vector<std::string> searchEvents() const {
    std::vector<std::string> labels;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("type", "") == "event" && entry.value("id", "") == PlazaSearchEvent)
        labels.push_back(entry.value("label", ""));
    }
    return labels;
  }

  UIWindow::Ptr window;
  PlazaCustomSearchBar::Ptr bar;
  std::shared_ptr<RecordingBarDelegate> delegate;
};

// The cancel button starts at x = 328, 8 points past the bar's right edge, and at y = (44 - 35) /
// 2 = 4.5. The field is 6 points in from each side of its background: 10 + 6 = 16 and 300 - 12 =
// 288.
TEST_F(SearchBarTest, BuildsTheFieldInsideItsBackgroundWithTheCancelButtonOutOfSight) {
  EXPECT_EQ(bar->inputViewBg()->frame(), CGRectMake(10, 8, 300, 28));
  EXPECT_EQ(bar->textField()->frame(), CGRectMake(16, 13, 288, 22));
  EXPECT_EQ(bar->searchButton()->frame(), CGRectMake(kWidth + 8, (kHeight - 35) / 2, 50, 35));
  EXPECT_EQ(bar->textField()->placeholder(), "输入关键字搜索");
  EXPECT_EQ(bar->textField()->returnKeyType(), UIReturnKeySearch);
  EXPECT_EQ(bar->searchButton()->titleForState(UIControlStateNormal).value_or(""), "取消");
}

TEST_F(SearchBarTest, RefusedKeywordsKeepTheKeyboardAndAcceptedOnesReachTheDelegateAsTyped) {
  struct Case {
    std::string typed;
    std::string refusal;  // "" when accepted
  };
  // Blanks alone are refused, with the tab and the wide space U+3000 counted as blanks. One or two
  // dots are refused as well, even with blanks around them, while three dots pass. An accepted
  // keyword keeps its outer blanks.
  const Case cases[] = {
      {"   ", "keyWordNotNull"}, {"\t \u3000", "keyWordNotNull"}, {" . ", "keyWordNotDot"}, {"..", "keyWordNotDot"},
      {"...", ""},              {" 星河 旅人 ", ""},               {"a/b?c#d%e", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (!bar->textField()->isFirstResponder()) UIDriver::tap(bar->textField());
    UIDriver::finishAnimations();
    // The field is focused before this, so the call that hides the navigation bar is dropped here
    // and the list holds what the search itself causes.
    delegate->calls.clear();
    search(c.typed);
    EXPECT_EQ(bar->textField()->text(), "");
    if (c.refusal.empty()) {
      EXPECT_EQ(delegate->calls, Calls({"search:" + c.typed + "|" + c.typed}));
      // The search is still open with its keyboard away; the cancel tap below ends it.
      EXPECT_TRUE(bar->isOnlyHiddenKeyBoard());
      EXPECT_LE(tips().size(), 1u);  // an earlier refusal's tip may still show
      // Back to a fresh bar for the next case.
      UIDriver::tap(bar->searchButton());
      UIDriver::finishAnimations();
    } else {
      EXPECT_TRUE(delegate->calls.empty());
      // The keyboard stays, so another keyword can be typed at once.
      EXPECT_TRUE(bar->textField()->isFirstResponder());
      const auto shown = tips();
      // The refused cases follow each other without waiting for the tip to time out, so a count of
      // one also shows that the older tip was taken away.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0]->message(), NSLocalizedString(c.refusal));
      EXPECT_FALSE(bar->isOnlyHiddenKeyBoard());
    }
  }
}

TEST_F(SearchBarTest, ARefusalReplacesTheTipOfAnEarlierOneAndTheTipGoesAfterTwoSeconds) {
  search("  ");
  search(".");
  auto shown = tips();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->message(), NSLocalizedString("keyWordNotDot"));
  EXPECT_TRUE(bar->textField()->isFirstResponder());
  // Waits just past the tip's time and then lets its closing animation end, before looking for it
  // again.
  UIDriver::wait(PlazaCustomSearchBar::kTipSeconds + 0.1);
  UIDriver::finishAnimations();
  EXPECT_TRUE(tips().empty());
}

// Three rounds on one bar: editing and cancelling, searching with a return to the field before the
// cancel, and editing once more. Each round starts from what the last one left.
TEST_F(SearchBarTest, TheCancelButtonSlidesWithEditingAndTellsTheDelegate) {
  const double outX = buttonX();
  const double fullWidth = fieldWidth();
  // The button's width of 50 and a gap of 5. The button moves 10 further, from 328 to 328 - 55 -
  // 10 = 263, so it ends at 313 inside the bar's 320; the field shrinks from 288 to 233.
  const double shift = 50 + 5;

  // Editing and cancelling without a search.
  UIDriver::tap(bar->textField());
  UIDriver::finishAnimations();
  EXPECT_EQ(buttonX(), outX - shift - 10);
  EXPECT_EQ(fieldWidth(), fullWidth - shift);
  // Once in place the button has y = 13 - 5 = 8 and height 22 + 6 = 28, the same as the field's
  // background.
  EXPECT_EQ(bar->searchButton()->frame().origin.y, bar->textField()->frame().origin.y - 5);
  EXPECT_EQ(bar->searchButton()->frame().size.height, bar->textField()->frame().size.height + 6);
  EXPECT_EQ(delegate->calls, Calls({"navHidden"}));
  UIDriver::typeText("abc");
  UIDriver::tap(bar->searchButton());
  UIDriver::finishAnimations();
  EXPECT_FALSE(bar->textField()->isFirstResponder());
  EXPECT_EQ(bar->textField()->text(), "");
  EXPECT_EQ(buttonX(), outX);
  EXPECT_EQ(fieldWidth(), fullWidth);
  EXPECT_EQ(delegate->calls, Calls({"navHidden", "navShown"}));

  // A submitted search keeps the button while the keyboard is away; editing
  // again lays the overlay; cancelling slides the button out.
  delegate->calls.clear();
  search("星河");
  // The delegate resigned the field during its callback. That alone does not end the search: the
  // button stays in and the navigation bar is not shown again.
  EXPECT_FALSE(bar->textField()->isFirstResponder());
  EXPECT_EQ(buttonX(), outX - shift - 10);
  EXPECT_EQ(delegate->calls, Calls({"navHidden", "search:星河|星河"}));
  UIDriver::tap(bar->textField());
  UIDriver::finishAnimations();
  EXPECT_EQ(buttonX(), outX - shift - 10);
  EXPECT_FALSE(bar->isOnlyHiddenKeyBoard());
  // Only the last call is compared here.
  EXPECT_EQ(delegate->calls.back(), "addBlack");
  // Unlike the cancel button, this puts the keyboard away and leaves the search open, so the
  // button does not move.
  bar->hiddenKeyBoard();  // the plaza's overlay was tapped
  UIDriver::finishAnimations();
  EXPECT_TRUE(bar->isOnlyHiddenKeyBoard());
  EXPECT_FALSE(bar->textField()->isFirstResponder());
  EXPECT_EQ(buttonX(), outX - shift - 10);
  delegate->calls.clear();
  // Cancelling has to work without the focus too: the button slides out, the flag is cleared and
  // the delegate hears one call.
  UIDriver::tap(bar->searchButton());
  UIDriver::finishAnimations();
  EXPECT_EQ(buttonX(), outX);
  EXPECT_EQ(fieldWidth(), fullWidth);
  EXPECT_FALSE(bar->isOnlyHiddenKeyBoard());
  EXPECT_EQ(delegate->calls, Calls({"navShown"}));

  // Editing after that slides it in once more, from the same place.
  UIDriver::tap(bar->textField());
  UIDriver::finishAnimations();
  // The same 263 as the first time. A shift added to an old position would give 198.
  EXPECT_EQ(buttonX(), outX - shift - 10);
  EXPECT_EQ(fieldWidth(), fullWidth - shift);

  // The field gains the focus four times and one keyword is submitted, yet the log holds just
  // these two events, in this order.
  EXPECT_EQ(searchEvents(), std::vector<std::string>({PlazaSearchEventButtonLabel, PlazaSearchEventInputLabel}));
}

TEST_F(SearchBarTest, WithoutADelegateTheCancelButtonNeverLeavesItsTrack) {
  bar->setDelegate({});
  const double outX = buttonX();
  search("星河");  // accepted, nobody told: the keyboard stays
  bar->hiddenKeyBoard();
  UIDriver::tap(bar->searchButton());  // nobody to tell: the field just resigns
  UIDriver::finishAnimations();
  // Two rounds, because a shift left over from the first would show in the second. Both must put
  // the button at 328 - 65 = 263.
  for (int i = 0; i < 2; ++i) {
    UIDriver::tap(bar->textField());
    UIDriver::finishAnimations();
    EXPECT_EQ(buttonX(), outX - 65);
    UIDriver::tap(bar->searchButton());
    UIDriver::finishAnimations();
  }
  EXPECT_EQ(buttonX(), outX);
}

}  // namespace
