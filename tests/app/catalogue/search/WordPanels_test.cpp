// The word panel under the search bar: its geometry for each mix of hot
// words and history, the word clouds' lines, and the notifications a tap on
// a word or on clear-all posts.

#include <gtest/gtest.h>

#include "../../AppUiReset.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/SearchManager.h"
#include "foundation/NSBundle.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

// Fills the shared SearchManager with words and compares the panel built from them with positions
// worked out by hand. store() adds hot words and history and then has the panel lay itself out,
// since the panel reads the manager at that moment. The second test skips the panel and lays out a
// single word cloud from the manager's hot words. The last one taps real buttons and follows the
// word's entry from the store to the button carried by the notification.
class WordPanelsTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    resetAppUiState();
    SearchManager::resetSharedManager();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    panel = HotWordsView::initWithFrame(CGRectZero);
    window->addSubview(panel);
  }
  void TearDown() override {
    panel.reset();
    window.reset();
    SearchManager::resetSharedManager();
    resetAppUiState();
    KLTest::TearDown();
  }
  void store(const std::vector<std::string>& hot, const std::vector<std::string>& history) {
    auto search = SearchManager::sharedManager();
    // The keys are k0, k1 and so on in the order of the words, which lets a test tell from the key
    // which word was tapped.
    for (std::size_t i = 0; i < hot.size(); ++i) search->pushHotKey(hot[i], "k" + std::to_string(i));
    for (const auto& text : history) search->pushHistoryKey(text);
    // Comes last: words pushed after it would not be in the layout.
    panel->loadSelfView();
  }
  static std::vector<std::string> titles(const PlazaCustomView::Ptr& cloud) {
    std::vector<std::string> found;
    for (const auto& button : cloud->buttonArray()) found.push_back(button->titleForState(UIControlStateNormal).value_or(""));
    return found;
  }

  UIWindow::Ptr window;
  HotWordsView::Ptr panel;
};

// 368 points, the least height of the panel. An empty panel has this height, and a taller one
// grows with its sections.
const double kLeast = 480 - 112;

TEST_F(WordPanelsTest, ThePanelLaysOutItsSectionsByWhatTheStoreHolds) {
  struct Case {
    std::string name;
    std::vector<std::string> hot, history;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"history only", {}, {"A", "B", "C"}},
      {"hot words only", {"热血", "少女"}, {}},
      {"both", {"热血", "少女", "悬疑"}, {"星河"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchManager::resetSharedManager();
    SearchManager::sharedManager()->removeAllHistoryKeys();
    // Together with removeAllHistoryKeys this empties both lists, so the words of one case cannot
    // show up in the next. A reply without words leaves no hot words.
    SearchManager::sharedManager()->replaceHotKeysWithReply(Json::object());
    store(c.hot, c.history);

    // y follows the lower edge of what has been placed so far. It stays 0 without hot words, which
    // moves the history section up to the top.
    double y = 0;
    double x0 = 0;
    if (c.hot.empty()) {
      EXPECT_EQ(panel->hotWordRecommend(), nullptr);
      EXPECT_EQ(panel->hotWordsCloud(), nullptr);
    } else {
      ASSERT_NE(panel->hotWordsCloud(), nullptr);
      EXPECT_EQ(panel->hotWordRecommend()->frame(), CGRectMake(20, 20, 200, 17));
      EXPECT_EQ(panel->hotWordRecommend()->text(), NSLocalizedString("HotWordsRecommend"));
      const CGRect cloud = panel->hotWordsCloud()->frame();
      // The cloud is centred in the 320 points of the panel: one 280 wide starts at 20.
      x0 = (320 - cloud.size.width) / 2;
      EXPECT_EQ(cloud.origin.x, x0);
      // The caption starts at 20 and is 17 high, and 10 points of space follow it.
      EXPECT_EQ(cloud.origin.y, 47);
      EXPECT_EQ(titles(panel->hotWordsCloud()), c.hot);
      y = 47 + cloud.size.height;
    }
    if (c.history.empty()) {
      EXPECT_EQ(panel->historySearch(), nullptr);
      EXPECT_EQ(panel->clearAllButton(), nullptr);
    } else {
      ASSERT_NE(panel->historyCloud(), nullptr);
      y += 20;
      EXPECT_EQ(panel->historySearch()->frame(), CGRectMake(20, y, 200, 17));
      EXPECT_EQ(panel->historySearch()->text(), NSLocalizedString("History"));
      EXPECT_EQ(panel->clearAllButton()->frame(), CGRectMake(200, y - 7, 120, 30));
      EXPECT_EQ(panel->clearAllButton()->tag(), HotWordsView::kClearAllTag);
      const CGRect cloud = panel->historyCloud()->frame();
      // The history cloud takes its left edge from the hot word cloud, not from its own width, and
      // so starts at 0 when there are no hot words.
      EXPECT_EQ(cloud.origin.x, x0);
      EXPECT_EQ(cloud.origin.y, y + 27);
      // Laid out from the oldest search to the newest.
      EXPECT_EQ(titles(panel->historyCloud()), c.history);
      // 27 is the caption's 17 plus a gap of 10. The closing 20 is added only below a history
      // section.
      y += 27 + cloud.size.height + 20;
    }
    if (c.hot.empty() && c.history.empty()) {
      EXPECT_TRUE(panel->subviews().empty());
    }
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, 320, std::max(y, kLeast)));
  }
}

TEST_F(WordPanelsTest, AWordWiderThanTheColumnStandsAloneOnItsLineWhereverItFalls) {
  const std::string wide(40 * 3, 'x');  // far wider than 260 points at 15 points
  struct Case {
    std::vector<std::string> words;
    std::size_t wideAt;
  };
  const Case cases[] = {{{wide, "a", "b"}, 0}, {{"a", wide, "b"}, 1}, {{"a", "b", wide}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wideAt);
    std::vector<SearchHotKeyItem> entries;
    // Drops the hot words of the previous case, so that the cloud has exactly three buttons.
    SearchManager::sharedManager()->replaceHotKeysWithReply(Json::object());
    for (const auto& word : c.words) SearchManager::sharedManager()->pushHotKey(word, word);
    auto cloud = PlazaCustomView::create();
    cloud->loadSelfViewByArray(*SearchManager::sharedManager()->queryAllSearchHotKeys());
    const double B = cloud->background()->frame().size.width;
    ASSERT_GE(B, 260);
    // The words stand in a column of 260 points centred in the cloud: a cloud 300 wide puts its
    // left edge at 20.
    const double left = (B - 260) / 2;
    const auto& buttons = cloud->buttonArray();
    ASSERT_EQ(buttons.size(), 3u);
    const double bh = buttons[0]->frame().size.height;
    const CGRect wideFrame = buttons[c.wideAt]->frame();
    EXPECT_EQ(wideFrame.origin.x, left);
    // The button is held to the width of the column, however long its text is.
    EXPECT_EQ(wideFrame.size.width, 260);
    // Nothing else shares its line.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i != c.wideAt) {
        EXPECT_NE(buttons[i]->frame().origin.y, wideFrame.origin.y) << i;
      }
    }
    // The two short words share a line unless the wide one stands between them.
    const CGRect a = buttons[c.wideAt == 0 ? 1 : 0]->frame();
    // a and b are the two short words in their order: buttons 1 and 2 when the wide one is first,
    // 0 and 2 when it is in the middle, 0 and 1 when it is last.
    const CGRect b = buttons[c.wideAt == 2 ? 1 : 2]->frame();
    // Lines are 8 points apart. With the wide word in the middle, b has to start a new line below
    // it.
    if (c.wideAt == 1) EXPECT_EQ(b.origin.y, wideFrame.origin.y + bh + 8);
    else EXPECT_EQ(a.origin.y, b.origin.y);
    // Neighbours on a line are 26 points apart, and a word that opens a line starts at the
    // column's left edge.
    EXPECT_EQ(b.origin.x, c.wideAt == 1 ? left : CGRectGetMaxX(a) + 26);
    double bottom = 0;
    for (const auto& button : buttons) bottom = std::max(bottom, CGRectGetMaxY(button->frame()));
    // The height follows the lowest button plus 16 points, whichever word stands on the last line.
    EXPECT_EQ(cloud->frame(), CGRectMake(0, 0, B, bottom + 16));
    EXPECT_EQ(cloud->background()->frame(), cloud->frame());
  }
}

TEST_F(WordPanelsTest, TapsOnWordsAndOnClearAllPostTheirNotifications) {
  store({"热血", "猫&amp;狗"}, {"星河", "茶馆"});
  std::vector<UIButton::Ptr> tapped;
  int clears = 0;
  auto searchToken = NSNotificationCenter::defaultCenter().addObserver(PlazaCustomViewSearch, [&](const NSNotification& n) {
    // Both clouds post this same notification with the tapped button as its object, so one list
    // collects the taps in order.
    if (auto button = n.objectAs<UIButton::Ptr>()) tapped.push_back(*button);
  });
  auto clearToken = NSNotificationCenter::defaultCenter().addObserver(PlazaCustomViewClearAll,
                                                                     [&](const NSNotification&) { ++clears; });
  // The entity's text is shown as plain text.
  EXPECT_EQ(titles(panel->hotWordsCloud()), std::vector<std::string>({"热血", "猫&狗"}));

  UIDriver::tap(panel->hotWordsCloud()->buttonArray()[1]);
  UIDriver::tap(panel->historyCloud()->buttonArray()[0]);
  ASSERT_EQ(tapped.size(), 2u);
  // The button's tag tells the two kinds of word apart, 0 for a hot word and 1 for a history one,
  // and so which entry type to ask the button for.
  EXPECT_EQ(tapped[0]->tag(), 0);
  auto hot = NSObjectRefTag::strongRefTagAs<SearchHotKeyItem>(tapped[0]);
  ASSERT_NE(hot, nullptr);
  // Only the title is decoded; the entry keeps the text as it was stored, entity included.
  EXPECT_EQ(hot->text().value_or(""), "猫&amp;狗");
  EXPECT_EQ(hot->key().value_or(""), "k1");
  EXPECT_EQ(tapped[1]->tag(), 1);
  auto history = NSObjectRefTag::strongRefTagAs<SearchHistoryKeyItem>(tapped[1]);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->text().value_or(""), "星河");
  EXPECT_EQ(clears, 0);

  UIDriver::tap(panel->clearAllButton());
  EXPECT_EQ(clears, 1);
  // Clearing posts its own notification and must not be taken for a search, so the list of tapped
  // words has not grown.
  EXPECT_EQ(tapped.size(), 2u);
}

}  // namespace
