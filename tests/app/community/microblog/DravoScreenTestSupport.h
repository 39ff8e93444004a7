#pragma once
// Fixture of the post comment list and the writing screens: one demo
// service per suite (its Dravo log and switches cleared per test), the
// shared app context with a login the service's Dravo role accepts, a key
// window with a plain host screen, and helpers that open the screens, drive
// them and read what reached the service.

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
#include "common/RefreshTableHeaderView.h"
#include "common/ThemeManager.h"
#include "community/microblog/DravoCommentViewController.h"
#include "community/microblog/DravoReferViewController.h"
#include "community/microblog/DravoWriteCommentViewController.h"
#include "foundation/NSBundle.h"
#include "net/NetworkMonitor.h"
#include "net/RemoteImageLoader.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

// Counts the notifications of one name.
class NotificationCounter {
 public:
  explicit NotificationCounter(const std::string& name)
      : token_(NSNotificationCenter::defaultCenter().addObserver(name, [this](const NSNotification&) { ++count; })) {}
  int count = 0;

 private:
  ObserverToken token_;
};

inline constexpr char kPostWith25[] = "3551000000000025";
inline constexpr char kPostWith2[] = "3551000000000002";
inline constexpr char kPostWithout[] = "3551000000000000";

class DravoScreenTest : public SuiteDemoServiceTest<DravoScreenTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    if (HasFatalFailure()) return;  // no service
    setNext("");
    dravoGet("/test/dravo_requests/clear");
    resetUi();
    // Avatars of earlier tests must not come from memory.
    RemoteImageLoader::shared().clearMemory();
    auto context = AppContext::sharedContext();
    context->installAsLoginState();
    context->koludravo()->setApiBaseURL(NSBundle::mainBundle().buildSetting("KLDravoApiBaseURL"));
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
    list.reset();
    writer.reset();
    if (window) window->setRootViewController(nullptr);
    host.reset();
    window.reset();
    idle();
    logOut();
    auto context = AppContext::sharedContext();
    context->koludravo()->setAuthorizePresenter(nullptr);
    NetworkMonitor::shared().clearStatusOverride();
    resetUi();
    KLTest::TearDown();
  }
  static void resetUi() {
    resetAppUiState();
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  }

  // ---- Account ----
  // A login the Dravo role knows (its access token granted there).
  void logIn(const std::string& uid = "2001000001") {
    const std::string token = "tok-" + uid;
    dravoGet("/test/dravo_grant?uid=" + uid + "&token=" + token);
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
  void cancelLogin() {
    auto context = AppContext::sharedContext();
    context->koludravoLogInDidCancel(*context->koludravo());
  }
  // Ends the pending login as a success.
  void finishLogin() {
    logIn();
    auto context = AppContext::sharedContext();
    context->koludravoDidLogIn(*context->koludravo());
  }

  // ---- The service ----
  std::string dravoGet(const std::string& path) {
    auto reply = service_->get(DemoRole::DravoOpenApi, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  // "error" or "garbage": how the next open-API answer goes wrong.
  void setNext(const std::string& mode) {
    auto reply = service_->get(DemoRole::Api, "/test/switch?name=dravo_next&value=" + mode);
    EXPECT_TRUE(reply.ok());
  }
  // What the Dravo role received at `path`, oldest first.
  std::vector<Json> received(const std::string& path) {
    std::vector<Json> out;
    const Json all = Json::parse(dravoGet("/test/dravo_requests"), nullptr, false);
    if (!all.is_array()) return out;
    for (const auto& entry : all) {
      if (entry.value("path", "") == path) out.push_back(entry);
    }
    return out;
  }
  // A query pair's value ("" when missing).
  static std::string queryValue(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["query"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return "";
  }
  static std::vector<std::string> queryNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["query"]) names.push_back(pair[0].get<std::string>());
    return names;
  }
  std::string dravoHost() const { return service_->host(DemoRole::DravoOpenApi); }

  // ---- Run loop ----
  bool until(const std::function<bool()>& done) { return clock.runUntil(done); }
  // No request runs and every answer has been handled.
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
  void tap(const std::shared_ptr<UIView>& view) {
    ASSERT_NE(view, nullptr);
    UIDriver::tap(view);
    UIDriver::finishAnimations();
  }

  // ---- The comment list ----
  void openList(const std::string& postId) {
    list = DravoCommentViewController::initWithDravoId(postId);
    listNav = UIBGNavigationController::initWithRootViewController(list);
    host->presentModalViewController(listNav, false);
    UIDriver::finishAnimations();
    waitForList();
  }
  void waitForList() {
    EXPECT_TRUE(until([&] { return !list->isRequesting(); }));
    settle();
  }
  // Drags the list up by `distance` points, the finger resting at the end
  // so the list stops where it is left.
  void scrollUp(double distance = 80) {
    auto table = list->commentListView();
    const CGRect b = table->bounds();
    const double x = b.size.width / 2;
    const double top = b.origin.y + b.size.height * 0.85;
    // Few moves: an answer that arrives during the drag must not meet more
    // scrolling that asks the next page at once.
    UIDriver::drag(table, {{x, top}}, {{x, top - distance}}, 2, 0.05, 0.1);
  }
  // Scrolls until a page request starts or the end is reached; then waits
  // for its answer. A request can start and be answered within one drag,
  // so the service's log is asked as well as the list.
  void scrollToNextPage() {
    auto table = list->commentListView();
    const std::size_t sent = commentRequests().size();
    for (int i = 0; i < 40 && !list->isRequesting() && commentRequests().size() == sent; ++i) {
      const double before = table->contentOffset().y;
      scrollUp();
      if (table->contentOffset().y == before && !list->isRequesting()) break;
    }
    waitForList();
  }
  std::vector<Json> commentRequests() { return received("/2/comments/show.json"); }
  std::shared_ptr<UITableViewCell> shownCell(long row) {
    auto table = list->commentListView();
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionTop, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  template <class T>
  static std::shared_ptr<T> in(const std::shared_ptr<UIView>& view, int tag) {
    return view ? std::dynamic_pointer_cast<T>(view->viewWithTag(tag)) : nullptr;
  }

  // ---- The writing screens ----
  // Presents the screen in a navigation controller over the host screen.
  void present(const std::shared_ptr<DravoWritingViewController>& screen) {
    writer = screen;
    writerNav = UIBGNavigationController::initWithRootViewController(screen);
    host->presentModalViewController(writerNav, false);
    UIDriver::finishAnimations();
  }
  bool writerShown() const { return host->presentedViewController() != nullptr; }
  static std::string titleOf(const std::shared_ptr<UIButton>& button) {
    return button ? button->titleForState(UIControlStateNormal).value_or("") : "";
  }

  UIWindow::Ptr window;
  UIViewController::Ptr host;
  DravoCommentViewController::Ptr list;
  UIBGNavigationController::Ptr listNav;
  std::shared_ptr<DravoWritingViewController> writer;
  UIBGNavigationController::Ptr writerNav;
  int loginPagesShown = 0;
};
