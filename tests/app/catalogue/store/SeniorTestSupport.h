#pragma once
// Fixture of the senior column's tests: the store fixture plus the senior
// column brought on show, its lists and tags, taps on tags and tiles, the
// screen presented on the root, and waits for a list's answer.

#include "StoreTestSupport.h"
#include "catalogue/store/BookStoreSeniorSortOfTwoController.h"
#include "catalogue/store/BookStoreSeniorViewController.h"
#include "catalogue/store/BooksSetView.h"
#include "ui/UINavigationController.h"

class SeniorTest : public StoreTest {
 protected:
  BookStoreSeniorViewController::Ptr senior() const { return store()->seniorColumn(); }
  BookStoreContentController::Ptr list(std::size_t index) const {
    const auto& lists = senior()->contentTableCtlArray();
    return index < lists.size() ? lists[index] : nullptr;
  }
  // Launches (with the column list unless told) and shows the senior
  // column through its menu button, its first list answered.
  void showSenior(bool waitForColumnList = true) {
    launch(waitForColumnList);
    UIDriver::tap(store()->topMenuBar()->buttonAtPosition(2));
    UIDriver::finishAnimations();
    settle(list(0));
  }
  void settle(const BookStoreContentController::Ptr& content, double seconds = 10) {
    ASSERT_TRUE(content);
    ASSERT_TRUE(clock.runUntil([&] { return !content->isRequesting(); }, seconds));
    UIDriver::finishAnimations();
  }
  // The visible cell of the tag list's row, tapped through the window.
  void tapTag(long row) {
    auto table = senior()->tagTableCtl()->tableView();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell) << row;
    UIDriver::tap(cell);
  }
  // The grid tiles on screen, in the order of their rows.
  static std::vector<BooksSetView::Ptr> tiles(const BookStoreContentController::Ptr& grid) {
    std::vector<BooksSetView::Ptr> found;
    for (long row = 0; row < grid->tableView()->numberOfRowsInSection(0); ++row) {
      auto cell = grid->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
      if (!cell) continue;
      for (const auto& sub : cell->contentView()->subviews())
        if (auto tile = std::dynamic_pointer_cast<BooksSetView>(sub)) found.push_back(tile);
    }
    return found;
  }
  static bool tilePicturesShown(const BookStoreContentController::Ptr& grid) {
    const auto shown = tiles(grid);
    for (const auto& tile : shown)
      if (tile->coverImageName()) return false;
    return !shown.empty();
  }
  // The root of the screen presented on the application's navigation
  // controller, or the one presented on that.
  UIViewController::Ptr presentedRoot(int depth = 1) const {
    UIViewController::Ptr host = delegate->navController();
    for (int i = 0; i < depth && host; ++i) host = host->presentedViewController();
    auto nav = std::dynamic_pointer_cast<UINavigationController>(host);
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  // Taps a grid tile and lets its 0.3 s and the presentation pass.
  BookStoreSeniorSortOfTwoController::Ptr openCategory(const BooksSetView::Ptr& tile) {
    UIDriver::tap(tile);
    UIDriver::wait(BooksSetView::kOpenDelay);
    UIDriver::finishAnimations();
    return std::dynamic_pointer_cast<BookStoreSeniorSortOfTwoController>(presentedRoot());
  }
  void settleCategory(const BookStoreSeniorSortOfTwoController::Ptr& screen) {
    ASSERT_TRUE(screen);
    ASSERT_TRUE(clock.runUntil([&] { return !screen->isRequesting(); }, 10));
    UIDriver::finishAnimations();
  }
};
