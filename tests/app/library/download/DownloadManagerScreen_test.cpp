// The download manager screen against the demo service: its tabs and empty
// hints, rows that follow a running download, the row's action, opening a
// downloaded chapter and the prompt for a chapter whose files went missing.

#include <cmath>
#include <filesystem>

#include "DownloadScreenSupport.h"

namespace fs = std::filesystem;

namespace {

using Screen = DownloadManagerViewController;

// Drives the download manager screen on top of the live download queue and reads back what its
// lists, hints, buttons and icons show. Tests put chapters in place first (waiting, running or
// finished), then call openScreen, and only then use the row, table and tap helpers, which work on
// the current screen. Those helpers take true for the downloaded list and false for the
// downloading one. Later changes go through the shared download, network and theme managers, so
// rows are looked up again after each change. Tests that open several screens let go of the old
// one at the end of each pass.
TEST_F(DownloadScreenTest, OpensOnTheDownloadedTabAndQueuedChaptersShowOnlyOnTheDownloadingTab) {
  queueWaiting("100101");
  queueWaiting("100102");
  openScreen();
  EXPECT_TRUE(screen->isInDownloaded());
  EXPECT_TRUE(screen->downloadCompleteBtn()->isSelected());
  EXPECT_FALSE(screen->downloadingBtn()->isSelected());
  // Waiting chapters add no section here, so the hint shows and there is nothing to edit.
  EXPECT_EQ(table(true)->numberOfSections(), 0);
  EXPECT_TRUE(shows(screen->downloadedEmptyHintVw()));
  EXPECT_FALSE(screen->editBtn()->isEnabled());
  EXPECT_EQ(screen->downloadingBtn()->titleForState(UIControlStateNormal), "下载中");

  showDownloadingTab();
  EXPECT_FALSE(screen->isInDownloaded());
  EXPECT_TRUE(screen->downloadingBtn()->isSelected());
  EXPECT_FALSE(screen->downloadCompleteBtn()->isSelected());
  // The downloading list slid in where the downloaded list was.
  EXPECT_NEAR(screen->downloadingParentView()->frame().origin.x, 0, 0.01);
  // Its right edge at 0 puts the downloaded list just past the left side of the window; going back
  // moves the downloading list off to the right instead.
  EXPECT_NEAR(CGRectGetMaxX(screen->downloadedView()->frame()), 0, 0.01);
  EXPECT_NEAR(screen->segSelectedBgView()->center().x, screen->downloadingBtn()->center().x, 0.01);
  // Sections stand for comics and rows for chapters: both chapters belong to one comic, so one
  // section holds two rows and its header counts 2.
  ASSERT_EQ(table(false)->numberOfSections(), 1);
  EXPECT_EQ(table(false)->numberOfRowsInSection(0), 2);
  EXPECT_FALSE(shows(screen->downloadingEmptyHintVw()));
  EXPECT_TRUE(screen->editBtn()->isEnabled());
  EXPECT_TRUE(screen->allStartBtn()->isEnabled());
  auto header = table(false)->headerViewForSection(0);
  EXPECT_EQ(in<UILabel>(header, Screen::kHeaderCountTag)->text(), "共2集");
  EXPECT_EQ(in<UILabel>(header, Screen::kHeaderNameTag)->text(), "星河旅人");
  EXPECT_EQ(in<UILabel>(row(false, 0, 0), Screen::kRowNameTag)->text(), "第100101话");
  // The separator shows only under a section's last row.
  EXPECT_TRUE(in<UIView>(row(false, 0, 0), Screen::kRowSeparatorTag)->isHidden());
  EXPECT_FALSE(in<UIView>(row(false, 0, 1), Screen::kRowSeparatorTag)->isHidden());
  EXPECT_EQ(stateIconOf(row(false, 0, 0)), theme("dlmgr_item_status_icon_pending"));
  EXPECT_EQ(sizeTextOf(row(false, 0, 0)), std::nullopt);  // waiting, no description yet

  showDownloadedTab();
  EXPECT_TRUE(screen->isInDownloaded());
  EXPECT_NEAR(screen->downloadedView()->frame().origin.x, 0, 0.01);
  EXPECT_NEAR(screen->downloadingParentView()->frame().origin.x, 320, 0.01);
  // The edit button follows the list in view: the downloaded list is empty, so it is off again
  // although two chapters still wait on the other tab.
  EXPECT_FALSE(screen->editBtn()->isEnabled());
}

TEST_F(DownloadScreenTest, ARunningDownloadRefillsOnlyItsRowThenMovesToTheDownloadedList) {
  openScreen();
  showDownloadingTab();
  // Samples are taken while the notices arrive, because the row has left this list by the time the
  // wait below returns.
  std::vector<float> bars;
  std::vector<std::string> sizes;
  std::vector<long> cellRequests;
  // Raw pointers kept only to compare identity; they are not followed later, when the cells may be
  // gone.
  std::vector<UITableViewCell*> cells;
  auto token = manager()->addObserver([&](const NSNotification& note) {
    // Only progress notices are type 1. State changes come as type 0, and the one to complete
    // takes the row out of this list.
    if (note.userInfo[DownloadUserInfoKeyNotificationType] != 1u) return;
    auto cell = row(false, 0, 0);
    // A failed ASSERT in here leaves only the lambda, not the test; the count of samples checked
    // after the download then comes up short.
    ASSERT_NE(cell, nullptr);
    bars.push_back(barOf(cell)->downloadPercent());
    // A hidden label is recorded as the word "hidden", so it still compares as different from any
    // size.
    sizes.push_back(sizeTextOf(cell).value_or("hidden"));
    cellRequests.push_back(table(false)->cellRequestCount());
    cells.push_back(cell.get());
  });
  // repeat=4 yields four pages, hence five samples: one for the description and one for each page.
  push("100101", "?repeat=4");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete, 60));

  // One progress notice after the description and after each page.
  ASSERT_EQ(bars.size(), 5u);
  // Starts at 1 because each sample is held against the one before it. The bar must strictly grow,
  // while the cell and the table's request count must stay those of the first sample.
  for (std::size_t i = 1; i < bars.size(); ++i) {
    EXPECT_GT(bars[i], bars[i - 1]) << i;
    EXPECT_NE(sizes[i], sizes[i - 1]) << i;
    EXPECT_EQ(cellRequests[i], cellRequests[0]) << "a table was reloaded for progress";
    EXPECT_EQ(cells[i], cells[0]);
  }
  // The first sample comes with the description, before any page is stored, and the last with the
  // final page, so the bar runs the full way from 0 to 1.
  EXPECT_FLOAT_EQ(bars.front(), 0.0f);
  EXPECT_FLOAT_EQ(bars.back(), 1.0f);
  // Complete: it left the downloading list and the downloaded list has it.
  EXPECT_EQ(table(false)->numberOfSections(), 0);
  EXPECT_TRUE(shows(screen->downloadingEmptyHintVw()));
  // Start-all and edit go off with the last row, as they have nothing left to act on.
  EXPECT_FALSE(screen->allStartBtn()->isEnabled());
  EXPECT_FALSE(screen->editBtn()->isEnabled());
  showDownloadedTab();
  ASSERT_EQ(table(true)->numberOfSections(), 1);
  auto done = row(true, 0, 0);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(stateIconOf(done), theme("dlmgr_item_status_icon_complete"));
  EXPECT_FLOAT_EQ(barOf(done)->downloadPercent(), 1.0f);
  EXPECT_FALSE(shows(screen->downloadedEmptyHintVw()));
}

TEST_F(DownloadScreenTest, SizeTextAndProgressOfARow) {
  // Sizes are in bytes; an empty text means the row's size label is hidden.
  struct Case {
    const char* name;
    int state;
    std::int64_t downloaded, total;
    std::optional<std::string> text;
    float bar;
  };
  // One M is 1048576 bytes. Half of 3M is 1572864 bytes and reads 1.50M; 123456 bytes is 0.1177M
  // and rounds to 0.12M, with a bar of 123456 / 2359296, about 0.052. A complete chapter ignores
  // its downloaded size, so 1M of 3M still reads as full, and a total of 0 must give a bar of 1 or
  // 0 by state instead of a division by zero.
  const std::int64_t M = 1 << 20;
  const Case cases[] = {
      {"complete shows its total twice", ChapterDownloadStateComplete, M, 3 * M, "3.00M/3.00M", 1.0f},
      {"complete without a total is hidden, full", ChapterDownloadStateComplete, 0, 0, std::nullopt, 1.0f},
      {"waiting without a description is hidden", ChapterDownloadStateWaiting, 0, 0, std::nullopt, 0.0f},
      {"downloading half", ChapterDownloadStateDownloading, 3 * M / 2, 3 * M, "1.50M/3.00M", 0.5f},
      {"paused, two decimals", ChapterDownloadStatePaused, 123456, 2 * M + M / 4, "0.12M/2.25M",
       123456.0f / (2 * M + M / 4)},
      {"failed at nothing", ChapterDownloadStateFailed, 0, 5 * M, "0.00M/5.00M", 0.0f},
  };
  auto book = manager()->queryAndGenerateBookItemWithBookshelfItem(shelfItem("1001"));
  for (const auto& c : cases) {
    // The case's name goes into the chapter id, so every case gets a record of its own under the
    // one comic.
    auto chapter = manager()->queryAndGenerateChapterItemWithBookItem(book, 1, std::string("x") + c.name, "n",
                                                                      "http://x", ChapterDownloadStateWaiting);
    chapter.setDownloadState(c.state);
    chapter.setDownloadedPageSize(c.downloaded);
    chapter.setTotalPageSize(c.total);
    // Both are static and work from the record alone, so no screen is opened here.
    EXPECT_EQ(Screen::sizeTextOfChapter(chapter), c.text) << c.name;
    EXPECT_FLOAT_EQ(Screen::progressOfChapter(chapter), c.bar) << c.name;
  }
  // The bar never draws outside its track, whatever the record says.
  auto bar = DownloadProgressView::create(CGRectMake(0, 0, 80, 10));
  // Values past an end go to that end: 1.7 to 1 and -0.2 to 0. NaN compares false with everything,
  // so a clamp made of plain comparisons could let it through; it has to end as 0.
  for (const auto& [given, drawn] : std::vector<std::pair<float, float>>{
           {0.25f, 0.25f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}}) {
    bar->setDownloadPercent(given);
    EXPECT_FLOAT_EQ(bar->downloadPercent(), drawn) << given;
  }
  // The view does not cut off what it draws, so the clamped value is what keeps the fill inside
  // the track.
  EXPECT_FALSE(bar->clipsToBounds());
}

TEST_F(DownloadScreenTest, ATurnOfThemeRedrawsTheScreensImages) {
  queueWaiting("100101");
  openScreen();
  showDownloadingTab();
  // Kept from before the switch, to prove that the image really changes and not merely that it
  // matches the lookup made afterwards.
  auto day = screen->editBtn()->imageForState(UIControlStateNormal);
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  EXPECT_NE(screen->editBtn()->imageForState(UIControlStateNormal), day);
  EXPECT_EQ(screen->editBtn()->imageForState(UIControlStateNormal), theme("bookshelf_edit_btn_icon"));
  EXPECT_EQ(screen->bottomBarBg()->image(), theme("dlmgr_bottom_bar_bg"));
  EXPECT_EQ(stateIconOf(row(false, 0, 0)), theme("dlmgr_item_status_icon_pending"));
  // The theme manager is shared by the whole process, so Day is put back before the test ends.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

TEST_F(DownloadScreenTest, TappingAChapterPausesItAndTappingAgainQueuesIt) {
  struct Case {
    NetworkStatus network;
    int resumed;  // the state after the second tap
  };
  for (const Case c : {Case{NetworkStatus::NotReachable, ChapterDownloadStateWaiting},
                       Case{NetworkStatus::ReachableViaWiFi, ChapterDownloadStateDownloading}}) {
    SCOPED_TRACE(static_cast<int>(c.network));
    // The managers are shared and would carry the first pass's chapter into the second, so they
    // are dropped before the folder is emptied.
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    fs::remove_all(ChapterDownloadItem::downloadRootPath());
    queueWaiting("100101");
    openScreen();
    showDownloadingTab();
    auto button = in<UIButton>(row(false, 0, 0), Screen::kRowStateButtonTag);
    ASSERT_NE(button, nullptr);
    tapAndSettle(button);
    EXPECT_EQ(stateOf("100101"), ChapterDownloadStatePaused);
    EXPECT_EQ(stateIconOf(row(false, 0, 0)), theme("dlmgr_item_status_icon_pause"));

    // The network changes while the chapter is paused, so it starts nothing by itself; the second
    // tap alone decides between waiting and downloading.
    NetworkMonitor::shared().setStatus(c.network);
    // The button is looked up again, since the row may have been rebuilt after the first tap.
    tapAndSettle(in<UIButton>(row(false, 0, 0), Screen::kRowStateButtonTag));
    EXPECT_EQ(stateOf("100101"), c.resumed);
    const char* icon = c.resumed == ChapterDownloadStateWaiting ? "dlmgr_item_status_icon_pending"
                                                                 : "dlmgr_item_status_icon_downloading";
    EXPECT_EQ(stateIconOf(row(false, 0, 0)), theme(icon));
    // A tap anywhere on the row acts as its button does.
    UIDriver::tap(row(false, 0, 0), CGPointMake(150, 20));
    UIDriver::wait(0.3);
    UIDriver::finishAnimations();
    // Both passes meet here: a waiting and a downloading chapter alike are paused by a tap.
    EXPECT_EQ(stateOf("100101"), ChapterDownloadStatePaused);
    EXPECT_FALSE(table(false)->indexPathForSelectedRow().has_value());
    // Window, test and navigation controller can each keep the screen alive, so all three let go
    // before the next pass opens another.
    window->setRootViewController(nullptr);
    screen.reset();
    nav.reset();
  }
}

TEST_F(DownloadScreenTest, ACompleteIntactChapterOpensInTheReaderWithItsFolder) {
  downloadChapter("100101");
  openScreen();
  tapAndSettle(row(true, 0, 0));
  ASSERT_EQ(reader->openings.size(), 1u);
  const auto& opening = reader->openings[0];
  // downloadUrl carries the chapter's local folder, not the address it was downloaded from, which
  // goes with isOnline being false below.
  EXPECT_EQ(opening.props, (Json{{"bookId", "1001"},
                                 {"bookName", "星河旅人"},
                                 {"chapterId", "100101"},
                                 {"authorId", "77"},
                                 {"shareImgUrl", "http://img/c_b.jpg"},  // the shelf keeps the big cover
                                 {"downloadUrl", folderOf("100101")},
                                 {"chapterName", "第100101话"}}));
  EXPECT_FALSE(opening.isOnline);
  EXPECT_FALSE(opening.hasDelegate);
  EXPECT_FALSE(opening.isFromStore);
  EXPECT_EQ(opening.navCtl, nav);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  // In edit mode a complete chapter does not open.
  tapAndSettle(screen->editBtn());
  // Sends the button's action directly instead of a touch, so its handler runs however edit mode
  // lays out the row. The list of openings accumulates, so a count still at 1 means nothing new
  // opened.
  in<UIButton>(row(true, 0, 0), Screen::kRowStateButtonTag)->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(reader->openings.size(), 1u);
}

// Leaves a test with the prompt already raised: downloadAndLose comes first, then prompt() fetches
// the alert to check.
class IntegrityPromptTest : public DownloadScreenTest {
 protected:
  // A downloaded chapter of three pages that lost `missing` from its folder.
  void downloadAndLose(const std::string& missing) {
    // The file goes only after the download has finished, so the record still says complete while
    // the folder does not; the tap on the row brings that out.
    downloadChapter("100101");
    fs::remove(folderOf("100101") + "/" + missing);
    openScreen();
    tapAndSettle(row(true, 0, 0));
  }
  // Gives the topmost alert only if it is the missing-files question, otherwise null, so an
  // unrelated alert fails the caller's check.
  UIAlertView::Ptr prompt() {
    auto alert = UIAlertView::topVisibleAlert();
    return alert && alert->message() == "章节文件丢失，是否重新下载？" ? alert : nullptr;
  }
};

TEST_F(IntegrityPromptTest, AnswersKeepTheIntactCountsAndMoveToTheDownloadingTab) {
  struct Case {
    const char* answer;
    // Index 1 is yes and 0 is no, the reverse of the Wi-Fi question in the queue tests, where yes
    // is 0.
    int button;
    int state;
    const char* icon;
  };
  for (const Case c : {Case{"YES", 1, ChapterDownloadStateWaiting, "dlmgr_item_status_icon_pending"},
                       Case{"NO", 0, ChapterDownloadStateFailed, "dlmgr_download_failed"}}) {
    SCOPED_TRACE(c.answer);
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    fs::remove_all(ChapterDownloadItem::downloadRootPath());
    // The pass before ended without a network, and the chapter could not be downloaded again that
    // way.
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    // Page 1 of pages 0 to 2 is lost, which leaves two intact.
    downloadAndLose(ChapterDownloadItem::pageFileName(1));
    auto alert = prompt();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "否");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "是");
    EXPECT_TRUE(reader->openings.empty());
    // The folder is measured before the answer, so the record can be compared with what is really
    // on disk; the counts are filled in even though the check returns false.
    std::int32_t total = 0, intact = 0;
    std::int64_t totalSize = 0, intactSize = 0;
    auto record = DownloadRecords::queryChapterItemWithChapterId("100101");
    ASSERT_FALSE(record.checkChapterIntegratedWithOutTotalPages(&total, &intact, &totalSize, &intactSize));
    ASSERT_EQ(intact, 2);

    NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);  // a resumed chapter stays waiting
    ASSERT_TRUE(UIDriver::pressAlertButton(c.button));
    // Read afresh, because the answer changes the stored record.
    record = DownloadRecords::queryChapterItemWithChapterId("100101");
    EXPECT_EQ(record.downloadState(), c.state);
    EXPECT_EQ(record.downloadedPageCount(), 2);
    EXPECT_EQ(record.downloadedPageSize(), intactSize);
    // Either answer leads to the downloading tab, since a waiting or a failed chapter is listed
    // there and no longer among the downloaded ones.
    EXPECT_FALSE(screen->isInDownloaded());
    ASSERT_EQ(table(false)->numberOfSections(), 1);
    EXPECT_EQ(stateIconOf(row(false, 0, 0)), theme(c.icon));
    showDownloadedTab();
    EXPECT_EQ(table(true)->numberOfSections(), 0);
    EXPECT_TRUE(shows(screen->downloadedEmptyHintVw()));
    window->setRootViewController(nullptr);
    screen.reset();
    nav.reset();
  }
}

TEST_F(IntegrityPromptTest, AChapterWithoutItsDescriptionStartsOverFromZero) {
  // The three pages are still on disk, but without the description none of them is counted.
  downloadAndLose(ChapterDescriptionFileName);
  ASSERT_NE(prompt(), nullptr);
  // Without a network the chapter cannot start again, so the zeros below are those set by the
  // answer and not an early stage of a new download.
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  auto record = DownloadRecords::queryChapterItemWithChapterId("100101");
  EXPECT_EQ(record.downloadState(), ChapterDownloadStateWaiting);
  EXPECT_EQ(record.downloadedPageCount(), 0);
  EXPECT_EQ(record.downloadedPageSize(), 0);
}

TEST_F(IntegrityPromptTest, AnAnswerAfterTheChapterWasDeletedDoesNothing) {
  downloadAndLose(ChapterDownloadItem::pageFileName(0));
  ASSERT_NE(prompt(), nullptr);
  // Deleted while the prompt is still up, so the answer finds no record for its chapter.
  manager()->deleteItemWithChapterId("100101");
  // The log begins after the deletion; otherwise the deletion's own notices would be in it.
  DownloadNotificationLog log;
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  // The answer must not bring the record back, send a notice or switch the tab.
  EXPECT_FALSE(DownloadRecords::queryChapterItemWithChapterId("100101"));
  EXPECT_TRUE(log.received.empty());
  EXPECT_TRUE(screen->isInDownloaded());
}

TEST_F(DownloadScreenTest, TheScreenThatWentHearsNothingMore) {
  queueWaiting("100101");
  openScreen();
  // A weak pointer, so that the test itself does not keep the screen alive.
  std::weak_ptr<DownloadManagerViewController> gone = screen;
  UIDriver::tap(screen->downloadingBtn());  // the slide is still running
  window->setRootViewController(nullptr);
  screen.reset();
  nav.reset();
  // Already gone with the slide unfinished: neither the animation nor the screen's subscriptions
  // may own it.
  EXPECT_TRUE(gone.expired());
  // From here on the slide's end, a state change, a theme change and a passing second each come
  // after the screen's end. Reaching the last line without a crash is the result.
  UIDriver::finishAnimations();
  manager()->pauseDownloadChapterWithChapterId("100101");
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  clock.advance(1);
  SUCCEED();
}

}  // namespace
