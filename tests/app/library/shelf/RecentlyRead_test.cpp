// The Recently Read page against the demo service: paging by 10 with the
// total as the limit, a changed total, failures, the 300 s refresh and
// deletion. Continue reading is in RecentlyReadContinue_test.cpp.

#include <gtest/gtest.h>

#include "RecentlyReadTestSupport.h"

namespace {

// The uid holds a space and a question mark on purpose: unescaped, the question mark would end the
// path and start the query, so the request is checked for u%207%3Fx as a single segment.
TEST_F(RecentlyReadTest, PagesAreAskedByTenUpToTheTotalWithEachSegmentEscaped) {
  logIn("u 7?x");
  addNumberedHistory("u 7?x", 1, 25);
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(recent->lists().size(), 10u);
  EXPECT_EQ(recent->totalItemsCount(), 25);
  // The first answer gave 10 of 25 entries, so two more pages exist: offset 10 brings the list to
  // 20 and offset 20 to 25. The third scroll checks that a list as long as the total asks for
  // nothing more.
  for (int page = 1; page <= 3; ++page) {
    scrollToEnd();
    ASSERT_TRUE(waitForAnswer());
  }
  EXPECT_EQ(askedOffsets(), (std::vector<int>{0, 10, 20})) << "nothing after the 25th entry";
  ASSERT_EQ(recent->tableView()->numberOfRowsInSection(0), 25);
  EXPECT_EQ(RecentlyReadEntry::comicId(recent->lists()[0]), "c25") << "newest first";
  EXPECT_EQ(RecentlyReadEntry::comicId(recent->lists()[24]), "c1");

  const Json first = historyRequests()[0];
  const std::string target = first["target"];
  EXPECT_EQ(target.rfind("/data_api/my/history/u%207%3Fx/10/0/", 0), 0u) << target;
  EXPECT_EQ(target.substr(target.rfind('/')), "/appiphone");
  EXPECT_EQ(first["method"], "GET");
  EXPECT_NE(header(first, "app-identifier"), "<missing>") << "common headers";
}

TEST_F(RecentlyReadTest, ANextPageWithAChangedTotalReloadsFromTheStartUnderANotice) {
  logIn("u8");
  addNumberedHistory("u8", 1, 25);
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  // c26 becomes the newest entry and pushes the others down by one. Offset 10 now starts at c16,
  // which the first page (c25 to c16) already brought, so appending that page would show c16
  // twice.
  addNumberedHistory("u8", 26, 1);
  scrollToEnd();
  // The next page answers 26: a reload from offset 0 starts, announced.
  ASSERT_TRUE(clock.runUntil([&] { return askedOffsets().size() == 3; }));
  ASSERT_TRUE(clock.runUntil([&] { return recent->isRefresh() && recent->isRequesting(); }));
  auto bar = BottomStatusBar::shared();
  EXPECT_EQ(bar->state(), BottomStatusBarProgress);
  EXPECT_EQ(bar->text(), NSLocalizedString("UpdateRecentlyRead"));
  ASSERT_TRUE(waitForAnswer());
  EXPECT_NE(bar->state(), BottomStatusBarProgress) << "the reload's answer ends the notice";
  EXPECT_EQ(askedOffsets(), (std::vector<int>{0, 10, 0}));
  EXPECT_EQ(recent->totalItemsCount(), 26);
  // Ten rows and not twenty: the reload replaced the old list instead of being added to it.
  ASSERT_EQ(recent->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_EQ(RecentlyReadEntry::comicId(recent->lists()[0]), "c26");
}

TEST_F(RecentlyReadTest, AFailedNextPageIsAskedAgainAndKeepsTheList) {
  logIn("u9");
  addNumberedHistory("u9", 1, 25);
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  // A closed loopback port refuses the connection, so this request fails without reaching the demo
  // service and leaves no trace in askedOffsets.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
  scrollToEnd();
  ASSERT_TRUE(waitForAnswer());
  // The offset did not advance with the failed ask, so the retry below asks for 10 again. Had it
  // moved on, the entries from offset 10 to 19 would be skipped.
  EXPECT_EQ(recent->pageOffset(), 0);
  EXPECT_EQ(recent->lists().size(), 10u);
  EXPECT_TRUE(recent->emptyHintImgVw()->isHidden() || recent->emptyHintImgVw()->alpha() == 0)
      << "no error picture over a list";
  service_->applySettings();
  // Back to the top first, so that scrolling to the end moves the table once more; the new scroll
  // is what triggers the retry.
  recent->tableView()->setContentOffset(CGPointZero);
  scrollToEnd();
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(askedOffsets(), (std::vector<int>{0, 10}));
  EXPECT_EQ(recent->lists().size(), 20u);
}

TEST_F(RecentlyReadTest, AFailedFirstPageOnAnEmptyListShowsTheErrorPictureAndTheNetworkNotice) {
  logIn("u10");
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  UIDriver::wait(0.6);
  UIDriver::finishAnimations();
  EXPECT_EQ(recent->emptyHintImageName(), "data_loading_error");
  EXPECT_FALSE(recent->emptyHintImgVw()->isHidden());
  EXPECT_DOUBLE_EQ(recent->emptyHintImgVw()->alpha(), 1);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_EQ(recent->refreshHeader()->state(), RefreshTableHeaderView::Normal);
  EXPECT_GE(channel->visibilityChecks, 1) << "the channel re-evaluates its edit button";

  // An empty history answered: the empty picture.
  service_->applySettings();
  recent->performRefreshContent();
  ASSERT_TRUE(waitForAnswer());
  UIDriver::finishAnimations();
  EXPECT_EQ(recent->emptyHintImageName(), "recently_read_empty_img");
  EXPECT_TRUE(recent->isRecentlyReadEmpty());
}

TEST_F(RecentlyReadTest, TheListReloadsThreeHundredSecondsAfterEachAnswerButNeverWhileEditing) {
  logIn("u11");
  addNumberedHistory("u11", 1, 3);
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  // One second short of the interval nothing more has been sent; the next second completes 300 and
  // brings the second request.
  UIDriver::wait(299);
  EXPECT_EQ(askedOffsets().size(), 1u);
  UIDriver::wait(1);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(askedOffsets(), (std::vector<int>{0, 0}));

  recent->beginEditingMode();
  EXPECT_TRUE(recent->tableView()->isEditing());
  // Three whole intervals pass here, so a refresh that merely came late because of editing would
  // show up as well.
  UIDriver::wait(900);
  EXPECT_EQ(askedOffsets().size(), 2u) << "no refresh while editing";
  recent->cancelEditingMode();
  UIDriver::wait(300);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(askedOffsets().size(), 3u) << "leaving edit mode starts the count again";

  // Logged out: nothing is sent, and the rhythm goes on for a later login.
  logOut();
  UIDriver::wait(300);
  EXPECT_EQ(askedOffsets().size(), 3u);
  logIn("u11");
  UIDriver::wait(300);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(askedOffsets().size(), 4u);

  // The page going away takes its refresh with it.
  window->setRootViewController(nullptr);
  // The window and the test each hold a reference to the page, so both must let go before it is
  // destroyed; two more intervals then show that no refresh outlived it.
  recent.reset();
  UIDriver::wait(600);
  EXPECT_EQ(askedOffsets().size(), 4u);
}

TEST_F(RecentlyReadTest, DeletingPostsTheComicAsJsonTextAndReadsAnyResultAsSuccess) {
  logIn("u12");
  Json entries = Json::array({entry("d1", "x1"), entry("d2", "x2"), entry("d3", "x3")});
  entries[1]["comic_id"] = 2002;  // a number in the answer stays a number in the request
  addHistory("u12", entries);
  showRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  ASSERT_EQ(recent->lists().size(), 3u);
  recent->beginEditingMode();
  auto table = recent->tableView();
  EXPECT_EQ(recent->editingStyleForRowAtIndexPath(*table, NSIndexPath{0, 0}), UITableViewCellEditingStyleDelete);

  struct Case {
    const char* mode;  // del_history_mode
    std::string comicId;
    std::string expectedField;
    const char* notice;
    std::size_t rowsAfter;
  };
  // The order matters, as both cases use one page and one history: the failed delete leaves all 3
  // rows, the following one takes 2002 away and leaves 2. Ending on the empty mode also leaves the
  // service's switch cleared.
  const std::vector<Case> cases = {
      {"garbage", "d3", R"({"lists":["d3"]})", "RecentlyReadDeletedFaild", 3},
      {"", "2002", R"({"lists":[2002]})", "RecentlyReadDeletedSuccessed", 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(service_->get(DemoRole::Api, std::string("/test/switch?name=del_history_mode&value=") + c.mode).ok());
    // The record is emptied per case, so that entry 0 below is this case's delete and the offsets
    // checked after the loop hold only the reload that followed the successful one.
    clearHistoryRequests();
    long row = -1;
    for (std::size_t i = 0; i < recent->lists().size(); ++i)
      if (RecentlyReadEntry::comicId(recent->lists()[i]) == c.comicId) row = static_cast<long>(i);
    ASSERT_GE(row, 0) << c.comicId;
    recent->commitEditingStyle(*table, UITableViewCellEditingStyleDelete, NSIndexPath{0, row});
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("RecentlyReadDeleting"));
    ASSERT_TRUE(clock.runUntil([&] { return BottomStatusBar::shared()->state() != BottomStatusBarProgress; }));
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString(c.notice)) << c.mode;
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(recent->lists().size(), c.rowsAfter) << c.mode;
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(c.rowsAfter)) << c.mode;

    const Json post = historyRequests()[0];
    EXPECT_EQ(post["method"], "POST");
    EXPECT_EQ(post["target"], "/qz/del_history");
    std::vector<std::string> names;
    // Names are collected in the order sent, so the comparison covers the order of the form fields
    // as well as their presence.
    for (const auto& pair : post["form"]) names.push_back(pair[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"comic_id", "phone_mark", "uid", "source"}));
    EXPECT_EQ(formField(post, "comic_id"), c.expectedField);
    EXPECT_EQ(formField(post, "uid"), "u12");
    EXPECT_EQ(header(post, "referer"), NSBundle::mainBundle().buildSetting("KLApiHost"));
  }
  EXPECT_EQ(askedOffsets(), (std::vector<int>{0})) << "a successful delete reloads from the first page";
}

TEST_F(RecentlyReadTest, ADeleteAnsweredAfterThePageWentStillEndsItsNotice) {
  logIn("u12");
  addHistory("u12", Json::array({entry("d1", "x1"), entry("d2", "x2")}));
  // The first pass deletes one of the two entries for real, which leaves the second pass a row 0
  // to delete.
  for (const char* mode : {"", "garbage"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(service_->get(DemoRole::Api, std::string("/test/switch?name=del_history_mode&value=") + mode).ok());
    showRecentlyRead();
    ASSERT_TRUE(waitForAnswer());
    recent->beginEditingMode();
    recent->commitEditingStyle(*recent->tableView(), UITableViewCellEditingStyleDelete, NSIndexPath{0, 0});
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("RecentlyReadDeleting"));
    // The page goes before the answer comes.
    std::weak_ptr<RecentlyReadViewController> gone = recent;
    window->setRootViewController(nullptr);
    recent.reset();
    // If a pending request kept the page alive, the rest would prove nothing; with the page
    // destroyed, the notice has to be ended by code that does not need it.
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(clock.runUntil([&] { return BottomStatusBar::shared()->state() != BottomStatusBarProgress; }));
    EXPECT_EQ(BottomStatusBar::shared()->text(),
              NSLocalizedString(*mode ? "RecentlyReadDeletedFaild" : "RecentlyReadDeletedSuccessed"));
  }
}

}  // namespace
