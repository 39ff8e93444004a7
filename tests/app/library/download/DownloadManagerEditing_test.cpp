// The download manager's edit mode and deletions, the downloading toolbar,
// opening and closing sections, start and pause all, and the ways out of
// the screen (back, and the empty hint's way to the store).

#include <filesystem>

#include "DownloadScreenSupport.h"

namespace fs = std::filesystem;

namespace {

using Screen = DownloadManagerViewController;

// The cases fill the download records, drive the screen by taps and swipes, and then compare what
// the tables show with what the manager holds, since an edit has to reach both. `table(true)` is
// the list of downloaded chapters, on which the screen opens, and `table(false)` the list still
// downloading, reached by showDownloadingTab(). Each comic is a section and each chapter a row.
// Some cases change the records behind the screen's back to see how it copes with a list that is
// out of date.
class DownloadEditingTest : public DownloadScreenTest {
 protected:
  // Two waiting chapters of comic 1001 and one of comic 1002.
  void queueTwoComics() {
    // On the screen comic 1001 becomes section 0 with two rows and comic 1002 section 1 with one,
    // which the indexes in the cases rely on.
    queueWaiting("100101");
    queueWaiting("100102");
    queueWaiting("100201", "1002");
  }
  // Equals the container's height once the toolbar has slid out below the edge, and 44 less while
  // it is in view.
  CGFloat toolbarTop() const { return screen->downloadingBottomToolbarImgVw()->frame().origin.y; }
  CGFloat containerHeight() const { return screen->downloadingParentView()->bounds().size.height; }
  // Sorted, so that comparisons don't hang on the order of the query. A failed query reads as an
  // empty list.
  std::vector<std::string> chapterIds() {
    std::vector<std::string> out;
    for (const auto& chapter : manager()->queryAllChapterItems().value_or(std::vector<ChapterDownloadItem>{}))
      out.push_back(chapter.chapterId().value_or(""));
    std::sort(out.begin(), out.end());
    return out;
  }
  // A finger across the row, then a tap on the red button it shows.
  void swipeAndDelete(long section, long rowIndex) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    auto cell = row(false, section, rowIndex);
    ASSERT_NE(cell, nullptr);
    const CGRect b = cell->bounds();
    // The finger starts 60 points in from the right edge at half the row's height, so at x = 260
    // in a row 320 wide.
    UIDriver::swipeFrom(cell, {b.size.width - 60, b.size.height / 2}, UISwipeGestureRecognizerDirectionLeft, 120);
    UIDriver::finishAnimations();
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    auto button = cell->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->window(), nullptr);
    tapAndSettle(button);
  }
};

TEST_F(DownloadEditingTest, SwipeDeleteRemovesTheRowOrTheLastRowsSection) {
  queueTwoComics();
  openScreen();
  showDownloadingTab();
  ASSERT_EQ(table(false)->numberOfSections(), 2);
  // This is chapter 100101. Comic 1001 still has 100102, so its section stays and that row moves
  // up to index 0.
  swipeAndDelete(0, 0);
  EXPECT_EQ(table(false)->numberOfSections(), 2);
  EXPECT_EQ(table(false)->numberOfRowsInSection(0), 1);
  EXPECT_EQ(in<UILabel>(row(false, 0, 0), Screen::kRowNameTag)->text(), "第100102话");
  EXPECT_EQ(chapterIds(), (std::vector<std::string>{"100102", "100201"}));

  // The only chapter of comic 1002, so the section goes with it, and the screen's cached list of
  // books has to shrink in step with the table.
  swipeAndDelete(1, 0);
  EXPECT_EQ(table(false)->numberOfSections(), 1);
  EXPECT_EQ(screen->cachedDownloadingBookItems().size(), 1u);
  EXPECT_EQ(chapterIds(), (std::vector<std::string>{"100102"}));

  swipeAndDelete(0, 0);
  EXPECT_EQ(table(false)->numberOfSections(), 0);
  EXPECT_TRUE(shows(screen->downloadingEmptyHintVw()));
  EXPECT_FALSE(screen->editBtn()->isEnabled());
}

TEST_F(DownloadEditingTest, TheHeadersDeleteButtonAsksAndYesRemovesTheComicAndItsFolders) {
  downloadChapter("100101");
  downloadChapter("100102");
  // A second comic that must come through the deletion of the first with its record and folder
  // intact.
  downloadChapter("100201", "?repeat=3", "1002");
  openScreen();
  ASSERT_EQ(table(true)->numberOfSections(), 2);
  auto count = in<UILabel>(table(true)->headerViewForSection(0), Screen::kHeaderCountTag);
  EXPECT_EQ(count->text(), "共2集");
  EXPECT_TRUE(in<UIButton>(table(true)->headerViewForSection(0), Screen::kHeaderDeleteTag)->isHidden());

  tapAndSettle(screen->editBtn());
  EXPECT_TRUE(screen->editBtn()->isSelected());
  EXPECT_TRUE(table(true)->isEditing());
  // The header is fetched again after the switch to edit mode, so the checks read the view the
  // table shows now. The delete button and the count label trade places: one is hidden whenever
  // the other shows.
  auto header = table(true)->headerViewForSection(0);
  auto deleteButton = in<UIButton>(header, Screen::kHeaderDeleteTag);
  ASSERT_NE(deleteButton, nullptr);
  EXPECT_FALSE(deleteButton->isHidden());
  EXPECT_TRUE(in<UILabel>(header, Screen::kHeaderCountTag)->isHidden());

  // A NO that deleted would move comic 1002 up to section 0, the YES would then remove that one
  // too, and the ids compared below would not match.
  for (int answer : {0, 1}) {  // NO keeps everything, YES deletes
    tapAndSettle(in<UIButton>(table(true)->headerViewForSection(0), Screen::kHeaderDeleteTag));
    auto alert = UIAlertView::topVisibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "是否删除整本漫画？");
    EXPECT_EQ(alert->title(), "提示");
    ASSERT_TRUE(UIDriver::pressAlertButton(answer));
  }
  EXPECT_EQ(chapterIds(), (std::vector<std::string>{"100201"}));
  EXPECT_FALSE(fs::exists(folderOf("100101")));
  EXPECT_FALSE(fs::exists(folderOf("100102")));
  EXPECT_TRUE(fs::exists(folderOf("100201")));
  // Comic 1002 has moved up to section 0. Edit mode is still on, as the next deletion uses the
  // header's button without another tap on edit.
  ASSERT_EQ(table(true)->numberOfSections(), 1);
  EXPECT_EQ(in<UILabel>(table(true)->headerViewForSection(0), Screen::kHeaderNameTag)->text(), "星河旅人");
  EXPECT_EQ(screen->cachedDownloadedBookItems()[0].bookId(), "1002");

  // Deleting the last comic ends edit mode.
  tapAndSettle(in<UIButton>(table(true)->headerViewForSection(0), Screen::kHeaderDeleteTag));
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  EXPECT_EQ(table(true)->numberOfSections(), 0);
  EXPECT_FALSE(screen->editBtn()->isSelected());
  EXPECT_FALSE(screen->editBtn()->isEnabled());
  EXPECT_FALSE(table(true)->isEditing());
  EXPECT_TRUE(shows(screen->downloadedEmptyHintVw()));
}

TEST_F(DownloadEditingTest, ACommandOnAComicThatLeftTheListDoesNothing) {
  queueTwoComics();
  openScreen();
  showDownloadingTab();
  tapAndSettle(screen->editBtn());
  // The header's controls are taken while comic 1002 is still listed, so that they can be used
  // after it has gone.
  auto header = table(false)->headerViewForSection(1);
  auto deleteButton = in<UIButton>(header, Screen::kHeaderDeleteTag);
  auto control = in<UIControl>(header, Screen::kHeaderControlTag);
  tapAndSettle(deleteButton);
  // Meanwhile the comic goes, from elsewhere (the detail page, say).
  manager()->deleteDownloadingItemsWithBookId("1002");
  // The alert was raised for comic 1002, which no longer exists; YES must not fall on comic 1001
  // instead.
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  EXPECT_EQ(chapterIds(), (std::vector<std::string>{"100101", "100102"}));
  // Sent straight to the control kept from before, whose comic is gone from the records but still
  // has its section in the table.
  control->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(table(false)->numberOfSections(), 2);  // the stale list, untouched
}

TEST_F(DownloadEditingTest, EditModeSlidesTheToolbarAwayAndAnEmptyListDisablesItsButtons) {
  queueTwoComics();
  openScreen();
  showDownloadingTab();
  // The list ends where the toolbar begins. In a container 400 high the toolbar's top and the
  // list's height are both 356, and the start button sits at 363.
  EXPECT_NEAR(toolbarTop(), containerHeight() - 44, 0.01);
  EXPECT_NEAR(screen->downloadingView()->frame().size.height, containerHeight() - 44, 0.01);
  EXPECT_NEAR(screen->allStartBtn()->frame().origin.y, toolbarTop() + 7, 0.01);

  tapAndSettle(screen->editBtn());
  EXPECT_TRUE(table(false)->isEditing());
  EXPECT_NEAR(toolbarTop(), containerHeight(), 0.01);
  EXPECT_NEAR(screen->downloadingView()->frame().size.height, containerHeight(), 0.01);
  // The buttons' positions are checked apart from the toolbar's: if they stayed behind, they would
  // lie over the list, which now fills the container.
  EXPECT_GE(screen->allStartBtn()->frame().origin.y, containerHeight());
  EXPECT_GE(screen->allPauseBtn()->frame().origin.y, containerHeight());

  tapAndSettle(screen->editBtn());
  EXPECT_FALSE(table(false)->isEditing());
  EXPECT_NEAR(toolbarTop(), containerHeight() - 44, 0.01);

  // Leaving the tab in edit mode ends it.
  tapAndSettle(screen->editBtn());
  showDownloadedTab();
  EXPECT_FALSE(screen->editBtn()->isSelected());
  EXPECT_FALSE(table(false)->isEditing());

  // The records are emptied while the other tab is showing; going back to the downloading tab has
  // to pick that up.
  manager()->deleteDownloadingItemsWithBookId("1001");
  manager()->deleteDownloadingItemsWithBookId("1002");
  showDownloadingTab();
  EXPECT_FALSE(screen->editBtn()->isEnabled());
  EXPECT_FALSE(screen->allStartBtn()->isEnabled());
  EXPECT_FALSE(screen->allPauseBtn()->isEnabled());
  // With nothing to start or pause the toolbar stays out of view, although edit mode is off.
  EXPECT_NEAR(toolbarTop(), containerHeight(), 0.01);
  EXPECT_TRUE(shows(screen->downloadingEmptyHintVw()));
}

TEST_F(DownloadEditingTest, StartAllAndPauseAll) {
  queueTwoComics();
  openScreen();
  showDownloadingTab();
  // Pausing comes first because the chapters are queued as waiting; starting them first would
  // change nothing that could be checked.
  tapAndSettle(screen->allPauseBtn());
  for (const auto& id : {"100101", "100102", "100201"}) EXPECT_EQ(stateOf(id), ChapterDownloadStatePaused) << id;
  EXPECT_EQ(stateIconOf(row(false, 1, 0)), theme("dlmgr_item_status_icon_pause"));
  tapAndSettle(screen->allStartBtn());
  for (const auto& id : {"100101", "100102", "100201"}) EXPECT_EQ(stateOf(id), ChapterDownloadStateWaiting) << id;
  EXPECT_EQ(stateIconOf(row(false, 1, 0)), theme("dlmgr_item_status_icon_pending"));
}

TEST_F(DownloadEditingTest, ASectionClosesByItsHeaderAndOpensAgainWhenAChapterIsQueued) {
  queueTwoComics();
  openScreen();
  showDownloadingTab();
  auto header = table(false)->headerViewForSection(0);
  auto icon = header->viewWithTag(Screen::kHeaderDropDownTag);
  // atan2(b, a) gives the angle of the icon's transform: a = 1, b = 0 is 0, the open position, and
  // a = 0, b = -1 is -π/2, the quarter turn of a closed section.
  EXPECT_NEAR(std::atan2(icon->transform().b, icon->transform().a), 0, 1e-6);
  tapAndSettle(in<UIControl>(header, Screen::kHeaderControlTag));
  // A closed section keeps its header and reports no rows; its chapters are still queued, as the
  // count of 3 further down shows.
  EXPECT_EQ(table(false)->numberOfRowsInSection(0), 0);
  EXPECT_EQ(table(false)->numberOfRowsInSection(1), 1);
  EXPECT_FALSE(screen->cachedDownloadingBookItems()[0].isSectionExpandedInDownloading());
  EXPECT_NEAR(std::atan2(icon->transform().b, icon->transform().a), -M_PI / 2, 1e-6);

  // Joins the closed comic 1001. The section must open without a tap and show the two old rows and
  // the new one.
  queueWaiting("100103");
  EXPECT_TRUE(screen->cachedDownloadingBookItems()[0].isSectionExpandedInDownloading());
  EXPECT_EQ(table(false)->numberOfRowsInSection(0), 3);
  auto reopened = table(false)->headerViewForSection(0);
  auto turned = reopened->viewWithTag(Screen::kHeaderDropDownTag);
  EXPECT_NEAR(std::atan2(turned->transform().b, turned->transform().a), 0, 1e-6);
}

TEST_F(DownloadEditingTest, BackClosesTheScreenAndTheEmptyHintGoesToTheStore) {
  // The screen is presented from a root controller here, so that there is something for the back
  // button to dismiss and a presentedViewController() to check.
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  screen = DownloadManagerViewController::create();
  nav = UINavigationController::create(screen);
  root->presentModalViewController(nav, false);
  clock.advance(0.2);
  UIDriver::finishAnimations();
  ASSERT_TRUE(shows(screen->downloadedEmptyHintVw()));
  auto store = in<UIButton>(screen->downloadedEmptyHintVw(), Screen::kHintStoreButtonTag);
  tapAndSettle(store);
  // The order matters: the tab is selected before the screen is dismissed.
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"select 2", "dismiss animated"}));

  screen->showSummaryView();
  EXPECT_EQ(shell->calls.back(), "show chain");

  tapAndSettle(screen->backBtn());
  // The dismissal is animated, so the clock has to move on before the root lets go of the screen.
  clock.advance(1);
  UIDriver::finishAnimations();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace

namespace {

class DownloadHintTest : public DownloadScreenTest {};

// While chapters keep joining the queue (a long "download all"), the
// downloading tab's empty hint stays away from the full list: it neither
// shows nor starts fading in again on each change.
TEST_F(DownloadHintTest, TheEmptyHintStaysAwayWhileChaptersKeepJoiningTheList) {
  queueWaiting("100101");
  openScreen();
  showDownloadingTab();
  auto hint = screen->downloadingEmptyHintVw();
  ASSERT_NE(hint, nullptr);
  ASSERT_FALSE(shows(hint));
  for (const auto& id : {"100102", "100103", "100104", "100105"}) {
    queueWaiting(id);
    clock.advance(0.05);  // mid-way through any fade
    // The presentation layer holds the opacity on screen in the middle of an animation, while the
    // view's own value may already be the final one; a fade that had just begun would show only
    // here.
    EXPECT_TRUE(hint->isHidden() || hint->layer()->presentationLayer()->opacity() < 0.01) << id;
  }
  EXPECT_EQ(table(false)->numberOfRowsInSection(0), 5);
  // Emptying the list brings it back.
  manager()->deleteDownloadingItemsWithBookId("1001");
  // Going to the other tab and back makes the screen look at the emptied list again.
  showDownloadedTab();
  showDownloadingTab();
  EXPECT_TRUE(shows(hint));
}

}  // namespace
