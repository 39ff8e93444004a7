// The shelf button and the downloads of the detail page against the demo
// service: the shelf add by "sta", both download actions by "sta", download
// all over mixed chapter states, the chapter button by entry state, live
// notices, the integrity prompt and a complete chapter read while logged out.

#include <algorithm>

#include "SummaryPageSupport.h"
#include "catalogue/detail/SummaryActionRequest.h"
#include "common/StatusBarNotificationManager.h"
#include "library/download/DownloadManagerViewController.h"
#include "net/HttpRequest.h"

namespace {

// Tests that press the detail page's shelf and download buttons and then compare what the page
// shows with what the stores and the demo service recorded. A tap goes through the page to the
// service, whose switches choose the answer. The effects are read back from the bottom status bar,
// the download records, the shelf store and the service's request log. The page fixture keeps the
// network unreachable, so queued chapters stay waiting unless a test turns the network on. The
// bar, the switches and the log are shared, so a test resets or clears them after the page has
// opened and before the tap.
class SummaryDownloadsTest : public SummaryPageTest {
 protected:
  BottomStatusBar::Ptr bar() { return BottomStatusBar::shared(); }
  UIButton::Ptr shelfButton() { return basicButton(SummaryViewController::kShelfTag); }
  UIButton::Ptr sortButton(int tag) { return in<UIButton>(shownRow(SummaryViewController::kSortSection, 0), tag); }
  // Scrolls the row into view first, as a row off screen has no cell to search. The default tag
  // finds the download button; pass kRowTitleTag for the button that opens the chapter.
  UIButton::Ptr chapterButton(long row, int tag = SummaryViewController::kRowDownloadTag) {
    return in<UIButton>(shownRow(SummaryViewController::kChapterSection, row), tag);
  }
  // Waits in two steps, because the log only proves that the service received the add. The bar
  // must also leave its progress state before the effects of the answer can be checked. `count` is
  // measured from the last clearing of the log.
  bool shelfAnswered(std::size_t count = 1) {
    return until([&] {
      std::size_t adds = 0;
      for (const auto& request : detailRequests()) adds += request["path"].get<std::string>().find("bookshelf_action") != std::string::npos;
      return adds >= count;
    }) && until([&] { return bar()->state() != BottomStatusBarProgress; });
  }
  // Chapter ids of a comic's queue entries in the given state, in queue order.
  static std::vector<std::string> queued(int state) {
    std::vector<std::string> ids;
    // A failed query gives an empty list here, so it looks the same as a queue with no entries in
    // that state.
    for (const auto& chapter : DownloadRecords::queryChapterItemsWithState(state).value_or(std::vector<ChapterDownloadItem>{}))
      ids.push_back(chapter.chapterId().value_or(""));
    return ids;
  }
  // Counts the entries of every comic in every state, so a test that expects an exact number must
  // know what was stored before.
  static std::size_t entryCount() {
    return DownloadRecords::queryAllChapterItems().value_or(std::vector<ChapterDownloadItem>{}).size();
  }
  // Asks the local shelf store, which is separate from the page's own isInBookShelf flag.
  static bool onShelfStore(const std::string& comicId) {
    return static_cast<bool>(BookshelfManager::sharedManager()->queryItemByComicId(comicId));
  }
  // The notice appears only after a delay, so the clock is moved just past it before looking. The
  // reset then keeps one case's notice from being seen in the next.
  bool noticeShown() {
    clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
    const bool shown = NetworkFailedNotice::shared().isShowing();
    NetworkFailedNotice::shared().resetForTesting();
    return shown;
  }
};

// Answers "1", "4" and "5" turn the button to its remove title, "2" and "3" show an error, and "0"
// and "6" leave the bar hidden. A request that fails also leaves the bar hidden but brings up the
// network notice instead.
TEST_F(SummaryDownloadsTest, TheShelfButtonByAnswer) {
  struct Case {
    const char* sta;  // shelf_add_sta switch; "down" for a request failure
    BottomStatusBarState state;
    bool removeTitle;
  };
  const Case cases[] = {{"1", BottomStatusBarSuccess, true},  {"4", BottomStatusBarSuccess, true},
                        {"5", BottomStatusBarSuccess, true},  {"2", BottomStatusBarError, false},
                        {"3", BottomStatusBarError, false},   {"0", BottomStatusBarHidden, false},
                        {"6", BottomStatusBarHidden, false},  {"down", BottomStatusBarHidden, false}};
  const std::string add = NSLocalizedString("AddToBookShalf");
  const std::string remove = NSLocalizedString("RemoveFromBookShalf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sta);
    // Each case has its own user, since the service remembers a shelf per user. With a shared one,
    // the add made for "1" would open the page for "4" with the remove title already set.
    const std::string uid = std::string("s") + c.sta;
    logIn(uid);
    openPage("2003");
    ASSERT_EQ(titleOf(shelfButton()), add);
    // Cleared after the page has opened, so the log holds only what the tap sends and the count of
    // one below is exact.
    serviceGet("/test/detail_requests/clear");
    bar()->resetForTesting();
    const bool down = std::string(c.sta) == "down";
    if (down) {
      Json overrides = service_->settings();
      // Nothing listens on this port, so the add fails to connect. The host is replaced only now
      // because opening the page needed the real one.
      overrides["KLApiHost"] = "127.0.0.1:" + std::to_string(closedLoopbackPort());
      NSBundle::mainBundle().setSettingsOverrides(overrides);
    } else {
      setSwitch("shelf_add_sta", c.sta);
    }
    // A synchronisation still running would swallow the one asked for.
    ASSERT_TRUE(until([] { return !BookshelfManager::sharedManager()->isSyncing(); }));
    // Created after the wait above, so it counts only the synchronisation caused by this tap.
    NotificationCounter syncs(BookshelfRequestingNotification);
    tap(shelfButton());
    if (down) {
      // The request never reaches the service in this case, so its log cannot be waited on and the
      // bar is the only signal.
      ASSERT_TRUE(until([&] { return bar()->state() != BottomStatusBarProgress; }));
      // Puts the real host back before the next case opens its page.
      service_->applySettings();
    } else {
      ASSERT_TRUE(shelfAnswered());
    }
    EXPECT_EQ(bar()->state(), c.state);
    EXPECT_EQ(titleOf(shelfButton()), c.removeTitle ? remove : add);
    EXPECT_EQ(page->manager()->isInBookShelf(), c.removeTitle);
    EXPECT_TRUE(shelfButton()->isUserInteractionEnabled());
    // The network notice belongs to a failed request alone. An answer that refuses the add, such
    // as "2", must not raise it.
    EXPECT_EQ(noticeShown(), down);
    if (down) continue;
    // Every answer asks for a shelf synchronisation.
    EXPECT_EQ(syncs.count, 1);
    const Json requests = detailRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    // The target is compared as sent, with the device id still escaped. For the first case it
    // starts with /qz/bookshelf_action/s1/2003/0/appiphone/.
    EXPECT_EQ(requests[0]["target"], "/qz/bookshelf_action/" + uid + "/2003/0/appiphone/" +
                                         NSURL::percentEscape(Utils::getIphoneUDID(), NSURL::reservedForQueryValue()));
  }
}

// Ids are escaped before they are joined into the path, so a slash, question mark or hash inside
// one cannot add a segment or start a query or fragment. The dots of ".." stay as they are, but
// with both slashes written as %2F they do not form a segment of their own.
TEST_F(SummaryDownloadsTest, TheShelfPathKeepsEachIdInItsOwnSegment) {
  logIn("a/b?c");
  auto request = SummaryActionRequest::shelfAddRequest("20/../03#x");
  const std::string prefix = "http://" + service_->host(DemoRole::Api) + "/qz/bookshelf_action/";
  // rfind with position 0 tests whether the text starts with the prefix. It has to hold before the
  // prefix is cut off below.
  ASSERT_EQ(request->url().rfind(prefix, 0), 0u) << request->url();
  const std::string path = request->url().substr(prefix.size());
  EXPECT_EQ(path.rfind("a%2Fb%3Fc/20%2F..%2F03%23x/0/appiphone/", 0), 0u) << path;
}

// The title changes only when the notice names this comic and reports success. The two posted
// notices each miss one of these conditions, and the real removal at the end meets both.
TEST_F(SummaryDownloadsTest, RemovingFromTheShelfFollowsTheRemovalAnswer) {
  logIn("r1");
  // The service must have the comic on this user's shelf before the page opens, as the page takes
  // its first title from the reply.
  serviceGet("/qz/bookshelf_action/r1/2003/0/appiphone/x");
  openPage("2003");
  ASSERT_EQ(titleOf(shelfButton()), NSLocalizedString("RemoveFromBookShalf"));
  auto& center = NSNotificationCenter::defaultCenter();
  // Disabled by hand, so that the notice below has something to undo although no removal was
  // started.
  shelfButton()->setUserInteractionEnabled(false);
  center.postNotificationName(BookshelfRemoveBookNotificationKey, nullptr,
                              Json{{"comicId", "2001"}, {"isRemoveSuccessed", true}});
  EXPECT_TRUE(shelfButton()->isUserInteractionEnabled());  // every answer frees the button
  EXPECT_EQ(titleOf(shelfButton()), NSLocalizedString("RemoveFromBookShalf"));
  center.postNotificationName(BookshelfRemoveBookNotificationKey, nullptr,
                              Json{{"comicId", "2003"}, {"isRemoveSuccessed", false}});
  EXPECT_EQ(titleOf(shelfButton()), NSLocalizedString("RemoveFromBookShalf"));
  // The shelf store's own removal, through the button.
  tap(shelfButton());
  ASSERT_TRUE(until([&] { return shelfButton()->isUserInteractionEnabled(); }));
  EXPECT_EQ(titleOf(shelfButton()), NSLocalizedString("AddToBookShalf"));
  EXPECT_FALSE(page->manager()->isInBookShelf());
}

// Runs each answer twice, once through download all and once through a single chapter's button,
// because the two share the shelf add but queue different numbers of chapters.
TEST_F(SummaryDownloadsTest, BothDownloadActionsByAnswer) {
  struct Case {
    const char* sta;
    bool noInfo;  // the answer carries no "comic_info"
    bool queues;
    BottomStatusBarState allState;      // after download all
    BottomStatusBarState chapterState;  // after a chapter's button
  };
  // Queueing and the success message are separate results: "3" and "4" queue chapters while the
  // bar stays hidden. "1" needs the comic's record as well, and without it nothing is queued.
  const Case cases[] = {
      {"1", false, true, BottomStatusBarSuccess, BottomStatusBarSuccess},
      {"3", false, true, BottomStatusBarHidden, BottomStatusBarHidden},
      {"4", false, true, BottomStatusBarHidden, BottomStatusBarHidden},
      {"5", false, false, BottomStatusBarHidden, BottomStatusBarHidden},
      {"2", false, false, BottomStatusBarHidden, BottomStatusBarHidden},
      {"0", false, false, BottomStatusBarHidden, BottomStatusBarHidden},
      {"1", true, false, BottomStatusBarHidden, BottomStatusBarHidden},
  };
  // The queue's own notices would cover the page's.
  StatusBarNotificationManager::writeValue(false, StatusBarNotificationDownloadStateKey);
  for (const auto& c : cases) {
    for (bool all : {true, false}) {
      SCOPED_TRACE(std::string("sta ") + c.sta + (c.noInfo ? " without comic_info" : "") + (all ? ", all" : ", chapter"));
      // Entry counts are checked as exact numbers, so every run starts with no entries and with
      // the comic off the shelf store. Otherwise the three entries from download all with "1"
      // would still be there when the chapter run expects one.
      DownloadManager::resetSharedManager();
      BookshelfManager::resetSharedManager();
      for (const auto& entry : DownloadRecords::queryAllChapterItems().value_or(std::vector<ChapterDownloadItem>{}))
        DownloadRecords::deleteChapterItemWithChapterId(entry.chapterId().value_or(""));
      BookshelfManager::sharedManager()->deleteItemByComicId("2005");
      // Gives every run its own user, such as "d1a", "d1c" and "d1na", so that no shelf add on the
      // service carries over to the next run.
      logIn(std::string("d") + c.sta + (c.noInfo ? "n" : "") + (all ? "a" : "c"));
      openPage("2005");
      serviceGet("/test/detail_requests/clear");
      setSwitch("shelf_add_sta", c.sta);
      setSwitch("shelf_add_no_info", c.noInfo ? "1" : "");
      bar()->resetForTesting();
      tap(all ? sortButton(SummaryViewController::kDownloadAllTag) : chapterButton(1));
      ASSERT_TRUE(until([&] { return !detailRequests().empty(); }));
      if (!all) {
        ASSERT_TRUE(until([&] { return bar()->state() != BottomStatusBarProgress; }));
      }
      // The wait above ends once the service has logged a request, which is before the page has
      // handled the answer. Only after the queue is idle can a count of zero entries mean that
      // nothing was queued.
      ASSERT_TRUE(idle());
      settle();
      // Comic 2005 lists three chapters, so download all makes three entries and a chapter's
      // button makes one.
      const std::size_t expected = c.queues ? (all ? 3u : 1u) : 0u;
      EXPECT_EQ(entryCount(), expected);
      // Only success is told apart from the rest, so a Hidden in the table stands for any state
      // other than success.
      EXPECT_EQ(bar()->state() == BottomStatusBarSuccess, (all ? c.allState : c.chapterState) == BottomStatusBarSuccess);
      if (c.queues && std::string(c.sta) == "1") {
        EXPECT_EQ(bar()->text(), "已加入书架");
        EXPECT_EQ(titleOf(shelfButton()), NSLocalizedString("RemoveFromBookShalf"));
      } else {
        EXPECT_EQ(titleOf(shelfButton()), NSLocalizedString("AddToBookShalf"));
      }
      // Without a shelf record nothing reaches the shelf store.
      if (c.noInfo) {
        EXPECT_FALSE(onShelfStore("2005"));
      }
    }
  }
}

// Download all adds entries for chapters that have none and sends failed ones back to waiting.
// Complete and paused entries keep their state, so a chapter the user paused is not restarted.
TEST_F(SummaryDownloadsTest, DownloadAllInReversedOrderOverMixedStates) {
  makeEntry("2001", "200101", ChapterDownloadStateComplete, 0);
  makeEntry("2001", "200102", ChapterDownloadStateFailed, 1);
  makeEntry("2001", "200103", ChapterDownloadStatePaused, 2);
  logIn("m1");
  openPage("2001", 2);
  tap(sortButton(SummaryViewController::kDownloadAllTag));
  // The comic has 40 chapters and three already have entries, so 37 new ones bring the total to
  // 40.
  ASSERT_TRUE(until([&] { return entryCount() == 40; }));
  settle();
  EXPECT_EQ(stateOf("200101"), ChapterDownloadStateComplete);
  EXPECT_EQ(stateOf("200102"), ChapterDownloadStateWaiting);
  EXPECT_EQ(stateOf("200103"), ChapterDownloadStatePaused);
  std::vector<std::string> missing = queued(ChapterDownloadStateWaiting);
  // The failed chapter is waiting again too, but it is an older entry. Taking it out leaves only
  // the 37 new ones for the order check.
  std::erase(missing, "200102");
  ASSERT_EQ(missing.size(), 37u);
  // Queued last chapter first.
  std::vector<std::string> expected;
  // Builds "200140" down to "200104", with a zero put before single digits, so 9 gives "200109".
  // Chapters 1 to 3 are left out because they had entries.
  for (int i = 40; i >= 4; --i) expected.push_back("2001" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  EXPECT_EQ(missing, expected);
}

// A tap pauses an entry that is downloading or waiting and puts a paused or failed one back to
// waiting. An entry in state 0 is left alone and shows no icon before or after.
TEST_F(SummaryDownloadsTest, TheChapterButtonByEntryState) {
  struct Case {
    const char* name;
    int state;
    int after;
    const char* icon;  // before the tap
    const char* iconAfter;
  };
  const Case cases[] = {
      {"downloading", ChapterDownloadStateDownloading, ChapterDownloadStatePaused, "dlmgr_item_status_icon_downloading",
       "dlmgr_item_status_icon_pause"},
      {"waiting", ChapterDownloadStateWaiting, ChapterDownloadStatePaused, "dlmgr_item_status_icon_pending",
       "dlmgr_item_status_icon_pause"},
      {"paused", ChapterDownloadStatePaused, ChapterDownloadStateWaiting, "dlmgr_item_status_icon_pause",
       "dlmgr_item_status_icon_pending"},
      {"failed", ChapterDownloadStateFailed, ChapterDownloadStateWaiting, "dlmgr_download_failed",
       "dlmgr_item_status_icon_pending"},
      {"state 0", ChapterDownloadStateNone, ChapterDownloadStateNone, "", ""},
  };
  logIn("b1");
  // Makes the page show chapter 200102 twice, in the history row and in the list, so one tap can
  // be checked on both buttons.
  setHistory("b1", "2001", "200102", 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeEntry("2001", "200102", c.state, 1);
    openPage("2001");
    // The history row at the top keeps the chapter's own row on screen too.
    auto historyButton =
        in<UIButton>(shownRow(SummaryViewController::kHistorySection, 0), SummaryViewController::kRowDownloadTag);
    // Fetched without scrolling, since moving this row to the top could push the history row off
    // screen.
    auto button = in<UIButton>(row(SummaryViewController::kChapterSection, 1), SummaryViewController::kRowDownloadTag);
    ASSERT_NE(historyButton, nullptr);
    ASSERT_NE(button, nullptr);
    // An empty name in the table means that the button is expected to have no image at all.
    EXPECT_EQ(button->imageForState(UIControlStateNormal), *c.icon ? theme(c.icon) : nullptr);
    EXPECT_EQ(historyButton->imageForState(UIControlStateNormal), *c.icon ? theme(c.icon) : nullptr);
    tap(button);
    EXPECT_EQ(stateOf("200102"), c.after);
    // The history row shows the same chapter, so its button follows.
    for (const auto& shown : {button, historyButton}) {
      EXPECT_EQ(shown->imageForState(UIControlStateNormal), *c.iconAfter ? theme(c.iconAfter) : nullptr);
    }
  }
  EXPECT_TRUE(detailRequests().empty());  // existing entries need no shelf add
  // Without an entry the row shows the download icon.
  EXPECT_EQ(iconOf(shownRow(SummaryViewController::kChapterSection, 5)), theme("download"));
}

// Marks rows with an image and a width they would not have by themselves, so any redraw wipes the
// mark. Notices for another comic or for a chapter missing from the list must leave the marks in
// place.
TEST_F(SummaryDownloadsTest, NoticesRedrawOnlyThisComicsRows) {
  makeEntry("2001", "200101", ChapterDownloadStateDownloading, 0);
  makeEntry("2001", "209999", ChapterDownloadStateDownloading, 50);  // not in the list
  makeEntry("2002", "200201", ChapterDownloadStateDownloading, 0);
  for (const char* id : {"200101", "209999", "200201"}) {
    auto record = DownloadRecords::queryChapterItemWithChapterId(id);
    record.setTotalPageSize(200);
    record.setDownloadedPageSize(50);
    (void)record.managedObjectContext()->save();
  }
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    openPage("2001", order);
    // The first of the 40 chapters is at row 0 in order 1 and at row 39 in order 2, so the notice
    // has to be mapped to the row as displayed.
    const long row = order == 1 ? 0 : 39;
    auto cell = shownRow(SummaryViewController::kChapterSection, row);
    auto icon = in<UIButton>(cell, SummaryViewController::kRowDownloadTag);
    auto bar = cell->viewWithTag(SummaryViewController::kRowProgressTag);
    // 50 of 200 pages is a quarter, giving 63.25 of 253. The local `bar` is the row's progress
    // view and hides the fixture's bar().
    EXPECT_DOUBLE_EQ(bar->frame().size.width, 0.25 * 253);  // built from the entry
    auto sentinel = theme("share_icon");
    icon->setImage(sentinel, UIControlStateNormal);
    bar->setFrame(CGRectMake(0, 38, 7, 3));
    ChapterDownloadItem::notifyDownloadingWithChapterId("200201", 100, 200);  // another comic
    ChapterDownloadItem::notifyDownloadingWithChapterId("209999", 100, 200);  // not in the list
    EXPECT_EQ(icon->imageForState(UIControlStateNormal), sentinel);
    EXPECT_DOUBLE_EQ(bar->frame().size.width, 7);
    // Only the row of the chapter itself: the first chapter's display row.
    auto other = in<UIButton>(shownRow(SummaryViewController::kChapterSection, row == 0 ? 1 : 38),
                              SummaryViewController::kRowDownloadTag);
    other->setImage(sentinel, UIControlStateNormal);
    // Scrolling to the neighbour may have moved this row off screen, so its cell is fetched again.
    cell = shownRow(SummaryViewController::kChapterSection, row);
    ChapterDownloadItem::notifyStateChangedWithChapterId("200101", ChapterDownloadStatePaused);
    EXPECT_EQ(in<UIButton>(cell, SummaryViewController::kRowDownloadTag)->imageForState(UIControlStateNormal),
              theme("dlmgr_item_status_icon_pause"));
    // A redraw from a notice measures against 252, so the same quarter gives 63 here.
    EXPECT_DOUBLE_EQ(cell->viewWithTag(SummaryViewController::kRowProgressTag)->frame().size.width, 0.25 * 252);
    EXPECT_EQ(other->imageForState(UIControlStateNormal), sentinel);
    ChapterDownloadItem::notifyStateChangedWithChapterId("200101", ChapterDownloadStateDownloading);
  }
}

// The entry says complete but its files are missing, so opening the chapter asks first. NO marks
// it failed and YES queues it again, and the reader stays closed either way.
TEST_F(SummaryDownloadsTest, TheIntegrityPromptBeforeADamagedChapter) {
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer ? "YES" : "NO");
    // Made anew for each answer, because the first one leaves the entry failed and only a complete
    // entry leads to the prompt.
    makeEntry("2001", "200103", ChapterDownloadStateComplete, 2);  // no files on disk
    openPage("2001");
    tap(chapterButton(2, SummaryViewController::kRowTitleTag));
    auto alert = UIAlertView::topVisibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "章节文件丢失，是否重新下载？");
    EXPECT_TRUE(reader->openings.empty());
    ASSERT_TRUE(UIDriver::pressAlertButton(answer));
    settle();
    EXPECT_EQ(stateOf("200103"), answer ? ChapterDownloadStateWaiting : ChapterDownloadStateFailed);
    EXPECT_TRUE(reader->openings.empty());
  }
}

// The fixture starts logged out, so this shows that a chapter already on disk opens without the
// login page.
TEST_F(SummaryDownloadsTest, ACompleteChapterOpensWithoutALogin) {
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  // A real download is needed, as makeEntry writes only a record and a chapter without files would
  // bring up the integrity prompt. It can start because the line above makes the network
  // reachable.
  DownloadManager::sharedManager()->pushDownloadChapterAndAddObserver(
      shelfEntry("2002"), 0, "200201", "第一话", service_->url(DemoRole::Web, "/comic/desc/2002/200201.json"));
  ASSERT_TRUE(until([&] { return stateOf("200201") == ChapterDownloadStateComplete; }));
  openPage("2002");
  const int logins = loginPagesShown;
  auto button = chapterButton(0);
  EXPECT_EQ(button->imageForState(UIControlStateNormal), theme("dlmgr_item_status_icon_complete"));
  tap(button);
  EXPECT_EQ(loginPagesShown, logins);
  ASSERT_EQ(reader->openings.size(), 1u);
  const auto& opening = reader->openings[0];
  // An offline opening hands the reader the chapter's download directory and leaves out jsonUrl.
  // The chapter list is still passed along.
  EXPECT_FALSE(opening.isOnline);
  EXPECT_EQ(opening.props["downloadUrl"], ChapterDownloadItem::downloadDirectoryPathWithChapterId("200201"));
  EXPECT_EQ(opening.props["pageNo"], 1);
  EXPECT_FALSE(opening.props.contains("jsonUrl"));
  EXPECT_TRUE(opening.props.contains("chapterArray"));
  EXPECT_EQ(button->imageForState(UIControlStateNormal), theme("dlmgr_item_status_icon_complete"));
}

TEST_F(SummaryDownloadsTest, TheDownloadManagerButtonHandsOverAfterAPause) {
  openPage("2001");
  // Uses the driver's tap directly, since the fixture's tap() also settles and so moves the clock,
  // which would eat into the pause being tested.
  UIDriver::tap(sortButton(SummaryViewController::kDownloadManagerTag));
  // The window takes no touches during the pause, so a second tap cannot start another hand-over.
  // Nothing is presented until the delay has passed.
  EXPECT_FALSE(window->isUserInteractionEnabled());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  clock.advance(SummaryViewController::kHandOverDelay);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_NE(presented, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<DownloadManagerViewController>(presented->topViewController()), nullptr);
  presented->dismissViewControllerAnimated(false);
  settle();
}

}  // namespace
