// The Dravo login's access-token reply with numbers where texts go: a whole
// number counts by its digits, one past what a whole number holds is
// missing (a failed login, never an overflowing conversion).

#include <gtest/gtest.h>

#include "../shell/DravoTestSupport.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "shell/KoluDravo.h"

namespace {

class DravoLoginNumbersTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    // Nothing listens there: the token reply is handed in below.
    const std::string apiBase = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/2/";
    NSBundle::mainBundle().setSettingsOverrides(Json{{"KLDravoApiBaseURL", apiBase}});
    delegate = std::make_shared<RecordingDravoDelegate>();
    client = KoluDravo::create("1234567890", "0123456789abcdef0123456789abcdef", "http://web.example/ton", delegate);
    client->setSystem(device.system());
    client->setAuthorizePresenter(page.presenter());
  }
  // A page login whose code came back: its token request is pending.
  std::shared_ptr<KoluDravoRequest> pendingTokenRequest() {
    client->logIn();
    client->authorizeViewDidRecieveAuthorizationCode(nullptr, "code", page.state());
    return client->tokenRequest();
  }

  FakeDravoSystem device;
  CapturedAuthorizePage page;
  std::shared_ptr<RecordingDravoDelegate> delegate;
  std::shared_ptr<KoluDravo> client;
};

TEST_F(DravoLoginNumbersTest, NumbersPastAWholeNumberAreMissingAndWholeOnesCountByTheirDigits) {
  struct Case {
    const char* what;
    Json reply;
    std::optional<std::string> uid;  // the login kept, or none
  };
  const Case cases[] = {
      {"a uid of 1e308", {{"access_token", "T"}, {"uid", 1e308}, {"remind_in", 3600}}, std::nullopt},
      {"a uid of -1e308", {{"access_token", "T"}, {"uid", -1e308}, {"remind_in", 3600}}, std::nullopt},
      {"a uid written as a fraction", {{"access_token", "T"}, {"uid", 2001000001.0}, {"remind_in", 3600}},
       "2001000001"},
      {"a lifetime of 1e308", {{"access_token", "T"}, {"uid", "42"}, {"remind_in", 1e308}}, std::nullopt},
      {"an error code of 1e308", {{"error_code", 1e308}, {"error", "refused"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    client->logOut();
    delegate->events.clear();
    auto request = pendingTokenRequest();
    ASSERT_NE(request, nullptr);
    client->requestDidFinishLoadingWithResult(request, c.reply);
    ASSERT_FALSE(delegate->events.empty());
    if (c.uid) {
      EXPECT_EQ(delegate->events.back(), "login");
      EXPECT_EQ(client->userID(), c.uid);
    } else {
      EXPECT_EQ(delegate->events.back().rfind("fail:", 0), 0u) << delegate->events.back();
      EXPECT_FALSE(client->isLoggedIn());
    }
  }
}

}  // namespace
