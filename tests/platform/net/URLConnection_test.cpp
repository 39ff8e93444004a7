// NSURLConnection: delegate callbacks on the main run loop, a weakly held
// delegate, cookies through the shared store.

#include <gtest/gtest.h>

#include <vector>

#include "NetTestSupport.h"
#include "foundation/NSRunLoop.h"
#include "net/NSHTTPCookieStorage.h"
#include "net/NSURLConnection.h"

namespace {

// Records each delegate callback as a short text, so that tests can compare the whole sequence of
// a connection's life with an expected list. The tests start connections, pump the run loop until
// the recorder has seen an end, and then check the order, the thread and the silence after a
// cancel or a lost delegate. The last test uses no connection: it works directly on the shared
// cookie store, which it empties at both ends.
class RecordingDelegate : public NSURLConnectionDelegate {
 public:
  void connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override {
    events.push_back("response " + std::to_string(response.statusCode));
    // Once false it stays false, so a later callback on the main thread cannot hide an earlier one
    // elsewhere.
    onMain = onMain && NSRunLoop::main().isMainThread();
  }
  void connectionDidReceiveData(NSURLConnection&, const Data& data) override {
    events.push_back("data");
    body.append(data.begin(), data.end());
  }
  void connectionDidFinishLoading(NSURLConnection&) override { events.push_back("finish"); }
  void connectionDidFailWithError(NSURLConnection&, const Error& error) override {
    events.push_back("fail " + std::to_string(error.code));
  }
  // True while the latest event is an end; rfind at position 0 is a prefix test, so "fail"
  // followed by any code counts. The empty check has to come first, as back() needs an element.
  bool ended() const { return !events.empty() && (events.back() == "finish" || events.back().rfind("fail", 0) == 0); }

  std::vector<std::string> events;
  std::string body;
  bool onMain = true;
};

}  // namespace

TEST_F(NetTest, AConnectionReportsResponseDataAndEndInOrder) {
  auto delegate = std::make_shared<RecordingDelegate>();
  NSMutableURLRequest request(url("/test/echo"), NSURLRequestReloadIgnoringLocalCacheData, 180);
  request.setHTTPMethod("POST");
  request.setValue("application/x-www-form-urlencoded", "Content-Type");
  request.setValue("yes", "X-Dravo");
  // b stands before a to show that the pairs arrive in the order sent, not sorted.
  const std::string body = "b=2&a=1";
  request.setHTTPBody(Data(body.begin(), body.end()));
  auto connection = NSURLConnection::connectionWithRequest(request, delegate);
  ASSERT_TRUE(clock.runUntil([&] { return delegate->ended(); }));
  // Comparing the full list also rules out a second end or a callback after it.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  EXPECT_TRUE(delegate->onMain);
  const Json echo = Json::parse(delegate->body);
  EXPECT_EQ(echo["form"], Json::parse(R"([["b","2"],["a","1"]])"));
  EXPECT_FALSE(connection->isRunning());
}

TEST_F(NetTest, AConnectionFailsWithAURLErrorAndTellsNoOneAfterCancel) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto refused = NSURLConnection::connectionWithRequest(NSURLRequest("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x"), delegate);
  ASSERT_TRUE(clock.runUntil([&] { return delegate->ended(); }));
  // The failure is the only event: no response is reported before it.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail " + std::to_string(NSURLErrorCannotConnectToHost)}));

  auto cancelledDelegate = std::make_shared<RecordingDelegate>();
  auto cancelled = NSURLConnection::connectionWithRequest(NSURLRequest(url("/test/hold?key=conn")), cancelledDelegate);
  // Waits until the service holds the request, so the cancel meets a connection that is really
  // under way.
  ASSERT_TRUE(clock.runUntil([&] { return held("conn") == 1; }));
  cancelled->cancel();
  // A delegate that went away hears nothing and nothing breaks.
  auto goneDelegate = std::make_shared<RecordingDelegate>();
  auto orphan = NSURLConnection::connectionWithRequest(NSURLRequest(url("/test/echo")), goneDelegate);
  // The run loop has not turned since the connection was made, so the delegate is gone before any
  // callback could reach it.
  goneDelegate.reset();
  release("conn");
  auto last = std::make_shared<RecordingDelegate>();
  auto lastConnection = NSURLConnection::connectionWithRequest(NSURLRequest(url("/test/echo")), last);
  // The orphan has no delegate to report its end, so its running state is asked instead. The last
  // connection, begun after the release, gives a late callback for the cancelled one time to show
  // up.
  ASSERT_TRUE(clock.runUntil([&] { return last->ended() && !orphan->isRunning(); }));
  // Runs what is still queued; without it a stray callback could arrive after the check.
  clock.drain();
  EXPECT_TRUE(cancelledDelegate->events.empty());
}

TEST_F(NetTest, CookiesOfAnOriginCanBeDeletedAlone) {
  auto& store = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  store.deleteAllCookies();
  auto cookie = [](const char* name, const char* value, const char* domain, const char* path, bool hostOnly,
                   bool secure = false) {
    NSHTTPCookie c;
    c.name = name;
    c.value = value;
    c.domain = domain;
    c.path = path;
    c.hostOnly = hostOnly;
    c.secure = secure;
    return c;
  };
  store.setCookie(cookie("token", "1", "open.dravo.example", "/", true, true));
  store.setCookie(cookie("other", "2", "dravo.example", "/2", false));
  store.setCookie(cookie("keep", "3", "www.kolulumeta.example", "/", true));
  // The cookie with the longer path comes first, although token was stored before it.
  EXPECT_EQ(store.cookieHeaderForURL("https://open.dravo.example/2/comments"), "other=2; token=1");
  EXPECT_EQ(store.cookieHeaderForURL("http://open.dravo.example/2/"), "other=2");  // secure only over https
  EXPECT_EQ(store.cookieHeaderForURL("https://sub.open.dravo.example/2/"), "other=2");  // token is host-only

  // A URL without a path counts as "/", so token matches and goes, while keep belongs to another
  // host.
  store.deleteCookiesForURL("https://open.dravo.example");
  EXPECT_EQ(store.cookieHeaderForURL("https://open.dravo.example/2/"), "other=2");  // path /2 is not under "/"
  ASSERT_EQ(store.cookies().size(), 2u);
  EXPECT_EQ(store.cookieHeaderForURL("http://www.kolulumeta.example/a"), "keep=3");

  // A cookie set again replaces the one of the same name, domain and path;
  // an expired one removes it.
  store.setCookie(cookie("keep", "4", "www.kolulumeta.example", "/", true));
  EXPECT_EQ(store.cookieHeaderForURL("http://www.kolulumeta.example/"), "keep=4");
  auto expired = cookie("keep", "5", "www.kolulumeta.example", "/", true);
  // 1000.0 lies far in the past. The new value 5 makes the next check tell the outcomes apart:
  // keep=5 if the expiry were ignored, keep=4 if the cookie were merely rejected, and "" only if
  // the stored one was removed.
  expired.expiresDate = 1000.0;
  store.setCookie(expired);
  EXPECT_EQ(store.cookieHeaderForURL("http://www.kolulumeta.example/"), "");
  store.deleteAllCookies();
  EXPECT_TRUE(store.cookies().empty());
}
