// The senior column against the demo service: its tags and lists from the
// column list (or the two fixed ones), tag taps that slide the lists,
// report and re-arm the store's refresh, stale lists, a new column list,
// and each list kind by a table of replies.

#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "SeniorTestSupport.h"
#include "catalogue/store/StoreListParts.h"
#include "foundation/NSBundle.h"
#include "ui/UILabel.h"

namespace {

namespace L = StoreListParts;

class SeniorColumnTest : public SeniorTest {
 protected:
  static std::filesystem::path cacheFile(const std::string& cateId) {
    return std::filesystem::path(NSStringAdditions::bookStoreCachePath()) /
           NSStringAdditions::cacheFileName("senior" + cateId);
  }
  static std::string cacheText(const std::string& cateId) {
    std::ifstream in(cacheFile(cateId), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string tagText(long row) {
    auto cell = senior()->tagTableCtl()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    auto label = cell ? std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(BookStoreSeniorTagController::kLabelTag))
                      : nullptr;
    return label ? label->text() : "?";
  }
  double markerAlpha(long row) {
    auto cell = senior()->tagTableCtl()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    auto marker = cell ? cell->viewWithTag(BookStoreSeniorTagController::kMarkerTag) : nullptr;
    return marker ? marker->alpha() : -1;
  }
  std::vector<std::pair<std::string, std::string>> seniorEvents() const {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& e : analyticsEvents())
      if (e.first == "Click_Sort" || e.first == "Click_Ranking" || e.first == "Click_Other") found.push_back(e);
    return found;
  }
  static bool hasStatus(const BookStoreContentController::Ptr& content, int tag) {
    auto found = content->view()->viewWithTag(tag);
    return found && found != content->view();
  }
  std::string pageTail(int size, int offset) const {
    return "/" + std::to_string(size) + "/" + std::to_string(offset) + "/0/" + Utils::getIphoneUDID() + "/appiphone";
  }
};

TEST_F(SeniorColumnTest, AnEmptyColumnListGivesTheTwoFixedTags) {
  setSwitch("title_mode", "empty");
  showSenior();
  ASSERT_EQ(senior()->contentTableCtlArray().size(), 2u);
  EXPECT_EQ(list(0)->cateId(), "9");
  EXPECT_EQ(list(0)->contentType(), BookStoreContentController::SortType);
  EXPECT_EQ(list(1)->cateId(), "10");
  EXPECT_EQ(list(1)->contentType(), BookStoreContentController::RankingType);
  EXPECT_EQ(senior()->tagTableCtl()->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(tagText(0), NSLocalizedString("sort"));
  EXPECT_EQ(tagText(1), NSLocalizedString("Ranking"));
  EXPECT_NE(NSLocalizedString("Ranking"), "Ranking");
  // Each list keeps its first page under its own id.
  EXPECT_TRUE(std::filesystem::exists(cacheFile("9")));
  tapTag(1);
  UIDriver::finishAnimations();
  settle(list(1));
  EXPECT_TRUE(std::filesystem::exists(cacheFile("10")));
  EXPECT_EQ(Json::parse(cacheText("10"))["week"].size(), list(1)->rankingMgr()->itemArray().size());
}

TEST_F(SeniorColumnTest, TagsFollowTheColumnListInItsOrder) {
  showSenior();
  // The sample list carries its tags with the orders 3, 1, 4, 2, 5.
  std::vector<std::string> ids, texts;
  std::vector<int> kinds;
  for (const auto& content : senior()->contentTableCtlArray()) {
    ids.push_back(content->cateId());
    kinds.push_back(content->contentType());
  }
  for (long row = 0; row < 5; ++row) texts.push_back(tagText(row));
  EXPECT_EQ(ids, (std::vector<std::string>{"12", "14", "11", "13", "10"}));
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 2, 2}));
  EXPECT_EQ(texts, (std::vector<std::string>{"少女", "搞笑", "热血", "悬疑", "全部"}));
  // Only the list on show is in the view, and it asked for its first page.
  EXPECT_EQ(list(0)->view()->superview(), senior()->view());
  EXPECT_FALSE(list(1)->isViewLoaded() && list(1)->view()->superview());
  EXPECT_EQ(seniorPaths().front(), "/qz/all_cate" + pageTail(18, 0));
  EXPECT_EQ(list(0)->view()->frame(), CGRectMake(50, 0, 270, 480 - 112));
  EXPECT_EQ(senior()->tagTableCtl()->view()->tag(), BookStoreSeniorViewController::kTagListTag);
}

TEST_F(SeniorColumnTest, TappingTagsSlidesTheListsAndReports) {
  showSenior();
  struct Case {
    long row;
    bool up;  // the lists move up (a tag further down)
    std::pair<std::string, std::string> event;
  };
  const Case cases[] = {{3, true, {"Click_Other", "悬疑"}},
                        {1, false, {"Click_Ranking", ""}},
                        {2, true, {"Click_Other", "热血"}},
                        {0, false, {"Click_Sort", ""}}};
  long from = 0;
  for (const auto& c : cases) {
    auto oldView = list(from)->view();
    const CGPoint home = oldView->center();
    const double height = oldView->bounds().size.height;
    store()->cancelTimingSyncRequest();
    tapTag(c.row);
    EXPECT_EQ(seniorEvents().back(), c.event) << c.row;
    EXPECT_EQ(senior()->curViewPos(), c.row);
    EXPECT_EQ(senior()->tagTableCtl()->curSelect(), c.row);
    EXPECT_TRUE(store()->isTimingSyncArmed()) << c.row;
    // Touches are off while the lists move.
    EXPECT_FALSE(UIApplication::sharedApplication()->keyWindow()->isUserInteractionEnabled());
    auto newView = list(c.row)->view();
    EXPECT_EQ(newView->superview(), senior()->view());
    UIDriver::finishAnimations();
    EXPECT_TRUE(UIApplication::sharedApplication()->keyWindow()->isUserInteractionEnabled());
    EXPECT_TRUE(oldView->isHidden()) << c.row;
    EXPECT_EQ(oldView->center().y, home.y + (c.up ? -(height + 200) : height + 200)) << c.row;
    EXPECT_FALSE(newView->isHidden());
    EXPECT_EQ(newView->center(), home);
    EXPECT_EQ(markerAlpha(c.row), 1);
    EXPECT_EQ(markerAlpha(from), 0);
    settle(list(c.row));
    from = c.row;
  }
  // The list left keeps its rows.
  EXPECT_GT(list(2)->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(list(2)->customMgr()->itemArray().empty());

  // The selected tag again: its event, nothing else.
  const auto before = seniorEvents().size();
  tapTag(0);
  EXPECT_EQ(seniorEvents().size(), before + 1);
  EXPECT_EQ(seniorEvents().back().first, "Click_Sort");
  // No slide: touches stay on, the list stays in place.
  EXPECT_TRUE(UIApplication::sharedApplication()->keyWindow()->isUserInteractionEnabled());
  EXPECT_EQ(list(0)->view()->frame(), BookStoreSeniorViewController::contentFrame());
  EXPECT_EQ(senior()->curViewPos(), 0);
}

TEST_F(SeniorColumnTest, AListShownBeforeAsksAgainOnlyWhenStale) {
  showSenior();
  clearRequests();
  tapTag(2);
  UIDriver::finishAnimations();
  settle(list(2));
  EXPECT_EQ(seniorPaths(), std::vector<std::string>{});
  const auto men = menRequests();
  EXPECT_EQ(men, (std::vector<MenRequest>{{"11", 10, 0}}));
  tapTag(0);
  UIDriver::finishAnimations();
  tapTag(2);
  UIDriver::finishAnimations();
  settle(list(2));
  EXPECT_EQ(menRequests().size(), 1u);

  // Stale (the store's refresh fired): one request when the slide ends.
  tapTag(0);
  UIDriver::finishAnimations();
  senior()->setNeedRefresh();
  tapTag(2);
  EXPECT_EQ(menRequests().size(), 1u);
  UIDriver::finishAnimations();
  EXPECT_TRUE(list(2)->isRequesting() || menRequests().size() == 2u);
  settle(list(2));
  EXPECT_EQ(menRequests().size(), 2u);
  EXPECT_FALSE(list(2)->isNeedRefresh());
  // The store's tab tapped again refreshes the list on show.
  clearRequests();
  UIDriver::tap(root()->bottomNavBarVC()->bookStoreBtn());
  settle(list(2));
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"11", 10, 0}}));
}

TEST_F(SeniorColumnTest, ANewColumnListResetsTheSelectionAndRebuildsTheLists) {
  showSenior();
  tapTag(3);
  UIDriver::finishAnimations();
  settle(list(3));
  const auto oldLists = senior()->contentTableCtlArray();
  clearRequests();
  ColumnManager::sharedManager()->requestColumn();
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->runningRequestCount() == 0; }));
  UIDriver::finishAnimations();
  EXPECT_EQ(senior()->tagTableCtl()->curSelect(), 0);
  EXPECT_EQ(senior()->curViewPos(), 0);
  EXPECT_EQ(markerAlpha(0), 1);
  EXPECT_EQ(markerAlpha(3), 0);
  ASSERT_EQ(senior()->contentTableCtlArray().size(), oldLists.size());
  for (std::size_t i = 0; i < oldLists.size(); ++i) EXPECT_NE(list(i), oldLists[i]);
  // The view holds the tag list and the new first list, which shows its
  // cached rows at once and asks again.
  std::vector<UIView::Ptr> expected{senior()->tagTableCtl()->view(), list(0)->view()};
  EXPECT_EQ(senior()->view()->subviews(), expected);
  EXPECT_FALSE(list(0)->sortMgr()->itemArray().empty());
  settle(list(0));
  EXPECT_EQ(seniorPaths(), (std::vector<std::string>{"/qz/all_cate" + pageTail(18, 0)}));
}

// Each kind through a run of replies: items, garbage, a failed request,
// an empty object, garbage on the empty list.
TEST_F(SeniorColumnTest, EachKindByATableOfReplies) {
  showSenior();
  struct Kind {
    long row;
    const char* switchName;
    const char* cateId;
    std::size_t items;
    long rows;
    double height;
  };
  const Kind kinds[] = {{0, "all_cate_mode", "12", 18, 6, 90}, {1, "rank_mode", "14", 12, 12, 107},
                        {2, "men_mode", "11", 10, 10, 107}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.switchName);
    tapTag(k.row);
    UIDriver::finishAnimations();
    auto content = list(static_cast<std::size_t>(k.row));
    settle(content);
    auto table = content->tableView();
    // Items.
    EXPECT_EQ(content->itemCount(), k.items);
    EXPECT_EQ(table->numberOfRowsInSection(0), k.rows);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, k.height);
    EXPECT_FALSE(hasStatus(content, L::kErrorViewTag));
    EXPECT_FALSE(hasStatus(content, L::kEmptyViewTag));
    const std::string good = cacheText(k.cateId);
    EXPECT_TRUE(Json::parse(good, nullptr, false).is_object());

    // Garbage and a failed request keep the rows and the cache; notice only.
    for (const char* failure : {"garbage", "unreachable"}) {
      SCOPED_TRACE(failure);
      NetworkFailedNotice::shared().resetForTesting();
      if (std::string(failure) == "garbage") setSwitch(k.switchName, "garbage");
      else NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
      content->requestTagData(true);
      settle(content);
      UIDriver::wait(1);
      EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
      EXPECT_EQ(content->itemCount(), k.items);
      EXPECT_EQ(table->numberOfRowsInSection(0), k.rows);
      EXPECT_EQ(cacheText(k.cateId), good);
      EXPECT_FALSE(hasStatus(content, L::kErrorViewTag));
      EXPECT_EQ(content->pageOffset(), 0);
      setSwitch(k.switchName, "");
      service->applySettings();
    }
    // An empty object: no rows, the no-data view, cached all the same.
    setSwitch(k.switchName, "empty");
    content->requestTagData(true);
    settle(content);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(hasStatus(content, L::kEmptyViewTag));
    EXPECT_FALSE(hasStatus(content, L::kErrorViewTag));
    EXPECT_EQ(cacheText(k.cateId), "{}");
    // Garbage on the empty list: the error view in place of the no-data one.
    setSwitch(k.switchName, "garbage");
    content->requestTagData(true);
    settle(content);
    EXPECT_TRUE(hasStatus(content, L::kErrorViewTag));
    EXPECT_FALSE(hasStatus(content, L::kEmptyViewTag));
    EXPECT_EQ(cacheText(k.cateId), "{}");
    setSwitch(k.switchName, "");
    // Items again: both views go.
    content->requestTagData(true);
    settle(content);
    EXPECT_EQ(content->itemCount(), k.items);
    EXPECT_FALSE(hasStatus(content, L::kErrorViewTag));
    EXPECT_FALSE(hasStatus(content, L::kEmptyViewTag));
  }
}

}  // namespace
