#pragma once
// Fixture of the comment list and the writer: one demo service per suite
// (its comments, switches and log put back per test), the shared app
// context with a login the service accepts, a key window with a plain host
// screen, and helpers that open the list, drive it through the UI driver and
// read what reached the service.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../AppUiReset.h"
#include "DemoService.h"
#include "DemoServiceTest.h"
#include "HttpQueueIdle.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "common/CoreTextLabel.h"
#include "common/NetworkFailedNotice.h"
#include "common/RefreshTableHeaderView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "community/comments/CommentViewController.h"
#include "community/comments/WriteCommentViewController.h"
#include "foundation/NSBundle.h"
#include "net/NetworkMonitor.h"
#include "net/RemoteImageLoader.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIMenuController.h"
#include "ui/UIPasteboard.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

inline constexpr char kComicWith25[] = "1001";
inline constexpr char kComicWithout[] = "1002";
inline constexpr char kComicWith10[] = "1003";
inline constexpr char kChapter[] = "100102";
inline constexpr char kReader[] = "2001000001";

class CommentTest : public SuiteDemoServiceTest<CommentTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"comment_list_mode", "comment_send_mode", "comment_delete_mode", "comment_count_mode"})
      setSwitch(name, "");
    apiGet("/test/comments/reset");
    apiGet("/test/comment_requests/clear");
    apiGet("/test/reader_requests/clear");
    resetUi();
    RemoteImageLoader::shared().clearMemory();
    UIPasteboard::generalPasteboard().clear();
    auto context = AppContext::sharedContext();
    context->installAsLoginState();
    context->koludravo()->setAuthorizePresenter(
        [this](const KoluDravoParams&, std::weak_ptr<KoluDravoAuthorizeViewDelegate>) { ++loginPagesShown; });
    context->startNetworkMonitor();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    logOut();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    host = std::make_shared<UIViewController>();
    window->setRootViewController(host);
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    if (list && list->writeCommentVC() && list->writeCommentVC()->isViewLoaded())
      list->writeCommentVC()->view()->removeFromSuperview();
    list.reset();
    listNav.reset();
    if (window) window->setRootViewController(nullptr);
    host.reset();
    window.reset();
    idle();
    logOut();
    auto context = AppContext::sharedContext();
    context->koludravo()->setAuthorizePresenter(nullptr);
    NetworkMonitor::shared().clearStatusOverride();
    UIMenuController::sharedMenuController().reset();
    resetUi();
    KLTest::TearDown();
  }
  static void resetUi() {
    resetAppUiState();
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  }

  // ---- Account ----
  // A login whose token the service accepts for comments.
  void logIn(const std::string& uid = kReader) {
    const std::string token = "tok-" + uid;
    apiGet("/test/comment_grant?uid=" + uid + "&token=" + token);
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken(token);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  }
  void logOut() {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(std::nullopt);
    dravo->setAccessToken(std::nullopt);
    dravo->setExpirationDate(std::nullopt);
  }
  // Ends the pending login as a success.
  void finishLogin() {
    logIn();
    auto context = AppContext::sharedContext();
    context->koludravoDidLogIn(*context->koludravo());
  }

  // ---- The service ----
  std::string apiGet(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  void setSwitch(const std::string& name, const std::string& value) {
    apiGet("/test/switch?name=" + name + "&value=" + value);
  }
  // What the comment endpoints received under `path` (prefix), oldest first.
  std::vector<Json> received(const std::string& path) {
    std::vector<Json> out;
    const Json all = Json::parse(apiGet("/test/comment_requests"), nullptr, false);
    if (!all.is_array()) return out;
    for (const auto& entry : all) {
      if (entry.value("path", "").rfind(path, 0) == 0) out.push_back(entry);
    }
    return out;
  }
  std::vector<Json> pageRequests() { return received("/qz/getComicCommentListHtml/"); }
  // The comment-count requests the reader routes logged.
  std::size_t countRequests() {
    const Json all = Json::parse(apiGet("/test/reader_requests"), nullptr, false);
    std::size_t n = 0;
    if (all.is_array())
      for (const auto& entry : all) n += entry.value("path", "").rfind("/qz/comment_count/", 0) == 0;
    return n;
  }
  static std::vector<std::string> fieldNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["fields"]) names.push_back(pair[0].get<std::string>());
    return names;
  }
  static std::string field(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["fields"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return "";
  }
  static std::string header(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["headers"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return "";
  }
  // The comic's comments as the service holds them (page 1 of 100).
  Json serviceComments(const std::string& comicId) {
    const Json reply = Json::parse(
        apiGet("/qz/getComicCommentListHtml/0/" + comicId + "/1/100/create_time/1/x/appiphone"), nullptr, false);
    return reply.is_object() ? reply.value("comment", Json::array()) : Json::array();
  }

  // ---- Run loop ----
  bool until(const std::function<bool()>& done) { return clock.runUntil(done); }
  bool idle() {
    const bool done = clock.runUntil(httpQueueIdle);
    int turns = 0;
    clock.runUntil([&turns] { return ++turns > 5; });
    clock.drain();
    return done;
  }
  void settle() {
    UIDriver::finishAnimations();
    clock.advance(RefreshTableHeaderView::kFinishDelaySeconds + 0.01);
    UIDriver::finishAnimations();
  }
  // The network-failure notice comes in 0.5 s after the call.
  bool failureNoticeShown() {
    UIDriver::wait(0.6);
    return NetworkFailedNotice::shared().isShowing();
  }
  // (event id, label) in the order sent.
  std::vector<std::pair<std::string, std::string>> analyticsEvents() const {
    std::vector<std::pair<std::string, std::string>> events;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("type", "") == "event")
        events.emplace_back(entry.value("id", ""), entry.value("label", ""));
    }
    return events;
  }

  // ---- The list ----
  // Presents the list over the host screen, without waiting for its page.
  void presentList(const std::string& comicId, bool commentEmpty = false) {
    list = CommentViewController::initWithBookId(comicId, "星河&amp;旅人", kChapter, commentEmpty);
    list->setAuthorId("91001");
    listNav = UIBGNavigationController::initWithRootViewController(list);
    host->presentModalViewController(listNav, false);
    UIDriver::finishAnimations();
  }
  void openList(const std::string& comicId, bool commentEmpty = false) {
    presentList(comicId, commentEmpty);
    waitForList();
  }
  void waitForList() {
    EXPECT_TRUE(until([&] { return !list->isRequesting(); }));
    settle();
  }
  // Drags the list up by `distance` points, the finger resting at the end.
  void scrollUp(double distance = 80) {
    auto table = list->commentListView();
    const CGRect b = table->bounds();
    const double x = b.size.width / 2;
    const double top = b.origin.y + b.size.height * 0.85;
    UIDriver::drag(table, {{x, top}}, {{x, top - distance}}, 2, 0.05, 0.1);
  }
  // Scrolls until a page request has gone out (the service saw it: an
  // answer may come before the drag ends) or the end is reached; then
  // waits for its answer.
  void scrollToNextPage() {
    auto table = list->commentListView();
    const std::size_t asked = pageRequests().size();
    for (int i = 0; i < 60 && !list->isRequesting() && pageRequests().size() == asked; ++i) {
      const double before = table->contentOffset().y;
      scrollUp();
      if (table->contentOffset().y == before && !list->isRequesting()) break;
    }
    waitForList();
  }
  std::shared_ptr<UITableViewCell> shownCell(long row) {
    auto table = list->commentListView();
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionTop, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  // Taps the text of comment `row`, which opens its menu. Bringing the row
  // in may ask the next page: its answer comes first.
  void tapComment(long row) {
    shownCell(row);
    EXPECT_TRUE(until([&] { return !list->isRequesting(); }));
    auto cell = shownCell(row);
    ASSERT_NE(cell, nullptr);
    auto text = cell->viewWithTag(CommentViewController::kContentTag);
    ASSERT_NE(text, nullptr);
    UIDriver::tap(text);
    UIDriver::finishAnimations();
  }
  // Taps the text of reply `index` of comment `row`.
  void tapReply(long row, std::size_t index) {
    shownCell(row);
    EXPECT_TRUE(until([&] { return !list->isRequesting(); }));
    auto cell = shownCell(row);
    ASSERT_NE(cell, nullptr);
    auto container = cell->viewWithTag(CommentViewController::kReplyContainerTag);
    ASSERT_TRUE(container && container->subviews().size() > index);
    UIDriver::tap(container->subviews()[index]->viewWithTag(CommentViewController::kContentTag));
    UIDriver::finishAnimations();
  }
  static std::vector<std::string> menuTitles() {
    std::vector<std::string> titles;
    for (const auto& item : UIMenuController::sharedMenuController().visibleMenuItems()) titles.push_back(item.title());
    return titles;
  }
  static bool pressMenu(const std::string& title) {
    const auto titles = menuTitles();
    for (std::size_t i = 0; i < titles.size(); ++i)
      if (titles[i] == title) return UIDriver::pressMenuItem(i);
    return false;
  }
  WriteCommentViewController::Ptr writer() const { return list ? list->writeCommentVC() : nullptr; }
  bool writerShown() const { return writer() && writer()->isShown(); }
  // Types into the writer through the keyboard.
  static void type(const std::string& text) { ASSERT_TRUE(UIDriver::typeText(text)); }
  void tapSend() {
    UIDriver::tap(writer()->sendCommentButton());
    UIDriver::finishAnimations();
  }
  std::string statusText() const { return BottomStatusBar::shared()->text(); }
  // Closes the list through its back button and lets go of it (and of its
  // writer): the answer is the result of what comes after.
  void closeList() {
    std::weak_ptr<CommentViewController> closed = list;
    UIDriver::tap(list->backButton());
    UIDriver::finishAnimations();
    list.reset();
    listNav.reset();
    EXPECT_TRUE(closed.expired()) << "the closed list is gone";
  }

  UIWindow::Ptr window;
  UIViewController::Ptr host;
  CommentViewController::Ptr list;
  UIBGNavigationController::Ptr listNav;
  int loginPagesShown = 0;
};
