#pragma once
// Fixture of the settings screens' tests: the program launched on its demo
// service with channel 4 shown, rows tapped where they are drawn, the modal
// screens they open, a login set as the login would leave it, and what the
// settings endpoints and the analytics operator routes see at the service.

#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"
#include "shell/KoluDravo.h"
#include "shell/MainViewController.h"
#include "shell/SettingViewController.h"
#include "ui/UINavigationController.h"

class SettingsFlowTest : public ShellTest {
 protected:
  SettingViewController::Ptr openSettings() {
    launch();
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(4));
    UIDriver::finishAnimations();
    settings = root()->settingVC();
    if (settings) settings->tableView()->layoutIfNeeded();
    return settings;
  }

  // The row's cell, scrolled into view first (cells off screen are not built).
  static UITableViewCell::Ptr visibleCell(const UITableView::Ptr& table, long section, long row) {
    const auto path = NSIndexPath::indexPathForRow(row, section);
    table->scrollToRowAtIndexPath(path, UITableViewScrollPositionNone, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(path);
  }
  // Scrolls the table to its end, where the logout panel stands.
  static void scrollToEnd(const UITableView::Ptr& table) {
    table->layoutIfNeeded();
    const CGFloat end = table->contentSize().height + table->contentInset().bottom - table->bounds().size.height;
    table->setContentOffset(CGPointMake(0, std::max<CGFloat>(end, -table->contentInset().top)));
    table->layoutIfNeeded();
  }
  static void tapRow(const UITableView::Ptr& table, long section, long row) {
    auto cell = visibleCell(table, section, row);
    ASSERT_TRUE(cell) << section << "/" << row;
    UIDriver::tap(cell);
    UIDriver::finishAnimations();
  }
  void tapSettingsRow(long section, long row) { tapRow(settings->tableView(), section, row); }
  std::string settingsRowTitle(long section, long row) {
    auto cell = visibleCell(settings->tableView(), section, row);
    return cell && cell->textLabel() ? cell->textLabel()->text() : "<no cell>";
  }

  // The top screen of the modal navigation controller shown over the root.
  template <class Screen>
  std::shared_ptr<Screen> presented() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
    return nav ? std::dynamic_pointer_cast<Screen>(nav->topViewController()) : nullptr;
  }

  // A valid login for `uid` with `token`, announced as a login announces it.
  static void logInAs(const std::string& uid, const std::string& token) {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken(token);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
    NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
  }

  // What the settings endpoints recorded, oldest first.
  Json settingsRequests() const {
    auto reply = service->get(DemoRole::Api, "/test/settings_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false) : Json::array();
  }
  Json settingsRequestsTo(const std::string& pathPrefix) const {
    Json found = Json::array();
    for (const auto& entry : settingsRequests())
      if (entry.value("path", "").rfind(pathPrefix, 0) == 0) found.push_back(entry);
    return found;
  }
  bool waitForSettingsRequests(const std::string& pathPrefix, std::size_t count) {
    return clock.runUntil([&] { return settingsRequestsTo(pathPrefix).size() >= count; }, 10);
  }

  // Publishes a version at the analytics service's operator route.
  void publishVersion(const std::string& version, const std::string& path) {
    auto request = HttpRequest::requestWithURL(service->url(DemoRole::Analytics, "/admin/version"));
    request->addPostValue("version", version);
    request->addPostValue("update_log", "新版本说明");
    request->addPostValue("path", path);
    bool done = false;
    request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    ASSERT_TRUE(clock.runUntil([&] { return done; }));
    ASSERT_EQ(request->responseStatusCode(), 200);
  }

  SettingViewController::Ptr settings;
};
