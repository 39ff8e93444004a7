#pragma once
// Shared pieces of the catalogue tests: one demo service per test suite
// (starting it per test would dominate the run time), its log of the
// catalogue requests it received, its test switches, and a reader of the
// headers and fields as they went over the wire.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DemoService.h"
#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"

using WirePairs = std::vector<std::pair<std::string, std::string>>;

// The headers the request conventions add, in the order they must arrive.
inline const std::vector<std::string>& conventionHeaderNames() {
  static const std::vector<std::string> names = {"app-version", "app-platform", "app-identifier", "skin",
                                                 "client-uid",  "client-token", "app-devicetoken", "referer"};
  return names;
}

// The (name, value) pairs of `pairs` (a logged array of [name, value]) whose
// name is one of `names`, in wire order.
inline WirePairs pairsNamed(const Json& pairs, const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  WirePairs out;
  for (const auto& pair : pairs) {
    const std::string name = pair[0].get<std::string>();
    if (wanted.count(name)) out.emplace_back(name, pair[1].get<std::string>());
  }
  return out;
}

inline WirePairs allPairs(const Json& pairs) {
  WirePairs out;
  for (const auto& pair : pairs) out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  return out;
}

// Keeps the notifications of one name.
class NotificationCounter {
 public:
  explicit NotificationCounter(const std::string& name)
      : token_(NSNotificationCenter::defaultCenter().addObserver(name, [this](const NSNotification&) { ++count; })) {}
  int count = 0;

 private:
  ObserverToken token_;
};

class CatalogueServiceTest : public SuiteDemoServiceTest<CatalogueServiceTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    if (HasFatalFailure()) return;  // no service
    for (const char* name : {"comic_mode", "title_mode", "men_mode", "hot_mode"}) setSwitch(name, "");
    serviceGet("/test/catalogue_requests/clear");
  }
  void TearDown() override {
    LoginState::setProvider(nullptr);
    KLTest::TearDown();
  }

  std::string serviceGet(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    if (!reply.ok()) return "";
    EXPECT_EQ(reply->status, 200) << path << " " << reply->body;
    return reply->body;
  }
  void setSwitch(const std::string& name, const std::string& value) {
    serviceGet("/test/switch?name=" + name + "&value=" + value);
  }
  void logIn(const std::string& uid) {
    LoginState::setProvider(std::make_shared<FixedLoginState>(uid, "token-" + uid));
  }
  // What the catalogue endpoints received, oldest first.
  Json receivedRequests() { return Json::parse(serviceGet("/test/catalogue_requests")); }

};
