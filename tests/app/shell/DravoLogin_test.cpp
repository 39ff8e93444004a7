// A whole page login against the demo service: the authorization page's
// redirect gives a code with the state that was sent, the code buys a token,
// the context ends logged in; then the open-API requests of the boutique
// feed run with that token.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "DravoTestSupport.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "common/Utils.h"
#include "common/LoginState.h"
#include "net/HttpRequest.h"
#include "services/CredentialStore.h"
#include "shell/AppContext.h"
#include "widgets/BottomStatusBar.h"

namespace {

// Drives AppContext's login from the request for a page to the stored token, with the device and
// the page replaced by recorders. userLoginWithBlock fills `page` with parameters and a delegate;
// loadAuthorizePage fetches the authorization URL with those parameters, and pageSeesRedirect
// gives the code and state to the delegate, after which the token is bought and the block
// answered. That order matters, since `page` is empty until a login has asked for it. Other tests
// end the login differently: a code used twice, a refusal, and a return through a URL scheme.
class DravoLoginTest : public DemoServiceTest<KLTest, true> {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    // The authorization redirects at once, as a signed-in reader's would.
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/switch?name=dravo_authorize_mode&value=instant").ok());
    device.installed = {};  // no Dravo app: the page login
    context = AppContext::create();
    context->koludravo()->setSystem(device.system());
    context->koludravo()->setAuthorizePresenter(page.presenter());
  }

  // Loads the authorization page as the page would, without following the
  // redirect, and answers the redirect target.
  std::string loadAuthorizePage(const KoluDravoParams& params) {
    const std::string url = KoluDravoRequest::serializeURL(context->koludravo()->authorizeURL(), params, "GET");
    auto request = HttpRequest::requestWithURL(url);
    // Following the 302 would put the redirect target's answer in its place, and the status and
    // Location header read below would be lost.
    request->setFollowRedirects(false);
    bool done = false;
    request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    // A failure ends the wait too, so it shows up as a wrong status code and not as a timeout.
    request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(clock.runUntil([&] { return done; }));
    EXPECT_EQ(request->responseStatusCode(), 302);
    return request->responseHeader("Location").value_or("");
  }

  // What the page does with a redirect to the redirect URI.
  void pageSeesRedirect(const std::string& location) {
    // The recorder holds the delegate weakly, so the lock keeps it alive for the call. A failed
    // assertion here leaves just this helper; the test itself goes on to its next step.
    auto delegate = page.delegate.lock();
    ASSERT_TRUE(delegate);
    // A redirect without a code is passed over in silence, which is why the refusal test reports
    // the error to the delegate itself.
    if (auto code = KoluDravoRequest::getParamValueFromUrl(location, "code")) {
      delegate->authorizeViewDidRecieveAuthorizationCode(nullptr, *code,
                                                         KoluDravoRequest::getParamValueFromUrl(location, "state"));
    }
  }

  // Both recorders stand before `context` and so are destroyed after it: the closures given to the
  // client in SetUp point into them.
  FakeDravoSystem device;
  CapturedAuthorizePage page;
  std::shared_ptr<AppContext> context;
};

TEST_F(DravoLoginTest, APageLoginEndsLoggedInWithTheLoginNotification) {
  int loginNotices = 0;
  auto observer = NSNotificationCenter::defaultCenter().addObserver(UserLoginNotificationKey,
                                                                    [&](const NSNotification&) { ++loginNotices; });
  std::optional<bool> answer;
  context->userLoginWithBlock([&](bool ok) { answer = ok; });
  // The page is asked for inside the login call, with no run of the clock between. The later steps
  // need its parameters, hence an assertion that stops the test.
  ASSERT_EQ(page.shown, 1);

  const std::string location = loadAuthorizePage(page.params);
  const std::string redirect = NSBundle::mainBundle().buildSetting("KLDravoRedirectURI");
  // rfind with position 0 is a prefix test. The "?" is part of the prefix so that a longer address
  // that merely starts like the redirect URI doesn't match.
  ASSERT_EQ(location.rfind(redirect + "?", 0), 0u) << location;
  EXPECT_EQ(KoluDravoRequest::getParamValueFromUrl(location, "state"), page.state());
  pageSeesRedirect(location);

  ASSERT_TRUE(clock.runUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer, true);
  EXPECT_EQ(loginNotices, 1);
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("UserLoginSuccessed"));
  // The status bar is shared by the whole process, so it is reset here to keep this login's
  // message out of later tests.
  BottomStatusBar::shared()->resetForTesting();
  EXPECT_TRUE(context->isUserLogined());
  EXPECT_EQ(context->userID(), "2001000001");
  ASSERT_TRUE(context->userToken());
  // The saved copy must hold the same token as the context in memory, or the two would disagree
  // about who is logged in.
  auto saved = CredentialStore::sharedStore().item(KoluDravoAuthDataKey);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["AccessTokenKey"], *context->userToken());
  EXPECT_EQ(context->koludravo()->tokenRequest(), nullptr);

  // The open API now answers with that token.
  auto client = context->koludravo();
  auto shown = std::make_shared<RecordingRequestDelegate>();
  // The parameters given here name no access token; adding it is left to the client.
  auto request = client->requestWithURL("comments/show.json", KoluDravoParams{{"id", "3551"}}, "GET", shown);
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(clock.runUntil([&] { return shown->done(); }));
  ASSERT_TRUE(shown->result) << shown->raw;
  EXPECT_EQ((*shown->result)["total_number"], 2);

  auto created = std::make_shared<RecordingRequestDelegate>();
  // The text holds an "&" and non-ASCII characters on purpose: unescaped, the value would end at
  // the "&" and the echoed text below would be cut short.
  ASSERT_NE(client->requestWithURL("comments/create.json", KoluDravoParams{{"id", "3551"}, {"comment", "好看 & 推荐"}},
                                   "POST", created),
            nullptr);
  ASSERT_TRUE(clock.runUntil([&] { return created->done(); }));
  ASSERT_TRUE(created->result) << created->raw;
  EXPECT_EQ((*created->result)["text"], "好看 & 推荐");
  EXPECT_EQ((*created->result)["user"]["idstr"], "2001000001");

  auto reposted = std::make_shared<RecordingRequestDelegate>();
  ASSERT_NE(client->requestWithURL("statuses/repost.json", KoluDravoParams{{"id", "3551"}, {"status", "转发"}}, "POST",
                                   reposted),
            nullptr);
  ASSERT_TRUE(clock.runUntil([&] { return reposted->done(); }));
  ASSERT_TRUE(reposted->result) << reposted->raw;
  EXPECT_EQ((*reposted->result)["retweeted_status"]["idstr"], "3551");

  auto again = std::make_shared<RecordingRequestDelegate>();
  client->requestWithURL("comments/show.json", KoluDravoParams{{"id", "3551"}}, "GET", again);
  ASSERT_TRUE(clock.runUntil([&] { return again->done(); }));
  // The first listing counted 2 comments and one was created since, which makes 3; the repost adds
  // none. The new comment is expected at index 0, ahead of the older ones.
  EXPECT_EQ((*again->result)["total_number"], 3);
  EXPECT_EQ((*again->result)["comments"][0]["text"], "好看 & 推荐");
}

TEST_F(DravoLoginTest, ASpentCodeEndsTheLoginWithNo) {
  std::vector<bool> answers;
  context->userLoginWithBlock([&](bool ok) { answers.push_back(ok); });
  const std::string location = loadAuthorizePage(page.params);
  pageSeesRedirect(location);
  ASSERT_TRUE(clock.runUntil([&] { return !answers.empty(); }));

  // The same code a second time: the network's error reply is a failure.
  context->userLogoutAndWaitResult();
  context->userLoginWithBlock([&](bool ok) { answers.push_back(ok); });
  auto code = KoluDravoRequest::getParamValueFromUrl(location, "code");
  // The code is the spent one, but the state is read anew from the page recorder and not from the
  // old redirect. That way the login fails over the code and not over a state that doesn't match.
  page.delegate.lock()->authorizeViewDidRecieveAuthorizationCode(nullptr, *code, page.state());
  ASSERT_TRUE(clock.runUntil([&] { return answers.size() == 2; }));
  // Comparing the full list shows that the first block was answered once with true and the second
  // once with false.
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_FALSE(context->isUserLogined());
}

TEST_F(DravoLoginTest, ARefusalOnThePageIsACancel) {
  std::optional<bool> answer;
  context->userLoginWithBlock([&](bool ok) { answer = ok; });
  KoluDravoParams params = page.params;
  // setString takes the value first and the key second, so this adds deny=1 to the request. It
  // works on a copy, which leaves the captured parameters as the client sent them.
  params.setString("1", "deny");
  const std::string location = loadAuthorizePage(params);
  EXPECT_EQ(KoluDravoRequest::getParamValueFromUrl(location, "code"), std::nullopt);
  Json info = Json::object();
  // Copies just the error fields that the redirect really carries, so an absent one stays out of
  // the object and isn't sent as an empty string.
  for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
    if (auto value = KoluDravoRequest::getParamValueFromUrl(location, key)) info[key] = *value;
  }
  page.delegate.lock()->authorizeViewDidFailWithErrorInfo(nullptr, info);
  // Checked without running the clock: the cancel reaches the login block within the delegate
  // call.
  EXPECT_EQ(answer, false);
}

}  // namespace

TEST_F(DravoLoginTest, AnInjectedSingleSignOnReturnIsRefusedAndNoLaterRequestCarriesItsHeader) {
  context->installAsLoginState();
  device.installed = {"koludravosso"};
  std::optional<bool> answer;
  context->userLoginWithBlock([&](bool ok) { answer = ok; });
  ASSERT_TRUE(context->koludravo()->isSSOLoggingIn());
  // The uid decodes to "7", a carriage return and line feed, then "X-Injected: yes". Copied as it
  // stands into a request header, the line break would start a second header, so the login has to
  // end with no and leave no user behind.
  context->handleOpenURL("kolu-lumeta://?access_token=T1&remind_in=3600&uid=7%0D%0AX-Injected:%20yes");
  clock.drain();
  EXPECT_EQ(answer, false);
  EXPECT_FALSE(context->isUserLogined());

  // The echo endpoint sends back the headers it received as name and value pairs, so the check
  // covers what went over the wire and not what the request object claims.
  auto request = HttpRequest::requestWithURL(service->url(DemoRole::Api, "/test/echo"));
  Utils::addCommonHeaderWithRequest(*request);
  bool done = false;
  request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
  request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
  request->startAsynchronous();
  ASSERT_TRUE(clock.runUntil([&] { return done; }));
  ASSERT_EQ(request->responseStatusCode(), 200);
  const auto echoed = Json::parse(request->responseString());
  for (const auto& pair : echoed["headers"]) {
    const auto name = pair[0].get<std::string>();
    EXPECT_NE(name, "X-Injected");
    // No user id may go out at all, not even one shortened to the plain 7 before the line break.
    EXPECT_NE(name, "client-uid");
  }
  // The provider is global state, so it is cleared for the tests that follow.
  LoginState::setProvider(nullptr);
}
