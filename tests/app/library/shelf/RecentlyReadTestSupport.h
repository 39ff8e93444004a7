#pragma once
// Fixture of the Recently Read page and bookshelf channel tests: the shelf
// grid fixture (demo service, clean UI, a key window) plus a reader that
// records what it is asked to open, the account's history on the demo
// service, the history requests that reached it, and a Dravo login through
// the real app context.

#include <string>
#include <vector>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "ShelfGridTestSupport.h"
#include "foundation/NSURL.h"
#include "library/shelf/RecentlyReadEntry.h"
#include "library/shelf/RecentlyReadViewController.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/KoluDravoSystem.h"
#include "shell/MainViewController.h"

class RecentlyReadTest : public ShelfGridTest {
 protected:
  void SetUp() override {
    ShelfGridTest::SetUp();
    // The context exists before any login is set: made later, it would
    // install itself as the login state.
    auto context = AppContext::sharedContext();
    context->startNetworkMonitor();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    LoginState::setProvider(nullptr);
    ReaderServices::setShared(propsReader);
    clearHistoryRequests();
  }

  // An entry of the history as tests write it.
  static Json entry(const std::string& comicId, const std::string& chapterId, int lastPage = 1) {
    return Json{{"comic_id", comicId}, {"name", "Comic " + comicId},  {"history_id", chapterId},
                {"history_name", "Chapter " + chapterId}, {"history_time", 1386000000}, {"last_page", lastPage}};
  }
  // Records the entries in order (the last one becomes the newest).
  void addHistory(const std::string& uid, const Json& entries) {
    ASSERT_TRUE(service_->get(DemoRole::Api, "/test/history/add?uid=" + NSURL::percentEscape(uid, "/?#[]@!$&'()*+,;=: %") +
                                                 "&entries=" + NSURL::percentEscape(entries.dump(), "/?#[]@!$&'()*+,;=: %"))
                    .ok());
  }
  // `count` entries of comics c<first>... in order.
  void addNumberedHistory(const std::string& uid, int first, int count) {
    Json entries = Json::array();
    for (int i = first; i < first + count; ++i) entries.push_back(entry("c" + std::to_string(i), "h" + std::to_string(i)));
    addHistory(uid, entries);
  }
  void clearHistoryRequests() { ASSERT_TRUE(service_->get(DemoRole::Api, "/test/history_requests?clear=1").ok()); }
  Json historyRequests() const {
    auto reply = service_->get(DemoRole::Api, "/test/history_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false) : Json::array();
  }
  // The offsets of the history pages asked so far, in order.
  std::vector<int> askedOffsets() const {
    std::vector<int> offsets;
    for (const auto& request : historyRequests()) {
      const std::string target = request.value("target", "");
      if (target.rfind("/data_api/my/history/", 0) != 0) continue;
      // .../<uid>/<count>/<offset>/<mark>/<source>
      std::vector<std::string> parts;
      std::size_t from = 0;
      for (std::size_t at; (at = target.find('/', from)) != std::string::npos; from = at + 1)
        parts.push_back(target.substr(from, at - from));
      parts.push_back(target.substr(from));
      offsets.push_back(std::stoi(parts[parts.size() - 3]));
    }
    return offsets;
  }
  static std::string formField(const Json& request, const std::string& name) {
    for (const auto& pair : request["form"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }
  static std::string header(const Json& request, const std::string& name) {
    for (const auto& pair : request["headers"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }

  // The page alone as the window's root, with a recording channel.
  void showRecentlyRead() {
    channel = std::make_shared<RecordingChannel>();
    recent = RecentlyReadViewController::initWithParentVC(channel);
    window->setRootViewController(recent);
    window->layoutIfNeeded();
  }
  bool waitForAnswer() {
    return clock.runUntil([&] { return recent && !recent->isRequesting(); });
  }
  // Scrolls the list to its end, which asks for the next page.
  void scrollToEnd() {
    auto table = recent->tableView();
    table->layoutIfNeeded();
    const double bottom = std::max(0.0, table->contentSize().height - table->bounds().size.height);
    table->setContentOffset(CGPointMake(0, bottom));
  }

  // Logs `uid` in through the app context, as the Dravo app's return does.
  static void loginThroughContext(const std::string& uid) {
    auto context = AppContext::sharedContext();
    acceptSingleSignOn();
    if (context->isUserLogined()) context->userLogoutAndWaitResult();
    context->userLoginWithBlock([](bool) {});
    finishPendingLogin(uid);
  }
  static void acceptSingleSignOn() {
    KoluDravoSystem system;
    system.isMultitaskingSupported = [] { return true; };
    system.isPad = [] { return false; };
    system.openURL = [](const std::string& url) { return url.rfind("koludravosso://", 0) == 0; };
    AppContext::sharedContext()->koludravo()->setSystem(system);
  }
  static void finishPendingLogin(const std::string& uid) {
    AppContext::sharedContext()->handleOpenURL("kolu-lumeta://?access_token=T" + uid +
                                               "&remind_in=3600&refresh_token=R&uid=" + uid);
  }
  static void cancelPendingLogin() { AppContext::sharedContext()->handleOpenURL("kolu-lumeta://?sso_error_user_cancelled=1"); }

  std::shared_ptr<RecordingReader> propsReader = std::make_shared<RecordingReader>();
  RecentlyReadViewController::Ptr recent;
};

// The launched program with the shelf channel shown; the app context is
// the login state.
class ShelfChannelTest : public RecentlyReadTest {
 protected:
  void TearDown() override {
    UIDriver::finishAnimations();
    if (delegate) UIApplication::sharedApplication()->setDelegate(nullptr);
    delegate.reset();
    screen.reset();
    RecentlyReadTest::TearDown();
  }
  void launch() {
    AppContext::sharedContext()->installAsLoginState();
    acceptSingleSignOn();
    delegate = AppDelegate::create();
    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    ASSERT_TRUE(app->launch(Json::object()));
    UIDriver::finishAnimations();
    ReaderServices::setShared(propsReader);  // in place of the program's reader
    clock.runUntil([&] { return !shelf()->isSyncing(); }, 5);
    window = UIApplicationAdditions::mainWindow();
    auto root = delegate->viewController();
    root->bottomNavBarVC()->setSelectedIndex(0);
    UIDriver::finishAnimations();
    screen = root->channelScreen<BookshelfViewController>(MainViewController::Bookshelf);
    ASSERT_TRUE(screen);
  }
  std::shared_ptr<UIViewController> presented() const { return delegate->viewController()->presentedViewController(); }
  // Dismisses the modal screen, then lets the modal animations' shared
  // flag clear, as it does 0.75 s after the last one began.
  void dismissPresented() {
    delegate->viewController()->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
    UIDriver::wait(1);
  }
  // Recently Read through the menu, for a logged-in user.
  void openRecentlyRead() {
    UIDriver::tap(screen->navTitleVw());
    UIDriver::finishAnimations();
    UIDriver::tap(screen->recentlyReadBtn());
    UIDriver::finishAnimations();
    recent = screen->recentlyReadVC();
  }
  std::vector<std::string> analyticsEvents() const {
    std::vector<std::string> events;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("type", "") == "event") events.push_back(entry.value("id", ""));
    }
    return events;
  }

  AppDelegate::Ptr delegate;
  BookshelfViewController::Ptr screen;
};
