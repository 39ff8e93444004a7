// The Dravo client's login routes (single sign-on and the page), its
// validity rule and its refusal to start requests without a valid login.

#include <gtest/gtest.h>

#include "DravoTestSupport.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "shell/KoluDravo.h"

namespace {

// Fixture that gives a test a client wired to fakes: device stands in for the phone and records
// the URLs opened, page captures the authorize page's parameters, and delegate turns callbacks
// into short strings such as "login", "cancel" or "fail:201". Tests drive the client and then
// compare these records.
class KoluDravoTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    // The base ends in a slash because request paths are appended directly, as in apiBase +
    // "oauth2/access_token". The override is set before the client is created, so the address is
    // in place whenever the client reads it.
    apiBase = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/2/";
    NSBundle::mainBundle().setSettingsOverrides(Json{{"KLDravoApiBaseURL", apiBase}});
    delegate = std::make_shared<RecordingDravoDelegate>();
    client = KoluDravo::create("1234567890", "0123456789abcdef0123456789abcdef", "http://web.example/ton", delegate);
    client->setSystem(device.system());
    client->setAuthorizePresenter(page.presenter());
  }
  // Having the phone app installed makes logIn take the single sign-on route. The ASSERT leaves
  // just this helper when it fails, so the calling test still runs on.
  void startSSO() {
    device.installed = {"koludravosso"};
    client->logIn();
    ASSERT_TRUE(client->isSSOLoggingIn());
  }
  // Sets the three values that the validity rule looks at, with the expiry counted from the test
  // clock. The refresh token is not part of the rule and is left alone.
  void setValidLogin(double secondsLeft = 3600) {
    client->setUserID("42");
    client->setAccessToken("tok");
    client->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(secondsLeft));
  }

  std::string apiBase;  // nothing listens there
  FakeDravoSystem device;
  CapturedAuthorizePage page;
  std::shared_ptr<RecordingDravoDelegate> delegate;
  std::shared_ptr<KoluDravo> client;
};

TEST_F(KoluDravoTest, ValidityNeedsAllThreeValuesAndAnExpiryNotYetPassed) {
  EXPECT_FALSE(client->isAuthValid());
  // Zero seconds left puts the expiry exactly at now. This can be tested because the test clock
  // stands still until advance(1) moves it one second past the expiry.
  setValidLogin(0);
  EXPECT_TRUE(client->isAuthValid()) << "an expiry equal to now is still valid";
  clock.advance(1);
  EXPECT_TRUE(client->isAuthorizeExpired());
  EXPECT_FALSE(client->isAuthValid());
  // All three values are made good again before the token alone is removed, so the missing token
  // is what makes isLoggedIn false.
  setValidLogin();
  client->setAccessToken(std::nullopt);
  EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(KoluDravoTest, SingleSignOnOpensThePhoneAppWithTheClientParameters) {
  // A full login and a refresh token are in place beforehand, so that the checks below can tell
  // what logIn clears from what it keeps: the login goes, the refresh token stays.
  setValidLogin();
  client->setRefreshToken("refresh");
  startSSO();
  ASSERT_EQ(device.opened.size(), 1u);
  EXPECT_EQ(device.opened[0],
            "koludravosso://login?client_id=1234567890&redirect_uri=http%3A%2F%2Fweb.example%2Fton&callback_uri=kolu-lumeta");
  EXPECT_FALSE(client->isLoggedIn()) << "a login starts from a cleared authorization";
  EXPECT_EQ(client->refreshToken(), "refresh");
  EXPECT_EQ(page.shown, 0);
}

TEST_F(KoluDravoTest, ChoosesTheRouteByDeviceAndInstalledApps) {
  struct Case {
    const char* name;
    bool multitasking;
    bool pad;
    std::vector<std::string> installed;
    // Holds the attempts in order, including those the device refuses. A tablet tries
    // koludravohdsso first and falls back to koludravosso, so with just the phone app installed
    // both are listed.
    std::vector<std::string> openedSchemes;
    bool sso;
  };
  const std::vector<Case> cases = {
      {"tablet with the tablet app", true, true, {"koludravohdsso"}, {"koludravohdsso"}, true},
      {"tablet with only the phone app", true, true, {"koludravosso"}, {"koludravohdsso", "koludravosso"}, true},
      {"tablet without apps opens the page", true, true, {}, {"koludravohdsso", "koludravosso"}, false},
      {"phone without the app opens the page", true, false, {}, {"koludravosso"}, false},
      {"no multitasking opens the page", false, false, {"koludravosso"}, {}, false},
  };
  for (const auto& c : cases) {
    // A new fake device empties the opened list, but the client is the same for the whole table.
    // The third case therefore also shows that a page login replaces the single sign-on left
    // pending by the second.
    device = FakeDravoSystem{c.multitasking, c.pad, c.installed, {}};
    client->setSystem(device.system());
    page.shown = 0;
    client->logIn();
    std::vector<std::string> schemes;
    for (const auto& url : device.opened) schemes.push_back(url.substr(0, url.find(':')));
    EXPECT_EQ(schemes, c.openedSchemes) << c.name;
    EXPECT_EQ(client->isSSOLoggingIn(), c.sso) << c.name;
    EXPECT_EQ(page.shown, c.sso ? 0 : 1) << c.name;
    EXPECT_EQ(client->isWebLoggingIn(), !c.sso) << c.name;
  }
}

TEST_F(KoluDravoTest, ThePageGetsItsParametersWithAFreshRandomState) {
  client->logIn();
  ASSERT_EQ(page.shown, 1);
  EXPECT_EQ(page.params.stringForKey("client_id"), "1234567890");
  EXPECT_EQ(page.params.stringForKey("response_type"), "code");
  EXPECT_EQ(page.params.stringForKey("redirect_uri"), "http://web.example/ton");
  EXPECT_EQ(page.params.stringForKey("display"), "mobile");
  // The secret was passed to create, yet it must not travel to the page. The page gets the client
  // id and asks for a code.
  EXPECT_EQ(page.params.objectForKey("client_secret"), nullptr);
  // The state ties a returned code to the login that asked for it, so a second logIn must produce
  // a different one.
  const std::string first = page.state();
  EXPECT_EQ(first.size(), 32u);
  client->logIn();
  EXPECT_NE(page.state(), first);
}

TEST_F(KoluDravoTest, SingleSignOnReturnFormsGiveTheirOutcomes) {
  struct Case {
    const char* name;
    std::string url;
    std::string event;
    bool valid;
  };
  // Missing or malformed values end in 201 and the app's invalid-parameter answer in 202, while an
  // error_code from the service is passed on, as with 21324. The exception is 21330, which counts
  // as a cancel. Escapes are decoded before the check: %0D%0A becomes a line break and makes the
  // uid or token unacceptable.
  const std::vector<Case> cases = {
      {"token", "kolu-lumeta://?access_token=T1&expires_in=7200&remind_in=3600&refresh_token=R&uid=77", "login", true},
      {"remind_in 0 never expires", "kolu-lumeta://?access_token=T1&remind_in=0&uid=77", "login", true},
      {"expires_in alone sets the expiry", "kolu-lumeta://?access_token=T1&expires_in=7200&uid=77", "login", true},
      {"no expiry at all fails", "kolu-lumeta://?access_token=T1&uid=77", "fail:201", false},
      {"no uid fails", "kolu-lumeta://?access_token=T1&remind_in=60", "fail:201", false},
      {"no token fails", "kolu-lumeta://?uid=77&remind_in=60", "fail:201", false},
      {"a uid with a line break fails", "kolu-lumeta://?access_token=T1&remind_in=60&uid=7%0D%0AX-Injected:%20yes",
       "fail:201", false},
      {"a uid that is not digits fails", "kolu-lumeta://?access_token=T1&remind_in=60&uid=7a", "fail:201", false},
      {"a token with a line break fails", "kolu-lumeta://?access_token=T1%0AX-Injected:%20yes&remind_in=60&uid=77",
       "fail:201", false},
      {"a token with a NUL fails", "kolu-lumeta://?access_token=T1%00&remind_in=60&uid=77", "fail:201", false},
      {"an expiry with a line break fails", "kolu-lumeta://?access_token=T1&remind_in=60%0D%0AX:%20y&uid=77",
       "fail:201", false},
      {"user cancelled", "kolu-lumeta://?sso_error_user_cancelled=1", "cancel", false},
      {"invalid parameters", "kolu-lumeta://?sso_error_invalid_params=1", "fail:202", false},
      {"error fields", "kolu-lumeta://?error=invalid_client&error_code=21324&error_description=bad%20client",
       "fail:21324", false},
      {"error code 21330 is a cancel", "kolu-lumeta://?error=access_denied&error_code=21330", "cancel", false},
  };
  for (const auto& c : cases) {
    delegate->events.clear();
    // Every return ends the pending login, so each case needs a new one. Starting it also clears
    // the values of the case before; otherwise "no expiry at all fails" would still find the valid
    // login of the preceding row.
    startSSO();
    // The answer is true even for a failed login. The outcome reaches the app through the
    // delegate, not through this return value.
    EXPECT_TRUE(client->handleOpenURL(c.url)) << c.name;
    EXPECT_EQ(delegate->events, std::vector<std::string>{c.event}) << c.name;
    EXPECT_EQ(client->isAuthValid(), c.valid) << c.name;
    EXPECT_FALSE(client->isSSOLoggingIn()) << c.name;
  }
}

TEST_F(KoluDravoTest, TheReturnedLoginValuesAreKept) {
  startSSO();
  client->handleOpenURL("kolu-lumeta://?access_token=T1&expires_in=7200&remind_in=3600&refresh_token=R&uid=77");
  EXPECT_EQ(client->accessToken(), "T1");
  EXPECT_EQ(client->userID(), "77");
  EXPECT_EQ(client->refreshToken(), "R");
  // With both lifetimes present, remind_in decides: the expiry is 3600 seconds away, not the 7200
  // of expires_in.
  EXPECT_DOUBLE_EQ(client->expirationDate()->timeIntervalSinceNow(), 3600);
}

TEST_F(KoluDravoTest, ErrorFieldsReachTheDelegateWhole) {
  startSSO();
  client->handleOpenURL("kolu-lumeta://?error=invalid_client&error_uri=%2Foauth2&error_code=21324&error_description=bad%20client");
  ASSERT_TRUE(delegate->lastError);
  EXPECT_EQ(delegate->lastError->domain, KoluDravoSDKErrorDomain);
  EXPECT_EQ(delegate->lastError->localizedDescription, "bad client");
  // The error fields are kept together under "error", percent-decoded ("%2Foauth2" becomes
  // "/oauth2"). The code stays a string here, although the delegate's event shows it as a number.
  EXPECT_EQ(delegate->lastError->userInfo["error"],
            (Json{{"error", "invalid_client"}, {"error_uri", "/oauth2"}, {"error_code", "21324"},
                  {"error_description", "bad client"}}));
}

TEST_F(KoluDravoTest, AReturnIsTakenOnlyWhileASingleSignOnIsPending) {
  const std::string token = "kolu-lumeta://?access_token=T&remind_in=60&uid=1";
  EXPECT_TRUE(client->handleOpenURL(token));
  EXPECT_TRUE(delegate->events.empty()) << "no login pending";
  startSSO();
  EXPECT_TRUE(client->handleOpenURL("other-app://?access_token=T&remind_in=60&uid=1"));
  EXPECT_TRUE(delegate->events.empty()) << "another scheme";
  // The URL with the other scheme did not use up the pending login, so the right one still
  // succeeds. That success ends it, and the cancel on the next line finds nothing to cancel.
  EXPECT_TRUE(client->handleOpenURL(token));
  EXPECT_TRUE(client->handleOpenURL("kolu-lumeta://?sso_error_user_cancelled=1"));
  EXPECT_EQ(delegate->events, std::vector<std::string>{"login"}) << "a second return does nothing";
  // Without the phone app, logIn goes to the page. A login is then pending, but not one that a
  // single sign-on URL may complete.
  device.installed.clear();
  client->logIn();
  EXPECT_TRUE(client->handleOpenURL(token));
  EXPECT_EQ(delegate->events, std::vector<std::string>{"login"}) << "the page login ignores the SSO scheme";
}

TEST_F(KoluDravoTest, ComingBackWithoutAnAnswerCancelsOnce) {
  startSSO();
  // Becoming active while single sign-on is pending means that the user came back without an
  // answer, which counts as a cancel. The second call finds no pending login and stays silent.
  client->applicationDidBecomeActive();
  client->applicationDidBecomeActive();
  EXPECT_EQ(delegate->events, std::vector<std::string>{"cancel"});
  startSSO();
  // Here the answer arrives before the activation and ends the login, so the activation adds no
  // cancel after "login".
  client->handleOpenURL("kolu-lumeta://?access_token=T&remind_in=60&uid=1");
  client->applicationDidBecomeActive();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"cancel", "login"}));
}

TEST_F(KoluDravoTest, ThePageCodeCountsOnlyWithItsStateWhileThePageLoginIsPending) {
  client->authorizeViewDidRecieveAuthorizationCode(nullptr, "code", std::string("forged"));
  EXPECT_TRUE(delegate->events.empty()) << "no page login pending";
  EXPECT_EQ(client->tokenRequest(), nullptr);

  client->logIn();
  client->authorizeViewDidRecieveAuthorizationCode(nullptr, "code", std::string("forged"));
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fail:203"});
  EXPECT_EQ(client->tokenRequest(), nullptr);

  client->logIn();
  // A missing state is treated like a wrong one and gives 203.
  client->authorizeViewDidRecieveAuthorizationCode(nullptr, "code", std::nullopt);
  EXPECT_EQ(delegate->events.back(), "fail:203");

  client->logIn();
  // page.state() is the state of the latest logIn, so this code is accepted. The page login is
  // over at once, and the code is then exchanged through a separate token request.
  client->authorizeViewDidRecieveAuthorizationCode(nullptr, "code", page.state());
  EXPECT_NE(client->tokenRequest(), nullptr);
  EXPECT_FALSE(client->isWebLoggingIn());
  EXPECT_EQ(client->tokenRequest()->url(), apiBase + "oauth2/access_token");
  EXPECT_EQ(client->tokenRequest()->params().stringForKey("code"), "code");
  EXPECT_EQ(client->tokenRequest()->params().stringForKey("grant_type"), "authorization_code");
}

TEST_F(KoluDravoTest, PageCancelAndErrorInfoReportOnce) {
  client->logIn();
  client->authorizeViewDidCancel(nullptr);
  client->authorizeViewDidCancel(nullptr);
  client->logIn();
  client->authorizeViewDidFailWithErrorInfo(nullptr, Json{{"error_code", "21330"}});
  client->logIn();
  client->authorizeViewDidFailWithErrorInfo(nullptr, Json{{"error_code", "21323"}, {"error", "invalid_request"}});
  // Three logins give three events: the repeated cancel adds nothing, 21330 is reported as a
  // cancel, and 21323 as a failure with its own code.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"cancel", "cancel", "fail:21323"}));
}

TEST_F(KoluDravoTest, LogOutClearsTheLoginAndReports) {
  setValidLogin();
  client->logOut();
  EXPECT_FALSE(client->isLoggedIn());
  EXPECT_EQ(delegate->events, std::vector<std::string>{"logout"});
}

TEST_F(KoluDravoTest, WithoutAPresenterThePageLoginFailsInsteadOfHanging) {
  client->setAuthorizePresenter(nullptr);
  // The shared default is cleared as well as the client's own presenter, so that no presenter is
  // left to show the page.
  KoluDravo::setDefaultAuthorizePresenter(nullptr);
  client->logIn();
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fail:204"});
}

TEST_F(KoluDravoTest, ARequestWithoutAValidLoginAnswersNullThenReportsInOrder) {
  std::vector<std::string> order;
  // Both delegates write to one list, because separate lists could not show which of them was told
  // first.
  delegate->log = &order;
  auto requestDelegate = std::make_shared<RecordingRequestDelegate>();
  requestDelegate->log = &order;
  setValidLogin(10);
  clock.advance(11);
  // The expiry lay 10 seconds ahead and the clock moved 11, so no request is made and null comes
  // back at once. Both delegates hear of it when drain runs the main loop, the client's delegate
  // first.
  EXPECT_EQ(client->requestWithURL("comments/show.json", KoluDravoParams{{"id", "1"}}, "GET", requestDelegate),
            nullptr);
  EXPECT_TRUE(order.empty()) << "reported on a later turn of the main loop";
  clock.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"client:expired", "request:fail"}));
  EXPECT_EQ(requestDelegate->error->code, 21315);
  EXPECT_EQ(requestDelegate->error->localizedDescription, "Token expired");
  EXPECT_TRUE(requestDelegate->failedWithNullRequest);
  EXPECT_EQ(client->runningRequestCount(), 0u);
}

TEST_F(KoluDravoTest, ARequestWithALoginCarriesTheTokenAndIsTracked) {
  setValidLogin();
  auto requestDelegate = std::make_shared<RecordingRequestDelegate>();
  // No parameters are given, yet the request carries the access token, because the client adds it.
  auto request = client->requestWithURL("comments/show.json", std::nullopt, "GET", requestDelegate);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->url(), apiBase + "comments/show.json");
  EXPECT_EQ(request->params().stringForKey("access_token"), "tok");
  EXPECT_EQ(request->koludravo(), client);
  EXPECT_EQ(client->runningRequestCount(), 1u);
  // Nothing listens at the base address, so the request ends in a failure. Ending must still
  // remove it from the running count and clear its link to the client.
  ASSERT_TRUE(clock.runUntil([&] { return requestDelegate->done(); }));
  EXPECT_EQ(client->runningRequestCount(), 0u);
  EXPECT_EQ(request->koludravo(), nullptr);
}

}  // namespace
