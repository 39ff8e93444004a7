// The login gate, the saved authorization and the login outcomes of the
// app context.

#include <gtest/gtest.h>

#include "DravoTestSupport.h"
#include "TestEnvironment.h"
#include "common/LoginState.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserDefaults.h"
#include "services/CredentialStore.h"
#include "shell/AppContext.h"

namespace {

// Each test drives an AppContext through a fake device and a captured authorize page. A login
// starts with userLoginWithBlock and ends when a callback URL is handed to handleOpenURL, so no
// other app or web page takes part. The lists notices and calls keep what the context reported, in
// order, as short strings such as "error:..." or "gate:yes".
class AppContextTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    // The API base points at the local machine, so a request made by a test does not reach a real
    // service.
    NSBundle::mainBundle().setSettingsOverrides(
        Json{{"KLDravoApiBaseURL", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/2/"}});
  }
  void TearDown() override {
    // The provider is static state. Without this reset, the one set by installAsLoginState would
    // still be in place when the next test starts.
    LoginState::setProvider(nullptr);
    KLTest::TearDown();
  }
  // Calling this a second time within a test stands for a restart of the app: the new context
  // knows only what the first one left in the stores. The fakes are set before the context is
  // returned, so they are in place for each login a test begins.
  std::shared_ptr<AppContext> makeContext() {
    auto context = AppContext::create();
    context->koludravo()->setSystem(device.system());
    context->koludravo()->setAuthorizePresenter(page.presenter());
    // The display time is checked here, so each notice shown in a test is held to 1.5 seconds
    // without the test asking for it.
    context->setNoticePresenter([this](AppContext::NoticeKind kind, const std::string& text, double seconds) {
      notices.push_back((kind == AppContext::NoticeKind::Success ? "ok:" : "error:") + text);
      EXPECT_DOUBLE_EQ(seconds, 1.5);
    });
    return context;
  }
  // ASSERT_TRUE returns only from this helper. A failed save marks the test as failed but the test
  // body still runs on.
  static void save(const Json& data) { ASSERT_TRUE(CredentialStore::sharedStore().setItem(KoluDravoAuthDataKey, data).ok()); }
  static std::optional<Json> saved() { return CredentialStore::sharedStore().item(KoluDravoAuthDataKey); }
  // Ends a single-sign-on login with a token valid for an hour.
  void finishLogin(AppContext& context) {
    context.handleOpenURL("kolu-lumeta://?access_token=T9&remind_in=3600&refresh_token=R9&uid=99");
  }
  // The name is captured by copy because the block may run long after this call, when the caller's
  // string is gone.
  AppContext::LoginBlock recorder(const std::string& name) {
    return [this, name](bool ok) { calls.push_back(name + (ok ? ":yes" : ":no")); };
  }

  // The tests read the size of device.opened as the number of logins started; an empty list means
  // the gate asked for none.
  FakeDravoSystem device{true, false, {"koludravosso"}, {}};
  CapturedAuthorizePage page;
  std::vector<std::string> notices;
  std::vector<std::string> calls;
};

TEST_F(AppContextTest, LoggedInTheGateRunsTheBlockBeforeReturning) {
  save(Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", clock.now() + 600}, {"UserIDKey", "7"}});
  auto context = makeContext();
  ASSERT_TRUE(context->isUserLogined());
  context->userLoginWithBlock(recorder("a"));
  // Nothing runs the clock between the call and this check, so the block must have run inside
  // userLoginWithBlock itself.
  EXPECT_EQ(calls, std::vector<std::string>{"a:yes"});
  EXPECT_FALSE(context->hasWaitingLoginBlock());
  EXPECT_TRUE(device.opened.empty());
}

TEST_F(AppContextTest, OnlyTheNewestWaitingBlockRunsOnceWithYesAfterALogin) {
  auto context = makeContext();
  int logins = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UserLoginNotificationKey,
                                                                 [&](const NSNotification&) { ++logins; });
  context->userLoginWithBlock(recorder("first"));
  // The second block takes the place of the first, which is dropped without an answer: calls ends
  // as "second:yes" alone, with no "first:no" before it.
  context->userLoginWithBlock(recorder("second"));
  EXPECT_EQ(device.opened.size(), 2u) << "each call restarts the login";
  EXPECT_TRUE(calls.empty());
  finishLogin(*context);
  EXPECT_EQ(calls, std::vector<std::string>{"second:yes"});
  // Two logins were started but one ended, so one notification is posted.
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(notices, std::vector<std::string>{"ok:" + NSLocalizedString("UserLoginSuccessed")});
  EXPECT_TRUE(context->isUserLogined());
  EXPECT_EQ(context->userID(), "99");
  EXPECT_EQ(context->userToken(), "T9");

  // A later expired-token report does not run the earlier block again.
  context->koludravoAccessTokenInvalidOrExpired(*context->koludravo(), KoluDravoError::make(21315, "Token expired"));
  EXPECT_EQ(calls, std::vector<std::string>{"second:yes"});
}

TEST_F(AppContextTest, TheWaitingBlockRunsOnceWithNoWhenTheLoginEndsOtherwise) {
  // The end step is run twice per case: once to end the waiting login, and once more to show that
  // the block is no longer held.
  struct Case {
    const char* name;
    std::function<void(AppContext&)> end;
    std::vector<std::string> notices;
  };
  // Only the cases that fail show this notice. A cancel, or a return to the app without an answer,
  // ends the login silently, though the block still gets its no.
  const std::string failed = "error:" + NSLocalizedString("GetDravoFailed");
  const std::vector<Case> cases = {
      {"cancel", [](AppContext& c) { c.handleOpenURL("kolu-lumeta://?sso_error_user_cancelled=1"); }, {}},
      {"return without an answer", [](AppContext& c) { c.koludravo()->applicationDidBecomeActive(); }, {}},
      {"failure", [](AppContext& c) { c.handleOpenURL("kolu-lumeta://?sso_error_invalid_params=1"); }, {failed}},
      {"reply without a token", [](AppContext& c) { c.handleOpenURL("kolu-lumeta://?remind_in=60&uid=1"); }, {failed}},
      {"expired token",
       [](AppContext& c) {
         // No login has succeeded in this context, so there is no token to send. The request ends
         // the waiting login as an expired one would.
         c.koludravo()->requestWithURL("comments/show.json", std::nullopt, "GET", {});
       },
       {failed}},
  };
  for (const auto& c : cases) {
    // The fixture lives through the whole loop, so results of the previous case would be counted
    // in this one if they were not cleared.
    calls.clear();
    notices.clear();
    auto context = makeContext();
    context->userLoginWithBlock(recorder("gate"));
    c.end(*context);
    clock.drain();
    EXPECT_EQ(calls, std::vector<std::string>{"gate:no"}) << c.name;
    EXPECT_EQ(notices, c.notices) << c.name;
    EXPECT_FALSE(context->hasWaitingLoginBlock()) << c.name;
    // Only the number of calls is compared after the second end; the notices it may add are not
    // looked at.
    c.end(*context);
    clock.drain();
    EXPECT_EQ(calls.size(), 1u) << c.name << ": runs exactly once";
  }
}

TEST_F(AppContextTest, ASuccessfulLoginIsSavedOnlyInTheCredentialStore) {
  auto context = makeContext();
  context->userLoginWithBlock(recorder("gate"));
  finishLogin(*context);
  const auto data = saved();
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)["AccessTokenKey"], "T9");
  EXPECT_EQ((*data)["UserIDKey"], "99");
  EXPECT_EQ((*data)["refresh_token"], "R9");
  // remind_in is a span in seconds, while the store keeps a moment: 3600 becomes now + 3600. The
  // equality holds only if the test clock has not moved since finishLogin.
  EXPECT_DOUBLE_EQ((*data)["ExpirationDateKey"].get<double>(), clock.now() + 3600);
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey(KoluDravoAuthDataKey));

  // The next start restores it.
  auto restarted = makeContext();
  EXPECT_TRUE(restarted->isUserLogined());
  EXPECT_EQ(restarted->userToken(), "T9");
}

TEST_F(AppContextTest, ALoginThatNeverExpiresSurvivesARestart) {
  auto context = makeContext();
  context->userLoginWithBlock(recorder("gate"));
  // A remind_in of 0 means no expiry. Taken as a span it would give an expiry of now, and the
  // login would be gone a moment later.
  context->handleOpenURL("kolu-lumeta://?access_token=T&remind_in=0&uid=5");
  ASSERT_TRUE(context->isUserLogined());
  auto restarted = makeContext();
  EXPECT_TRUE(restarted->isUserLogined());
}

TEST_F(AppContextTest, ASavedAuthorizationIsRestoredOnlyWhenValid) {
  struct Case {
    const char* name;
    Json data;
    bool restored;
  };
  // Read once, so that all cases are measured from the same moment and the one that expires
  // exactly now stays exact.
  const double now = clock.now();
  const std::vector<Case> cases = {
      {"valid", Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", now + 60}, {"UserIDKey", "7"}}, true},
      {"expires this moment", Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", now}, {"UserIDKey", "7"}}, true},
      {"expired a second ago", Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", now - 1}, {"UserIDKey", "7"}},
       false},
      {"no user id", Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", now + 60}}, false},
      {"no token", Json{{"ExpirationDateKey", now + 60}, {"UserIDKey", "7"}}, false},
      {"no expiry", Json{{"AccessTokenKey", "T"}, {"UserIDKey", "7"}}, false},
      {"not a dictionary", Json::array({"T", "7"}), false},
  };
  for (const auto& c : cases) {
    // A valid copy stays in the store after its case, so each case must write over what the one
    // before it left.
    save(c.data);
    auto context = makeContext();
    // The expiry is inclusive: with an expiry equal to now the login is restored, with now - 1 it
    // is not. A missing token, user id or expiry rejects the whole copy, as does data that is not
    // a dictionary.
    EXPECT_EQ(context->isUserLogined(), c.restored) << c.name;
    EXPECT_EQ(saved().has_value(), c.restored) << c.name << ": an unusable copy is deleted";
    EXPECT_EQ(context->userID(), c.restored ? std::optional<std::string>("7") : std::nullopt) << c.name;
  }
}

TEST_F(AppContextTest, TheLoginEndsTheMomentTheExpiryPasses) {
  save(Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", clock.now() + 10}, {"UserIDKey", "7"}});
  auto context = makeContext();
  EXPECT_EQ(context->userToken(), "T");
  // 11 seconds against an expiry 10 seconds ahead puts the clock one second past it. No event
  // announces this; the context has to compare with the clock whenever it is asked.
  clock.advance(11);
  EXPECT_FALSE(context->isUserLogined());
  EXPECT_EQ(context->userID(), std::nullopt);
  EXPECT_EQ(context->userToken(), std::nullopt);
  // The expired login does not answer the block with no. The block is kept waiting and one new
  // login is started.
  context->userLoginWithBlock(recorder("gate"));
  EXPECT_TRUE(calls.empty()) << "an expired login asks for a new one";
  EXPECT_EQ(device.opened.size(), 1u);
}

TEST_F(AppContextTest, AnOldCopyInTheUserDefaultsMovesToTheCredentialStore) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  PlistDictionary old;
  old.set("AccessTokenKey", PlistValue(std::string("OLD")));
  // The old copy holds its expiry as a date object, whereas the credential store holds a number of
  // seconds, so the move has to convert it.
  old.set("ExpirationDateKey", PlistValue(NSDate::dateWithTimeIntervalSinceNow(600)));
  old.set("UserIDKey", PlistValue(std::string("3")));
  defaults.setObject(PlistValue(old), KoluDravoAuthDataKey);
  auto context = makeContext();
  EXPECT_FALSE(defaults.hasKey(KoluDravoAuthDataKey));
  EXPECT_TRUE(context->isUserLogined());
  EXPECT_EQ(context->userToken(), "OLD");
  // Asserted first because the next line dereferences the optional.
  ASSERT_TRUE(saved());
  EXPECT_EQ((*saved())["AccessTokenKey"], "OLD");
}

TEST_F(AppContextTest, AnExpiredOldCopyIsMovedAndThenDiscarded) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  PlistDictionary old;
  old.set("AccessTokenKey", PlistValue(std::string("OLD")));
  // The expiry is already 5 seconds past, so both stores must end up empty: the old copy is
  // removed from the defaults and does not stay in the credential store either.
  old.set("ExpirationDateKey", PlistValue(NSDate::dateWithTimeIntervalSinceNow(-5)));
  old.set("UserIDKey", PlistValue(std::string("3")));
  defaults.setObject(PlistValue(old), KoluDravoAuthDataKey);
  auto context = makeContext();
  EXPECT_FALSE(defaults.hasKey(KoluDravoAuthDataKey));
  EXPECT_FALSE(context->isUserLogined());
  EXPECT_FALSE(saved());
}

TEST_F(AppContextTest, LogoutForgetsTheLoginAndTellsEveryone) {
  save(Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", clock.now() + 600}, {"UserIDKey", "7"}});
  auto context = makeContext();
  int logouts = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UserLogoutNotificationKey,
                                                                 [&](const NSNotification&) { ++logouts; });
  // The checks follow with no clock run in between, so the login, the saved copy and the
  // notification are all dealt with before this call returns.
  context->userLogoutAndWaitResult();
  EXPECT_FALSE(context->isUserLogined());
  EXPECT_FALSE(saved());
  EXPECT_EQ(logouts, 1);
}

TEST_F(AppContextTest, TheRequestConventionsReadTheLoginFromTheContext) {
  save(Json{{"AccessTokenKey", "T"}, {"ExpirationDateKey", clock.now() + 10}, {"UserIDKey", "7"}});
  auto context = makeContext();
  // From here the static LoginState answers from this context. It holds no copy of its own, so its
  // values change as soon as the clock passes the expiry.
  context->installAsLoginState();
  EXPECT_EQ(LoginState::userID(), "7");
  EXPECT_EQ(LoginState::userToken(), "T");
  clock.advance(11);
  // LoginState gives an empty string where the context itself gives no value.
  EXPECT_EQ(LoginState::userID(), "");
  EXPECT_EQ(LoginState::userToken(), "");
}

TEST_F(AppContextTest, NetworkStatusIsUnavailableBeforeTheMonitorStarts) {
  auto context = makeContext();
  // Creating a context does not start the monitor, so callers must be ready for a null result
  // here.
  EXPECT_EQ(context->checkNetReach(), nullptr);
  EXPECT_FALSE(context->isNetAvailable());
}

}  // namespace
