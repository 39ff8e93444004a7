/*
 * Covers push registration, payload parsing and delivery, using a delegate that records everything
 * it is told. Tokens arrive on the run loop, so they are read only after a drain, whereas pushes
 * are checked straight after delivery. The order in which the delegate hears of the push and of
 * the activation is part of what is tested.
 */
#include "ServicesTestSupport.h"
#include "services/PushService.h"

namespace {
struct PushDelegate : UIApplicationDelegate {
  std::vector<Data> tokens;
  std::vector<std::pair<Json, UIApplicationState>> pushes;
  std::vector<std::string> calls;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& token) override {
    tokens.push_back(token);
  }
  void didReceiveRemoteNotification(UIApplication& app, const Json& userInfo) override {
    // The state is captured during the call, because a tapped push makes the application active
    // right afterwards and a later look would show the wrong state.
    pushes.emplace_back(userInfo, app.applicationState());
    calls.push_back("push");
  }
  void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
};

class PushTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    delegate = std::make_shared<PushDelegate>();
    UIApplication::sharedApplication()->setDelegate(delegate);
  }
  std::shared_ptr<PushDelegate> delegate;
};

TEST_F(PushTest, RegistrationAnswersWithOneStableDeviceTokenLater) {
  PushService::registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound |
                                                  UIRemoteNotificationTypeAlert);
  // The three types are separate bits, 1, 2 and 4, which add up to 7.
  EXPECT_EQ(UIApplication::sharedApplication()->enabledRemoteNotificationTypes(), 7u);
  EXPECT_TRUE(delegate->tokens.empty());
  clock.drain();
  ASSERT_EQ(delegate->tokens.size(), 1u);
  EXPECT_EQ(delegate->tokens[0].size(), 32u);
  // Registering again with other types is answered again, but with the same token.
  PushService::registerForRemoteNotificationTypes(UIRemoteNotificationTypeAlert);
  clock.drain();
  ASSERT_EQ(delegate->tokens.size(), 2u);
  EXPECT_EQ(delegate->tokens[1], delegate->tokens[0]) << "one token per installation";
}

TEST_F(PushTest, PayloadsMustBeJsonObjects) {
  EXPECT_TRUE(PushService::parsePayload(R"({"pkaps":{"ct":7}})").ok());
  // Empty text, an array, a string, a truncated object and a number: valid JSON is not enough
  // unless it is an object.
  for (const char* bad : {"", "[1,2]", "\"text\"", "{\"pkaps\":", "42"}) {
    EXPECT_FALSE(PushService::parsePayload(bad).ok()) << bad;
  }
}

TEST_F(PushTest, ATappedPushArrivesWhileInactiveAndAnActiveOneWhileActive) {
  auto app = UIApplication::sharedApplication();
  app->launch();
  // Launching can record calls of its own, so they are dropped to leave only those caused by the
  // push.
  delegate->calls.clear();
  const Json payload = {{"pkaps", {{"ct", 2}, {"id", 1001}}}};

  PushService::deliver(payload, /*tapped=*/true);
  ASSERT_EQ(delegate->pushes.size(), 1u);
  EXPECT_EQ(delegate->pushes[0].first, payload);
  EXPECT_NE(delegate->pushes[0].second, UIApplicationStateActive);
  // The push comes first, so the delegate can tell a tapped push by the state not yet being
  // active.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"push", "active"}));

  app->enterBackground();
  PushService::deliver(payload, true);
  EXPECT_NE(delegate->pushes[1].second, UIApplicationStateActive);
  EXPECT_EQ(app->applicationState(), UIApplicationStateActive);

  // The previous delivery left the application active, which is the state this untapped push
  // needs.
  PushService::deliver(payload, /*tapped=*/false);
  EXPECT_EQ(delegate->pushes[2].second, UIApplicationStateActive);
}
}  // namespace
