/*
 * Puts the download manager screen into a test window, drives it with taps and reads its rows back
 * for checks. SetUp starts the demo service and installs the recorders for the reader and the
 * shell; openScreen must then be called before a helper that uses the screen or its tables. Taps
 * and waits run on the test clock and finish their animations, so checks see settled views. Row
 * helpers find the parts of a cell by the screen's tag constants and return null or nothing when a
 * part is absent.
 */
#pragma once
// Fixture of the download manager screen's tests: the download fixture plus
// a key window, clean UI state, a recording reader and a recording app
// shell, and helpers that open the screen, switch tabs and find rows.

#include <optional>
#include <string>
#include <vector>

#include "../../AppUiReset.h"
#include "../../RecordingReader.h"
#include "DownloadTestSupport.h"
#include "UIDriver.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "graphics/UIImage.h"
#include "library/download/DownloadManagerViewController.h"
#include "library/download/DownloadProgressView.h"
#include "library/shelf/LibraryShellHooks.h"
#include "services/Analytics.h"
#include "shell/ReaderServices.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"

// What the screen asked of the app shell, in order.
class RecordingShell : public LibraryShellNavigation {
 public:
  // Calls are kept as text with their argument, so one list shows both what was asked and in which
  // order: index 2 becomes "select 2".
  void selectBottomBarChannel(int index) override { calls.push_back("select " + std::to_string(index)); }
  void dismissRootModalViewControllerAnimated(bool animated) override {
    calls.push_back(std::string("dismiss ") + (animated ? "animated" : "at once"));
  }
  void showRootModalChainViews() override { calls.push_back("show chain"); }
  std::vector<std::string> calls;
};

class DownloadScreenTest : public DownloadTest {
 protected:
  // The base SetUp has to come first, because it replaces the shared managers and the service is
  // started on top of that. UI state is reset before the window is created, so the new key window
  // is not affected by the reset.
  void SetUp() override {
    DownloadTest::SetUp();
    startService();
    resetUi();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    // The fixture keeps its own reference to the recorder it installs, so a test can read what was
    // recorded afterwards.
    reader = std::make_shared<RecordingReader>();
    ReaderServices::setShared(reader);
    shell = std::make_shared<RecordingShell>();
    LibraryShellHooks::setShellNavigation(shell);
  }
  void TearDown() override {
    // Running animations are brought to their end while their views still exist; only then are
    // alerts closed and the screen, its navigation controller and the window released.
    UIDriver::finishAnimations();
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    screen.reset();
    nav.reset();
    window.reset();
    // The hooks are global, so they are emptied here; otherwise the next test would still report
    // to this test's recorders.
    ReaderServices::setShared({});
    LibraryShellHooks::setShellNavigation({});
    resetUi();
    DownloadTest::TearDown();
  }
  static void resetUi() {
    resetAppUiState();
  }

  // Opens the screen in a navigation controller as the window's root and
  // lets its first reading of the downloaded list run.
  void openScreen() {
    screen = DownloadManagerViewController::create();
    nav = UINavigationController::create(screen);
    window->setRootViewController(nav);
    // The clock goes 0.05 seconds past the delay, so the first load is already due and not just on
    // the edge.
    clock.advance(DownloadManagerViewController::kFirstLoadDelay + 0.05);
    UIDriver::finishAnimations();
  }
  void tapAndSettle(const UIView::Ptr& view) {
    UIDriver::tap(view);
    UIDriver::finishAnimations();
  }
  void showDownloadingTab() { tapAndSettle(screen->downloadingBtn()); }
  void showDownloadedTab() { tapAndSettle(screen->downloadCompleteBtn()); }

  UITableView::Ptr table(bool downloaded) const { return downloaded ? screen->downloadedView() : screen->downloadingView(); }
  UITableViewCell::Ptr row(bool downloaded, long section, long index) {
    // Layout runs before the lookup so that pending changes have become cells. The arguments are
    // section first, then row: row(true, 0, 2) is the third row of the first section in the
    // downloaded table.
    auto t = table(downloaded);
    t->layoutIfNeeded();
    return t->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, section));
  }
  template <class T>
  static std::shared_ptr<T> in(const UIView::Ptr& view, int tag) {
    // A null view, an unknown tag and a view of another type all give null, so callers need one
    // check.
    return view ? std::dynamic_pointer_cast<T>(view->viewWithTag(tag)) : nullptr;
  }
  static DownloadProgressView::Ptr barOf(const UITableViewCell::Ptr& cell) {
    auto container = cell ? cell->viewWithTag(DownloadManagerViewController::kRowProgressContainerTag) : nullptr;
    // The bar is expected as the container's first subview; front() on an empty list would be
    // undefined, hence the check before it.
    if (!container || container->subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<DownloadProgressView>(container->subviews().front());
  }
  static std::optional<std::string> sizeTextOf(const UITableViewCell::Ptr& cell) {
    auto label = in<UILabel>(cell, DownloadManagerViewController::kRowSizeTag);
    // A hidden label counts as no text, which keeps "not shown" apart from "shown but empty".
    if (!label || label->isHidden()) return std::nullopt;
    return label->text();
  }
  static UIImage::Ptr stateIconOf(const UITableViewCell::Ptr& cell) {
    auto button = in<UIButton>(cell, DownloadManagerViewController::kRowStateButtonTag);
    return button ? button->imageForState(UIControlStateNormal) : nullptr;
  }
  static UIImage::Ptr theme(const std::string& name) { return ThemeManager::sharedInstance().imageNamed(name); }
  // A hint in the middle of a fade does not count as shown. The limit of 0.99 instead of 1 leaves
  // room for rounding at the end of the fade.
  static bool shows(const UIView::Ptr& hint) { return hint && !hint->isHidden() && hint->alpha() > 0.99; }

  // Downloads a sample chapter of comic 1001 to completion.
  void downloadChapter(const std::string& chapterId, const std::string& query = "?repeat=3",
                       const std::string& comicId = "1001") {
    push(chapterId, query, comicId);
    // Waits up to 60 seconds, twice the default of waitForState.
    ASSERT_TRUE(waitForState(chapterId, ChapterDownloadStateComplete, 60));
  }
  // Queues a chapter that stays waiting (no network).
  void queueWaiting(const std::string& chapterId, const std::string& comicId = "1001") {
    // The network is taken away before the push, so the chapter has no chance to start. The status
    // stays that way for the rest of the test, until the next SetUp sets WiFi again.
    NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
    push(chapterId, "?repeat=3", comicId);
  }

  UIWindow::Ptr window;
  std::shared_ptr<RecordingReader> reader;
  std::shared_ptr<RecordingShell> shell;
  // Null until openScreen runs, as is the navigation controller.
  DownloadManagerViewController::Ptr screen;
  UINavigationController::Ptr nav;
};
