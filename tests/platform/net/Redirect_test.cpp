// Redirects taken one hop at a time: what each hop carries, checked at the
// demo service's echo, and cookies kept by the shared jar from every reply.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/FormEncoding.h"
#include "net/HttpClient.h"
#include "net/NSHTTPCookieStorage.h"

namespace {

// Sends requests through the demo service's redirect endpoint and reads the final echo to learn
// which method, headers, cookies and body survived the hops. Where a hop has to be refused, a
// counter at the target shows whether anything reached it. The helpers build the redirect URLs,
// run a GET to its body and pull a header out of the echo. The cookie jar and the connect-to table
// are shared by the whole process, so the fixture empties the jar before and after each test and
// resets the table afterwards.
class RedirectTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
  }
  void TearDown() override {
    HttpClient::setConnectTo({});
    NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
    NetTest::TearDown();
  }
  // The target is escaped so that its own ? and & stay inside the to parameter, which also lets
  // one redirect be nested in another. The extra part is appended as it is: it has to start with &
  // and have its values escaped already.
  std::string redirect(DemoRole from, const std::string& to, const std::string& extra = "") const {
    return service->url(from, "/test/redirect?to=" + FormEncoding::escape(to) + extra);
  }
  // Runs a GET and answers the body ("" when it did not complete).
  std::string body(const std::string& url) {
    auto request = HttpRequest::requestWithURL(url);
    auto outcome = run(request);
    return outcome->completed ? request->responseString() : "";
  }
  // Joins the values of every header with that name, ignoring case. An absent header gives "", and
  // one sent twice shows up as "4242" instead of "42", so comparing with a single value also
  // catches duplicates.
  static std::string header(const Json& echo, const std::string& name) {
    std::string values;
    for (const auto& pair : echo["headers"]) {
      if (httpHeaderNameEquals(pair[0].get<std::string>(), name)) values += pair[1].get<std::string>();
    }
    return values;
  }
};

}  // namespace

TEST_F(RedirectTest, AccountHeadersAndCookiesFollowOnlyBetweenServiceHosts) {
  // Puts a cookie in the jar once for all the cases below, which do not clear it.
  ASSERT_EQ(body(service->url(DemoRole::Api, "/test/cookie/set?name=session&value=abc")), "set");
  const std::string echoOnWeb = service->url(DemoRole::Web, "/test/echo");
  const std::string echoElsewhere = service->url(DemoRole::Analytics, "/test/echo");
  struct Case {
    const char* name;
    std::string url;
    bool carriesAccount;
  };
  const Case cases[] = {
      {"302 to another service host", redirect(DemoRole::Api, echoOnWeb), true},
      {"307 to another service host", redirect(DemoRole::Api, echoOnWeb, "&code=307"), true},
      {"302 to another host", redirect(DemoRole::Api, echoElsewhere), false},
      {"308 to another host", redirect(DemoRole::Api, echoElsewhere, "&code=308"), false},
      {"out and back in", redirect(DemoRole::Api, redirect(DemoRole::Analytics, echoOnWeb)), false},
  };
  // The last case goes from Api through Analytics to Web and expects nothing, although Web gets
  // everything when reached directly. Leaving the listed hosts therefore drops the account data
  // for the rest of the chain, not just for the outside hop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = HttpRequest::requestWithURL(c.url);
    request->addRequestHeader("client-uid", "42");
    request->addRequestHeader("client-token", "secret");
    request->addRequestHeader("app-devicetoken", "device");
    request->addRequestHeader("app-version", "1.0");
    // The first list names the headers to restrict, the second the hosts that may receive them.
    // Analytics is left out on purpose, and app-version is in no list, so it travels everywhere.
    request->setAccountHeaderScope({"client-uid", "client-token", "app-devicetoken"},
                                   {service->host(DemoRole::Api), service->host(DemoRole::Statistics),
                                    service->host(DemoRole::Web)});
    auto outcome = run(request);
    ASSERT_TRUE(outcome->completed);
    ASSERT_EQ(request->responseStatusCode(), 200);
    const Json echo = Json::parse(request->responseString());
    EXPECT_EQ(header(echo, "client-uid"), c.carriesAccount ? "42" : "");
    EXPECT_EQ(header(echo, "client-token"), c.carriesAccount ? "secret" : "");
    EXPECT_EQ(header(echo, "app-devicetoken"), c.carriesAccount ? "device" : "");
    EXPECT_EQ(header(echo, "Cookie"), c.carriesAccount ? "session=abc" : "");
    EXPECT_EQ(header(echo, "app-version"), "1.0");  // common headers always follow
  }
}

TEST_F(RedirectTest, HopsChangeTheMethodAsTheStatusAsksAndStopAtTheLimit) {
  struct Case {
    const char* code;
    const char* method;
    const char* body;
  };
  // 302 and 303 turn the POST into a GET without a body, while 307 and 308 repeat it unchanged.
  for (const Case& c : {Case{"302", "GET", ""}, Case{"303", "GET", ""}, Case{"307", "POST", "a=1"},
                        Case{"308", "POST", "a=1"}}) {
    SCOPED_TRACE(c.code);
    auto post = HttpRequest::requestWithURL(redirect(DemoRole::Api, url("/test/echo"), std::string("&code=") + c.code));
    post->addPostValue("a", "1");
    ASSERT_TRUE(run(post)->completed);
    const Json echo = Json::parse(post->responseString());
    EXPECT_EQ(echo["method"], c.method);
    // Content-Type has to go together with the body: for 302 both sides are true, for 307 both are
    // false.
    EXPECT_EQ(header(echo, "Content-Type").empty(), std::string(c.body).empty());
    if (*c.body) {
      EXPECT_EQ(echo["form"], Json::parse(R"([["a","1"]])"));
    }
  }

  // An endless chain has to end in the failed block. A request still running when the time limit
  // passes leaves failed false, so that is caught too.
  auto loop = HttpRequest::requestWithURL(url("/test/redirect-loop"));
  EXPECT_TRUE(run(loop)->failed);
}

TEST_F(RedirectTest, ABodyNeverFollowsARedirectToAnotherHost) {
  // A hop that keeps the body (307, 308, or a PUT sent on by 302) goes only
  // to the host and port the body was sent to; elsewhere the request fails
  // and nothing arrives there. Hops that become a GET drop the body anywhere.
  struct Case {
    const char* name;
    const char* method;
    const char* code;
    DemoRole to;
    const char* arrives;  // the method that arrives, "" for none
  } cases[] = {
      {"POST 307, same host", "POST", "307", DemoRole::Api, "POST"},
      {"POST 308, same host", "POST", "308", DemoRole::Api, "POST"},
      {"POST 307, another host", "POST", "307", DemoRole::Statistics, ""},
      {"POST 308, another host", "POST", "308", DemoRole::Analytics, ""},
      {"PUT 302, another host", "PUT", "302", DemoRole::Statistics, ""},
      {"POST 302, another host", "POST", "302", DemoRole::Statistics, "GET"},
      {"POST 303, another host", "POST", "303", DemoRole::Statistics, "GET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refused hops point at a counter, to show that nothing arrived there.
    const std::string key = std::string("body-") + c.method + c.code + std::to_string(static_cast<int>(c.to));
    const std::string target = service->url(c.to, *c.arrives ? "/test/echo" : "/test/knock?key=" + key);
    auto request = HttpRequest::requestWithURL(redirect(DemoRole::Api, target, std::string("&code=") + c.code));
    // Adding a post value is enough to get a POST, as the test above shows; the method is set here
    // for the PUT case.
    request->setRequestMethod(c.method);
    request->addPostValue("uid", "42");
    auto outcome = run(request);
    if (*c.arrives) {
      ASSERT_TRUE(outcome->completed);
      const Json echo = Json::parse(request->responseString());
      EXPECT_EQ(echo["method"], c.arrives);
      // The form has to be there exactly when the method that arrives is not GET.
      EXPECT_EQ(echo.contains("form") && !echo["form"].empty(), std::string(c.arrives) != "GET");
    } else {
      ASSERT_TRUE(outcome->failed);
      EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::RedirectRefused));
      // The error alone would not show whether the body had been sent before the request failed;
      // the count of 0 does.
      EXPECT_EQ(service->get(c.to, "/test/knocks?key=" + key)->body, "0");
    }
  }
}

TEST_F(RedirectTest, ACookieSetOnARedirectIsKeptAndSentNextTime) {
  // A non-empty body only shows that the redirect was followed. The second request, which sets
  // nothing itself, shows that the cookie was kept.
  EXPECT_NE(body(redirect(DemoRole::Api, url("/test/echo"), "&cookie=" + FormEncoding::escape("hop=1"))), "");
  EXPECT_EQ(body(url("/test/cookie/show")), "hop=1");
}

TEST_F(RedirectTest, CookiesForPublicSuffixesAndExpiredCookiesAreNeitherKeptNorSent) {
  // Leads these host names to the loopback address, so cookie domain rules can be tried on
  // realistic names without a lookup.
  HttpClient::setConnectTo({"evil.example.com::127.0.0.1:", "www.example.com::127.0.0.1:", "bank.com::127.0.0.1:"});
  const std::string port = std::to_string(service->port(DemoRole::Api));
  auto on = [&](const char* host, const std::string& path) { return "http://" + std::string(host) + ":" + port + path; };
  // A failed ASSERT leaves only this lambda, and the test goes on.
  auto set = [&](const char* host, const std::string& query) {
    ASSERT_EQ(body(on(host, "/test/cookie/set?" + query)), "set") << query;
  };
  set("evil.example.com", "name=tld&value=1&domain=com");
  set("evil.example.com", "name=site&value=2&domain=example.com");
  // Had the cookie for the domain com been kept, it would match bank.com and appear here.
  EXPECT_EQ(body(on("bank.com", "/test/cookie/show")), "");
  // A cookie for example.com is shared with the sibling host; the exact match also shows that tld
  // is missing here.
  EXPECT_EQ(body(on("www.example.com", "/test/cookie/show")), "site=2");

  // One past moment in four date spellings, among them a two-digit year that has to be read as
  // 2015.
  const char* expired[] = {"Wed, 21 Oct 2015 07:28:00 GMT", "Wed, 21-Oct-2015 07:28:00 GMT",
                           "Wednesday, 21-Oct-15 07:28:00 GMT", "Wed Oct 21 07:28:00 2015"};
  // Numbered names keep the cookies from replacing each other, so any spelling that is misread
  // shows up by its own name.
  int n = 0;
  for (const char* date : expired) {
    set("bank.com", "name=old" + std::to_string(n++) + "&value=x&expires=" + FormEncoding::escape(date));
  }
  set("bank.com", "name=live&value=y&expires=" + FormEncoding::escape("Wed, 21 Oct 2099 07:28:00 GMT"));
  // The live cookie proves that bank.com can store cookies with a date, so the old ones are
  // missing because they expired.
  EXPECT_EQ(body(on("bank.com", "/test/cookie/show")), "live=y");
}
