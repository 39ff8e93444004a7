#pragma once
// Fixture of the detail page's tests: the demo service (its switches
// cleared), fresh shelf and download managers, a key window, a recording
// reader, the shared app context logged in or out, and helpers that open
// the page over a navigation controller, find its rows and wait for its
// requests.

#include <optional>
#include <string>
#include <vector>

#include "../../AppUiReset.h"
#include "../../RecordingReader.h"
#include "../CatalogueTestSupport.h"
#include "HttpQueueIdle.h"
#include "UIDriver.h"
#include "catalogue/detail/SummaryCache.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "graphics/UIImage.h"
#include "library/download/DownloadManager.h"
#include "library/download/DownloadRecords.h"
#include "library/shelf/BookshelfManager.h"
#include "net/NetworkMonitor.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/ReaderServices.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

class SummaryPageTest : public CatalogueServiceTest {
 protected:
  void SetUp() override {
    CatalogueServiceTest::SetUp();
    for (const char* name : {"vote_mode", "ticket_mode", "ticket_url", "detail_delay_ms", "shelf_add_sta", "shelf_add_no_info"})
      setSwitch(name, "");
    serviceGet("/test/detail_requests/clear");
    // Queued chapters stay waiting: no download starts on its own.
    NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    resetUi();
    AppContext::sharedContext()->installAsLoginState();
    AppContext::sharedContext()->koludravo()->setAuthorizePresenter(
        [this](const KoluDravoParams&, std::weak_ptr<KoluDravoAuthorizeViewDelegate>) { ++loginPagesShown; });
    logOut();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    reader = std::make_shared<RecordingReader>();
    ReaderServices::setShared(reader);
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    page.reset();
    nav.reset();
    window.reset();
    ReaderServices::setShared({});
    logOut();
    AppContext::sharedContext()->koludravo()->setAuthorizePresenter(nullptr);
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    resetUi();
    CatalogueServiceTest::TearDown();
  }
  static void resetUi() {
    resetAppUiState();
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  }

  // ---- Account ----
  void logIn(const std::string& uid) {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken("token-" + uid);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  }
  void logOut() {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(std::nullopt);
    dravo->setAccessToken(std::nullopt);
    dravo->setExpirationDate(std::nullopt);
  }
  // Ends the login the gate started as the user cancelling it.
  void cancelLogin() {
    auto context = AppContext::sharedContext();
    context->koludravoLogInDidCancel(*context->koludravo());
  }

  // ---- The page ----
  // Opens the page of a comic in a navigation controller as the window's
  // root and waits for its first fetch.
  void openPage(const std::string& comicId, std::optional<int> order = std::nullopt, const std::string& name = "名字") {
    page = SummaryViewController::initWithBookName(name, comicId);
    if (order) page->setOrder(*order);
    nav = UIBGNavigationController::initWithRootViewController(page);
    window->setRootViewController(nav);
    waitForFetch();
  }
  void waitForFetch() {
    EXPECT_TRUE(clock.runUntil([&] { return !page->isRequesting(); }));
    settle();
  }
  // Ends animations and the header's delayed finish.
  void settle() {
    UIDriver::finishAnimations();
    clock.advance(RefreshTableHeaderView::kFinishDelaySeconds + 0.01);
    UIDriver::finishAnimations();
  }
  // Waits until no request runs and their answers have been handled.
  bool idle() {
    const bool done = clock.runUntil(httpQueueIdle);
    // A finished request posts its answer to the main loop just after it
    // stops counting: a few more turns of the loop take it in.
    int turns = 0;
    clock.runUntil([&turns] { return ++turns > 5; });
    clock.drain();
    return done;
  }
  // Runs the run loop until `done` (requests answer on real time).
  bool until(const std::function<bool()>& done) { return clock.runUntil(done); }

  UITableViewCell::Ptr row(long section, long index) {
    auto table = page->tableView();
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, section));
  }
  // Scrolls a row into view and answers it.
  UITableViewCell::Ptr shownRow(long section, long index) {
    page->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(index, section), UITableViewScrollPositionTop,
                                              false);
    return row(section, index);
  }
  template <class T>
  static std::shared_ptr<T> in(const UIView::Ptr& view, int tag) {
    return view ? std::dynamic_pointer_cast<T>(view->viewWithTag(tag)) : nullptr;
  }
  UIButton::Ptr basicButton(int tag) { return in<UIButton>(row(SummaryViewController::kBasicSection, 0), tag); }
  void tap(const UIView::Ptr& view) {
    ASSERT_NE(view, nullptr);
    UIDriver::tap(view);
    settle();
  }
  static std::string titleOf(const UIButton::Ptr& button) {
    return button ? button->titleForState(UIControlStateNormal).value_or("") : "";
  }
  static UIImage::Ptr theme(const std::string& name) { return ThemeManager::sharedInstance().imageNamed(name); }
  static UIImage::Ptr iconOf(const UITableViewCell::Ptr& cell) {
    auto button = in<UIButton>(cell, SummaryViewController::kRowDownloadTag);
    return button ? button->imageForState(UIControlStateNormal) : nullptr;
  }
  static std::string chapterTitleOf(const UITableViewCell::Ptr& cell) {
    return titleOf(in<UIButton>(cell, SummaryViewController::kRowTitleTag));
  }

  // ---- The service ----
  // What the votes, tickets and shelf adds received, oldest first.
  Json detailRequests() { return Json::parse(serviceGet("/test/detail_requests")); }
  bool waitForDetailRequests(std::size_t count) {
    return clock.runUntil([&] { return detailRequests().size() >= count; });
  }
  void setHistory(const std::string& uid, const std::string& comicId, const std::string& chapterId, int page = 0) {
    serviceGet("/test/set_history?uid=" + uid + "&comic_id=" + comicId + "&chapter_id=" + chapterId +
               "&currentpage=" + std::to_string(page));
  }

  // ---- The download queue ----
  BookshelfItem shelfEntry(const std::string& comicId) {
    return BookshelfManager::sharedManager()->generateItemWithJsonObj(
        Json{{"id", "s" + comicId}, {"comic_id", comicId}, {"name", "名字"}, {"chapter_num", 40}, {"create_time", 1000}},
        false);
  }
  // A queue entry of a chapter in a given state.
  void makeEntry(const std::string& comicId, const std::string& chapterId, int state, int index = 0) {
    (void)DownloadManager::sharedManager();  // its start-up restore would turn a downloading entry into a waiting one
    auto book = DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfEntry(comicId));
    auto chapter = DownloadRecords::queryAndGenerateChapterItemWithBookItem(
        book, index, chapterId, "第" + chapterId + "话", service_->url(DemoRole::Web, "/comic/desc/" + comicId + "/" + chapterId + ".json"),
        state);
    ASSERT_TRUE(chapter);
    if (auto context = chapter.managedObjectContext()) (void)context->save();
  }
  int stateOf(const std::string& chapterId) {
    auto record = DownloadRecords::queryChapterItemWithChapterId(chapterId);
    return record ? record.downloadState() : -1;
  }

  UIWindow::Ptr window;
  std::shared_ptr<RecordingReader> reader;
  SummaryViewController::Ptr page;
  UIBGNavigationController::Ptr nav;
  int loginPagesShown = 0;
};
