// What the client puts on the wire, checked at the demo service's echo.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "net/HttpClient.h"
#include "net/NSHTTPCookieStorage.h"

namespace {

// The echo service answers with a JSON description of the request it received, so tests can check
// what arrived rather than what was set.
Json echoOf(const std::shared_ptr<HttpRequest>& request) { return Json::parse(request->responseString()); }

// Headers come as a list of name and value pairs, which keeps their order and any repeats.
// Filtering by prefix leaves out those the client adds on its own; the match is case-sensitive.
Json headersNamed(const Json& echo, const std::string& prefix) {
  Json picked = Json::array();
  for (const auto& pair : echo["headers"]) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (pair[0].get<std::string>().rfind(prefix, 0) == 0) picked.push_back(pair);
  }
  return picked;
}

}  // namespace

// Headers and form fields treat a repeated name differently. A header is matched without regard to
// case and replaced: "x-alpha" puts 22 in second place under the first spelling, "X-Alpha". A form
// field is added again, so "aa" arrives twice, each in its own place. Adding fields is also enough
// to turn the request into a POST.
TEST_F(NetTest, HeadersAndFormFieldsArriveInTheOrderGiven) {
  auto request = HttpRequest::requestWithURL(url("/test/echo"));
  request->addRequestHeader("X-Zeta", "1");
  request->addRequestHeader("X-Alpha", "2");
  request->addRequestHeader("X-Mid", "3");
  request->addRequestHeader("x-alpha", "22");  // replaces in place
  request->addPostValue("zz", "last letter");
  // Space, ampersand, equals and plus all have a meaning in form encoding, so this value arrives
  // intact only if they are escaped.
  request->addPostValue("aa", "a b&c=d+e");
  request->addPostValue("mm", "中文");
  request->addPostValue("aa", "again");
  auto outcome = run(request);
  ASSERT_TRUE(outcome->completed);
  const Json echo = echoOf(request);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(headersNamed(echo, "X-"), Json::parse(R"([["X-Zeta","1"],["X-Alpha","22"],["X-Mid","3"]])"));
  EXPECT_EQ(echo["form"],
            Json::parse(R"([["zz","last letter"],["aa","a b&c=d+e"],["mm","中文"],["aa","again"]])"));
}

// One file part is enough to switch the body from form encoding to multipart. The plain values
// become parts as well, in the order they were added, followed by the file.
TEST_F(NetTest, MultipartPartsArriveInOrderWithTheirFiles) {
  auto request = HttpRequest::requestWithURL(url("/test/echo"));
  request->addPostValue("second", "2");
  request->addPostValue("first", "1");
  request->addFilePart({"pic", "a.jpg", "image/jpeg", Data(1000, 7)});
  auto outcome = run(request);
  ASSERT_TRUE(outcome->completed);
  const Json parts = echoOf(request)["multipart"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]["name"], "second");
  EXPECT_EQ(parts[0]["value"], "2");
  EXPECT_EQ(parts[1]["name"], "first");
  EXPECT_EQ(parts[2]["filename"], "a.jpg");
  EXPECT_EQ(parts[2]["contentType"], "image/jpeg");
  // The echo reports a file part's size, which must match the 1000 bytes given.
  EXPECT_EQ(parts[2]["size"], 1000);
}

// A raw body goes out unchanged, and the method set explicitly is used with it. The query in the
// address is kept beside the body.
TEST_F(NetTest, RawBodyAndMethodAreSentAsGiven) {
  auto request = HttpRequest::requestWithURL(url("/test/echo?x=1"));
  request->setRequestMethod("PUT");
  request->addRequestHeader("Content-Type", "application/json");
  request->setPostBody(Data{'{', '}'});
  auto outcome = run(request);
  ASSERT_TRUE(outcome->completed);
  const Json echo = echoOf(request);
  EXPECT_EQ(echo["method"], "PUT");
  EXPECT_EQ(echo["body"], "{}");
  EXPECT_EQ(echo["query"], Json::parse(R"([["x","1"]])"));
}

// The body is decoded, yet the content-encoding header still says gzip, so callers must not decode
// it a second time.
TEST_F(NetTest, ResponseKeepsStatusHeadersAndDecompressedBody) {
  auto request = HttpRequest::requestWithURL(url("/test/gzip"));
  auto outcome = run(request);
  ASSERT_TRUE(outcome->completed);
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseHeader("content-encoding"), "gzip");
  // Zero here means that the text begins with these two lines.
  EXPECT_EQ(request->responseString().rfind("compressed line 0\ncompressed line 1\n", 0), 0u);

  // A plain request answers its status even when it is an error status.
  auto missing = HttpRequest::requestWithURL(url("/test/status?code=404"));
  auto missingOutcome = run(missing);
  EXPECT_TRUE(missingOutcome->completed);
  EXPECT_EQ(missing->responseStatusCode(), 404);
  EXPECT_EQ(missing->responseString(), "status 404");
}

// Two weak pointers watch lifetimes: one for a value captured by the handler, one for the request
// itself. Both must have expired once the handler has run, so a handler that captures its own
// request does not keep it alive for good.
TEST_F(NetTest, HandlersRunOnTheMainThreadAndReleaseWhatTheyCapture) {
  auto request = HttpRequest::requestWithURL(url("/test/echo"));
  auto sentinel = std::make_shared<int>(1);
  std::weak_ptr<int> weakSentinel = sentinel;
  bool onMain = false;
  bool done = false;
  request->setCompletionBlock([sentinel, &onMain, &done](const std::shared_ptr<HttpRequest>&) {
    onMain = NSRunLoop::main().isMainThread();
    done = true;
  });
  // Leaves the handler's copy as the sole owner, so the weak pointer expires when the handler is
  // destroyed.
  sentinel.reset();
  request->startAsynchronous();
  std::weak_ptr<HttpRequest> weakRequest = request;
  request.reset();  // the client keeps it alive while it runs
  clock.runUntil([&] { return done; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(weakSentinel.expired());
  EXPECT_TRUE(weakRequest.expired());
}

// An exception from a handler must end at the client: it becomes one error line, and the main
// thread goes on to deliver the next answer. The logged address leaves out user name, password,
// query and fragment, since any of them may hold a secret.
TEST_F(NetTest, AHandlerThatThrowsIsLoggedByItsAddressWithoutSecretsAndLaterAnswersStillArrive) {
  std::vector<std::string> lines;
  Log::setSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) lines.emplace_back(text);
  });
  // Puts the default sink back even when an ASSERT returns early. It is declared after lines and
  // so destroyed before it, which means the sink never refers to a vector that is gone.
  struct SinkRestored {
    ~SinkRestored() { Log::setSink({}); }
  } restored;
  std::string address = url("/test/echo");
  // The 3 skips "://", so the user name and password land just before the host.
  address.insert(address.find("://") + 3, "someone:pw0rd@");
  auto throwing = HttpRequest::requestWithURL(address + "?token=s3cret#frag");
  bool threw = false;
  throwing->setCompletionBlock([&threw](const std::shared_ptr<HttpRequest>& done) {
    // Set before the statement that throws, because nothing after that one runs.
    threw = true;
    (void)Json::parse(done->responseString()).at("no such key");
  });
  throwing->startAsynchronous();
  clock.runUntil([&] { return threw; });
  ASSERT_TRUE(threw);
  auto next = HttpRequest::requestWithURL(url("/test/echo"));
  bool answered = false;
  next->setCompletionBlock([&answered](const std::shared_ptr<HttpRequest>&) { answered = true; });
  next->startAsynchronous();
  clock.runUntil([&] { return answered; });
  EXPECT_TRUE(answered);
  ASSERT_EQ(lines.size(), 1u);
  // The expected address is the plain one, without the parts added above.
  EXPECT_NE(lines[0].find("the answer to GET " + url("/test/echo") + " ("), std::string::npos) << lines[0];
  for (const char* secret : {"s3cret", "pw0rd", "someone", "frag"}) EXPECT_EQ(lines[0].find(secret), std::string::npos) << secret;
}

TEST_F(NetTest, CookiesFromResponsesGoBackAndCanBeDeletedForAnOrigin) {
  // The answer itself is not looked at; this request is made for the cookie it leaves in the
  // shared storage.
  run(HttpRequest::requestWithURL(url("/test/cookie/set?name=session&value=abc")));
  auto show = HttpRequest::requestWithURL(url("/test/cookie/show"));
  run(show);
  EXPECT_EQ(show->responseString(), "session=abc");

  // Another port of the same host shares host cookies, as browsers do.
  NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteCookiesForURL(service->baseUrl(DemoRole::Api));
  auto after = HttpRequest::requestWithURL(url("/test/cookie/show"));
  run(after);
  EXPECT_EQ(after->responseString(), "");
}

// A line break in a header would let its value start another header, so the request must fail with
// InvalidRequest before anything is sent. Names are checked as well as values, and there a colon
// is refused too.
TEST_F(NetTest, AHeaderWithALineBreakOrNulFailsItsRequestAndSendsNothing) {
  struct Case {
    const char* name;
    std::string header;
    std::string value;
    bool sent;
  };
  // The NUL case gives its length of 3 explicitly, because a plain literal would end at the NUL
  // and arrive as just "t".
  const Case cases[] = {
      {"plain", "client-uid", "7", true},
      {"CR LF in a value", "client-uid", "7\r\nX-Injected: yes", false},
      {"LF in a value", "client-token", "t\nX-Injected: yes", false},
      {"CR in a value", "client-token", "t\rX", false},
      {"NUL in a value", "client-token", std::string("t\0X", 3), false},
      {"LF in a name", "X-A\nX-Injected", "yes", false},
      {"colon in a name", "X-A: 1\r\nX-B", "yes", false},
  };
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = HttpRequest::requestWithURL(url("/test/knock?key=headers"));
    request->addRequestHeader(c.header, c.value);
    auto outcome = run(request);
    EXPECT_EQ(outcome->completed, c.sent);
    if (!c.sent) {
      // Checks that an error is present before the next line dereferences it.
      ASSERT_TRUE(outcome->failed && request->error());
      EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::InvalidRequest));
    }
    // All cases share one key, so the count runs on: the plain header makes it 1, and it must stay
    // 1 through the six refused ones.
    expected += c.sent ? 1 : 0;
    auto knocks = service->get(DemoRole::Api, "/test/knocks?key=headers");
    ASSERT_TRUE(knocks.ok());
    EXPECT_EQ(knocks->body, std::to_string(expected));
  }
}
