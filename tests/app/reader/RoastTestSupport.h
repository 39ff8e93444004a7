#pragma once
// Roast-comment tests of the page view against the demo service: the
// network reported reachable, the service's roast-comment log, and the
// demo account logged in or out through the app context's Dravo login.

#include <string>
#include <vector>

#include "ReaderServiceTest.h"
#include "foundation/NSDate.h"
#include "net/NetworkMonitor.h"
#include "shell/AppContext.h"

inline constexpr char kDemoAccount[] = "2001000001";

class RoastPageTest : public ReaderServiceTest {
 protected:
  void SetUp() override {
    ReaderServiceTest::SetUp();
    AppContext::sharedContext()->installAsLoginState();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    logOut();
  }
  void TearDown() override {
    logOut();
    NetworkMonitor::shared().clearStatusOverride();
    ReaderServiceTest::TearDown();
  }

  static void logIn(const std::string& uid = kDemoAccount) {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken("tok-" + uid);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  }
  static void logOut() {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(std::nullopt);
    dravo->setAccessToken(std::nullopt);
    dravo->setExpirationDate(std::nullopt);
  }

  // What the roast-comment endpoints received at `path`, oldest first.
  std::vector<Json> roastRequests(const std::string& path) {
    std::vector<Json> out;
    for (const auto& entry : logOf("/test/roast_requests")) {
      if (entry["path"] == path) out.push_back(entry);
    }
    return out;
  }
  void clearRoastLog() { ASSERT_TRUE(service->get(DemoRole::Api, "/test/roast_requests/clear").ok()); }
  static std::string field(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["fields"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return "<missing>";
  }
  static std::vector<std::string> fieldNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["fields"]) names.push_back(pair[0].get<std::string>());
    return names;
  }
  // Waits until the page view's fetch has been answered.
  bool waitForFetch() { return waitFor([&] { return !view->tcReq(); }); }
  int visibleBubbles() const {
    int count = 0;
    for (const auto& bubble : view->tcViews()) count += bubble->isHidden() ? 0 : 1;
    return count;
  }
};
