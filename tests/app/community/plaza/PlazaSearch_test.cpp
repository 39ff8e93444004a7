// The plaza's search mode through its search bar: entering it cancels the
// item request and the tab re-tap then asks nothing, leaving cancels the
// hot-word request, a typed keyword is trimmed, opens the result page and
// joins the history, and clearing an empty history does nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../../ScreenshotSupport.h"
#include "../../shell/ShellTestSupport.h"
#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/PlazaCustomView.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchManager.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "foundation/NSURL.h"
#include "ui/UIImageView.h"
#include "foundation/TextEncoding.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "widgets/PopTipView.h"

namespace {

// Relative luminance of a drawn pixel (sRGB, as contrast ratios count it).
double plazaLuminance(RGBA8 p) {
  // Undoes the sRGB curve for one channel: 10/255 is about 0.0392 and still takes the linear
  // branch, 11/255 takes the power branch, and 255 gives 1.
  auto channel = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The three weights add up to 1, so black gives 0 and white gives 1.
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

// The contrast of the text drawn in `rect` (window points) of a shot of the
// window: the commonest colour there is the background, the pixel farthest
// from it in luminance the text.
double plazaTextContrast(const CGImageRef& shot, CGRect rect) {
  // Shot pixels per window point: a 640 pixel wide shot of a 320 point screen gives 2, and the
  // rectangle is multiplied by that.
  const double scale = static_cast<double>(shot->width()) / UIScreen::mainScreen().bounds().size.width;
  std::map<uint32_t, int> counts;
  std::vector<RGBA8> pixels;
  for (int y = static_cast<int>(rect.origin.y * scale); y < static_cast<int>(CGRectGetMaxY(rect) * scale); ++y)
    for (int x = static_cast<int>(rect.origin.x * scale); x < static_cast<int>(CGRectGetMaxX(rect) * scale); ++x) {
      const RGBA8 p = shot->pixelAt(x, y);
      pixels.push_back(p);
      // Packs red, green and blue into one integer as the map key; alpha is left out of the count.
      ++counts[(uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b];
    }
  // An empty rectangle gives 0, which is below any real ratio, so a missing text fails the
  // contrast check instead of slipping through.
  if (pixels.empty()) return 0;
  const auto commonest = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  // Takes the packed key apart again; each cast to uint8_t keeps just the low byte.
  const RGBA8 background{uint8_t(commonest->first >> 16), uint8_t(commonest->first >> 8), uint8_t(commonest->first), 255};
  const double lb = plazaLuminance(background);
  // 1 is the lowest ratio there is, the one of two equal colours, so a rectangle of one flat
  // colour returns 1.
  double best = 1;
  for (const auto& p : pixels) {
    const double lp = plazaLuminance(p);
    // The lighter value goes on top, so light text on dark counts the same as dark on light. Black
    // on white gives (1 + 0.05) / (0 + 0.05) = 21.
    best = std::max(best, (std::max(lp, lb) + 0.05) / (std::min(lp, lb) + 0.05));
  }
  return best;
}

// Resets the shared search manager before and after each test, so that one test's searches do not
// reach the next. The helpers look at a search from both ends: the screen that was presented, and
// the requests that the demo service recorded.
class PlazaSearchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SearchManager::resetSharedManager();
  }
  void TearDown() override {
    SearchManager::resetSharedManager();
    ShellTest::TearDown();
  }
  // Returns once the grid exists and its first item request is over, so a test starts with no item
  // request running. A failed ASSERT in here ends only this helper, not the test that called it.
  void openPlaza() {
    launch();
    root()->bottomNavBarVC()->setSelectedIndex(MainViewController::Plaza);
    UIDriver::finishAnimations();
    ASSERT_TRUE(clock.runUntil([&] { return plaza()->plazaTableView() && !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
  }
  PlazaViewController::Ptr plaza() const { return root()->channelScreen<PlazaViewController>(MainViewController::Plaza); }
  // Counts what reached the service, not what the screen meant to send. A failed reply counts as
  // 0.
  std::size_t plazaRequestCount() const {
    auto reply = service->get(DemoRole::Api, "/test/plaza_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false).size() : 0;
  }
  // Keeps the manager's order, which is newest first. No result at all reads as an empty history,
  // and an entry without text as an empty word.
  std::vector<std::string> history() const {
    std::vector<std::string> words;
    if (auto entries = SearchManager::sharedManager()->queryAllSearchHistoryKeys())
      for (const auto& entry : *entries) words.push_back(entry.text().value_or(""));
    return words;
  }
  // Null when nothing is presented or when the presented screen is of another kind, so callers can
  // assert on the result directly.
  PlazaSearchResultController::Ptr presentedResults() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
    return nav ? std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front()) : nullptr;
  }
  // The keywords of the catalogue searches the service was asked for
  // (escaped twice in the path).
  std::vector<std::string> searchKeywordsAsked() const {
    std::vector<std::string> words;
    auto reply = service->get(DemoRole::Api, "/test/catalogue_requests");
    if (!reply.ok()) return words;
    for (const auto& entry : Json::parse(reply.value().body, nullptr, false)) {
      const std::string target = entry.value("target", "");
      // rfind from position 0 is a "starts with" test, so other catalogue requests are skipped.
      if (target.rfind("/qz/s_c/", 0) != 0) continue;
      // The prefix is 8 characters long, so "/qz/s_c/abc/1" gives "abc". Without a further slash
      // the count is huge and substr stops at the end of the string.
      const std::string segment = target.substr(8, target.find('/', 8) - 8);
      words.push_back(NSURL::percentUnescape(NSURL::percentUnescape(segment)));
    }
    return words;
  }
  // The covers of the result rows on screen have loaded (no load is left
  // running into the next test).
  bool coversShown(const PlazaSearchResultController::Ptr& results) {
    return clock.runUntil([&] {
      for (const auto& cell : results->tableView()->visibleCells()) {
        auto cover = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(PlazaSearchResultController::kCoverTag));
        // A row counts as loaded once its image differs from the theme's placeholder; a row
        // without a cover view keeps the wait going until it times out.
        if (!cover || cover->image() == ThemeManager::sharedInstance().imageNamed("end_bookBg")) return false;
      }
      return true;
    }, 10);
  }
  // Goes in through a tap on the field, as a user would, so the field also gets the focus that
  // typeText needs.
  void enterSearch() {
    UIDriver::tap(plaza()->searchBar()->textField());
    UIDriver::finishAnimations();
  }
};

TEST_F(PlazaSearchTest, EnteringCancelsTheItemRequestAndTheTabReTapThenAsksNothing) {
  openPlaza();
  const auto before = plazaRequestCount();
  plaza()->performRefreshContent();  // in flight when the search starts
  ASSERT_TRUE(plaza()->plazaIsRequesting());
  // Switches the mode directly, without a tap, while the refresh is still running, so there is a
  // request to cancel.
  plaza()->setNavBarIsHidden(true);
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::SearchMode);
  EXPECT_FALSE(plaza()->plazaIsRequesting());
  EXPECT_FALSE(plaza()->req());
  EXPECT_EQ(plaza()->searchTableView()->superview(), plaza()->view());
  EXPECT_FALSE(plaza()->plazaTableView()->superview());
  EXPECT_TRUE(plaza()->navigationController()->isNavigationBarHidden());
  EXPECT_EQ(plaza()->blackBgView()->superview(), plaza()->view());
  EXPECT_EQ(plaza()->plazaHeader()->state(), RefreshTableHeaderView::Normal);

  plaza()->performRefreshContent();
  // The condition is never true, so this simply lets 0.3 s pass in which a wrongly sent request
  // could arrive.
  clock.runUntil([] { return false; }, 0.3);
  EXPECT_LE(plazaRequestCount(), before + 1);  // only the cancelled one may have arrived
  // Read after the wait, so that the check at the end can ask for exactly one more request.
  const auto afterReTap = plazaRequestCount();
  // The list from the opening load is still held: cancelling the refresh must not empty it.
  EXPECT_EQ(PlazaInteractiveManager::sharedManager().interactiveItemArray().size(), 17u);

  // Leaving cancels the hot-word request and brings the grid back.
  SearchManager::sharedManager()->preRequestHotKeys();
  // The hot-word request started just above gives this switch something to cancel.
  plaza()->setNavBarIsHidden(false);
  UIDriver::finishAnimations();
  EXPECT_FALSE(plaza()->searchIsRequesting());
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::PlazaMode);
  EXPECT_EQ(plaza()->plazaTableView()->superview(), plaza()->view());
  EXPECT_FALSE(plaza()->searchTableView()->superview());
  EXPECT_FALSE(plaza()->blackBgView()->superview());
  EXPECT_FALSE(plaza()->navigationController()->isNavigationBarHidden());
  // The same call that asked nothing in search mode must now send exactly one request.
  plaza()->performRefreshContent();
  ASSERT_TRUE(clock.runUntil([&] { return plazaRequestCount() == afterReTap + 1; }, 10));
}

TEST_F(PlazaSearchTest, ATypedKeywordIsTrimmedOpensTheResultsAndJoinsTheHistory) {
  openPlaza();
  enterSearch();
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::SearchMode);
  // Clearing an empty history does nothing.
  ASSERT_TRUE(history().empty());
  // Posts the notification itself instead of pressing the panel's button.
  NSNotificationCenter::defaultCenter().postNotificationName(PlazaCustomViewClearAll);
  EXPECT_TRUE(history().empty());

  // Spaces on both sides and a line break at the end: the result page and the history must both
  // get the bare word.
  ASSERT_TRUE(UIDriver::typeText("  远航 \n"));
  ASSERT_TRUE(UIDriver::pressReturn());
  UIDriver::finishAnimations();
  auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto results = std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->searchResultStr(), "远航");
  EXPECT_EQ(history(), (std::vector<std::string>{"远航"}));
  EXPECT_EQ(plaza()->searchTableView()->numberOfRowsInSection(0), 1);

  // A word of the history panel searches again and stays the newest entry.
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  // A newer word puts "远航" in second place. Searching it again must move it to the front without a
  // duplicate, so the history ends as "远航", "星河".
  SearchManager::sharedManager()->pushHistoryKey("星河");
  // Calls the handler of the hot-word answer by hand instead of waiting for the service.
  plaza()->onSearchHotKeyResponse();
  auto cell = plaza()->searchTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  auto panel = std::dynamic_pointer_cast<HotWordsView>(cell->contentView()->viewWithTag(PlazaViewController::kHotWordsTag));
  ASSERT_TRUE(panel && panel->historyCloud());
  // Stays null if no button carries the word, and the ASSERT after the loop then stops the test.
  UIButton::Ptr word;
  for (const auto& button : panel->historyCloud()->buttonArray())
    if (button->currentTitle() == "远航") word = button;
  ASSERT_TRUE(word);
  panel->historyCloud()->buttonEvent(word);
  UIDriver::finishAnimations();
  nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  results = std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->searchResultStr(), "远航");
  EXPECT_EQ(history(), (std::vector<std::string>{"远航", "星河"}));

  // With history, clearing all empties it.
  NSNotificationCenter::defaultCenter().postNotificationName(PlazaCustomViewClearAll);
  EXPECT_TRUE(history().empty());
}

TEST_F(PlazaSearchTest, TheFieldTakesTypingAgainAfterComingBackFromTheResults) {
  openPlaza();
  enterSearch();
  // Kept across the whole trip to the results and back, so the second half types into the very
  // same field.
  auto field = plaza()->searchBar()->textField();
  ASSERT_TRUE(UIDriver::typeText("林晓"));
  ASSERT_TRUE(UIDriver::pressReturn());
  UIDriver::finishAnimations();
  auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto results = std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front());
  ASSERT_TRUE(results);
  // The search and its covers have to finish before the results are closed, so that nothing is
  // still loading behind the plaza.
  ASSERT_TRUE(clock.runUntil([&] { return !results->isRequesting(); }, 10));
  ASSERT_TRUE(coversShown(results));
  UIDriver::finishAnimations();
  UIDriver::tap(results->backBtn());
  UIDriver::finishAnimations();
  ASSERT_EQ(delegate->navController()->presentedViewController(), nullptr);
  // Coming back from the results leaves the search bar in its search state.
  EXPECT_TRUE(plaza()->searchBar()->isSearchButtonShown());

  UIDriver::tap(field);
  UIDriver::finishAnimations();
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
  ASSERT_TRUE(UIDriver::typeText("星河"));
  // The earlier keyword must be gone when typing starts again: the text is "星河", not "林晓星河".
  EXPECT_EQ(field->text(), "星河");
}

TEST_F(PlazaSearchTest, TypedKeywordsAreTrimmedOfUnicodeSpaceAndCappedOnTheWire) {
  openPlaza();
  enterSearch();
  auto field = plaza()->searchBar()->textField();
  std::string tooLong;
  // This character takes one UTF-16 unit but three UTF-8 bytes, so the text is 10000 units and
  // 30000 bytes long. The cap counts units, which is why the expected keyword is cut with
  // truncateUtf16.
  for (int i = 0; i < 10000; ++i) tooLong += "长";
  const std::string capped = TextEncoding::truncateUtf16(tooLong, PlazaCustomSearchBar::kMaxKeywordLength);
  struct Case {
    std::string typed;
    std::string asked;  // the keyword the service sees
    std::size_t found;
  };
  // The spaces tried are ASCII, ideographic (U+3000), no-break (U+00A0) and em space (U+2003),
  // before and after the word. Each variant must find the same 5 comics as the bare word.
  const Case cases[] = {
      {"林晓", "林晓", 5},
      {"\u3000林晓", "林晓", 5},
      {"林晓\u3000\u00A0 ", "林晓", 5},
      {"\u2003 林晓\n", "林晓", 5},
      {tooLong, capped, 0},
  };
  for (const auto& c : cases) {
    // Counts bytes: 12 bytes are four of these three-byte characters, so the long keyword is
    // shortened without splitting one.
    SCOPED_TRACE(c.asked.substr(0, 12));
    // Empties the service's log, so that the single search expected below can only be this case's.
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/catalogue_requests/clear").ok());
    // The first case still has the focus from enterSearch(); the later ones come back from a
    // result page and may have to tap again.
    if (!field->isFirstResponder()) UIDriver::tap(field);
    UIDriver::finishAnimations();
    ASSERT_TRUE(UIDriver::typeText(c.typed));
    // The cap already holds in the field itself, before return is pressed.
    EXPECT_LE(TextEncoding::utf16Length(field->text()), PlazaCustomSearchBar::kMaxKeywordLength);
    ASSERT_TRUE(UIDriver::pressReturn());
    UIDriver::finishAnimations();
    auto results = presentedResults();
    ASSERT_TRUE(results);
    ASSERT_TRUE(clock.runUntil([&] { return !results->isRequesting(); }, 10));
    ASSERT_TRUE(coversShown(results));
    const auto asked = searchKeywordsAsked();
    // Exactly one search per return key; a second request would fail here even with the right
    // keyword.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.asked);
    EXPECT_EQ(results->manager()->itemArray().size(), c.found);
    EXPECT_EQ(history().front(), c.asked);
    // The result page has to be closed again, or the next round's presentedResults() would find
    // this one.
    UIDriver::tap(results->backBtn());
    UIDriver::finishAnimations();
  }
  // The search key does nothing on an empty field: no tip, no search.
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/catalogue_requests/clear").ok());
  UIDriver::tap(field);
  UIDriver::finishAnimations();
  // The last keyword was cleared when editing began again. The check below means nothing unless
  // the field really is empty.
  ASSERT_EQ(field->text(), "");
  EXPECT_TRUE(UIDriver::pressReturn());
  UIDriver::finishAnimations();
  EXPECT_FALSE(presentedResults());
  EXPECT_TRUE(field->isFirstResponder());
  // A tip would be looked for among the window's direct subviews, so none of them may be one.
  for (const auto& view : UIApplication::sharedApplication()->keyWindow()->subviews())
    EXPECT_FALSE(std::dynamic_pointer_cast<PopTipView>(view));
  // Leaves time for a stray search to reach the service before the log is read.
  clock.runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(searchKeywordsAsked().empty());
}

TEST_F(PlazaSearchTest, ThePanelAndThePlaceholderAreReadableInBothThemes) {
  openPlaza();
  // Without any history the panel might lack the history part that is measured below, so two words
  // are stored first.
  for (const char* word : {"星河", "林晓"}) SearchManager::sharedManager()->pushHistoryKey(word);
  enterSearch();
  // Waits until the hot-word request is over, so that no late answer changes the panel between the
  // shots.
  ASSERT_TRUE(clock.runUntil([] { return SearchManager::sharedManager()->req() == nullptr; }, 10));
  plaza()->onSearchHotKeyResponse();
  // A tap on the dark overlay puts the keyboard away: the panel as it is read.
  UIDriver::tap(plaza()->blackBgView(), CGPointMake(160, 300));
  UIDriver::finishAnimations();
  ASSERT_FALSE(plaza()->blackBgView()->superview());
  auto cell = plaza()->searchTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  auto panel = std::dynamic_pointer_cast<HotWordsView>(cell->contentView()->viewWithTag(PlazaViewController::kHotWordsTag));
  ASSERT_TRUE(panel && panel->hotWordRecommend() && panel->historySearch() && panel->historyCloud());
  auto field = plaza()->searchBar()->textField();
  ASSERT_EQ(field->text(), "");
  // Converting to a null view gives window coordinates, which is what plazaTextContrast expects.
  auto inWindow = [](const UIView::Ptr& view, CGRect rect) { return view->convertRectToView(rect, nullptr); };
  // The theme changes under the panel that is already open, so its colours have to follow without
  // it being opened again.
  for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(style == ThemeManager::Day ? "day" : "night");
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::finishAnimations();
    const auto shot = renderKeyWindowShot(screenshotFolder(home()),
                                          std::string("plaza-search-panel-") + (style == ThemeManager::Day ? "day" : "night"));
    ASSERT_TRUE(shot);
    // Measured anew for each theme, after the switch has settled, so the rectangles fit the shot
    // just taken.
    const struct {
      const char* what;
      CGRect rect;
    } texts[] = {
        {"hot words heading", inWindow(panel->hotWordRecommend(), panel->hotWordRecommend()->bounds())},
        {"history heading", inWindow(panel->historySearch(), panel->historySearch()->bounds())},
        {"history word", inWindow(panel->historyCloud()->buttonArray()[0], panel->historyCloud()->buttonArray()[0]->bounds())},
        {"clear all", inWindow(panel->clearAllButton(), panel->clearAllButton()->bounds())},
        {"placeholder", inWindow(field, field->textRectForBounds(field->bounds()))},
    };
    const auto bar = plaza()->searchBar();
    const double barBottom = CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr));
    for (const auto& t : texts) {
      SCOPED_TRACE(t.what);
      // 4.5 to 1 is the WCAG AA minimum for text of normal size.
      EXPECT_GE(plazaTextContrast(shot, t.rect), 4.5);
      // The placeholder sits inside the search bar, so it alone is left out of the position check.
      if (std::string(t.what) != "placeholder") {
        EXPECT_GE(t.rect.origin.y, barBottom) << "under the search bar";
      }
    }
  }
  // The theme manager is shared, so the day theme is put back for the tests that follow.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

}  // namespace
