// The Dravo request's URL building, parameter lookup and POST body, and one
// exchange of each kind against the demo service's echo endpoints.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "DravoTestSupport.h"
#include "TestEnvironment.h"
#include "graphics/UIImage.h"
#include "shell/KoluDravoRequest.h"

namespace {

// Checks KoluDravoRequest in two layers. The table tests call its static functions for the query,
// the lookup and the multipart body and compare exact strings, with no service involved. The
// KoluDravoRequestWire tests send real requests and check what arrived and which delegate
// callbacks ran, in order. Both rest on the same split: text parameters go into the URL, while
// file parts go into the body alone. The boundary held here is used to build the expected bodies
// and the expected Content-Type.
const std::string B = KoluDravoRequest::kBoundary;

// Built from the iterator pair, so zero bytes survive: the part 'P', 'N', 0, 'G' keeps its four
// bytes, where a C string would end after two.
std::string text(const Data& d) { return std::string(d.begin(), d.end()); }

struct SerializeCase {
  const char* name;
  std::string base;
  KoluDravoParams params;
  std::string method;
  std::string expected;
};

TEST(KoluDravoRequestSerialize, BuildsTheQueryByTable) {
  // The file part sits between two text parameters, so the expected id=7&after=x also shows that
  // skipping it leaves no stray "&". setString takes value, then key, hence after=x and not
  // x=after.
  KoluDravoParams withFile{{"id", "7"}};
  withFile.setObject(Data{1, 2, 3}, "pic");
  withFile.setString("x", "after");
  // The joint is "?" unless the base already holds one, in which case it is "&", and it is written
  // even when no parameter follows. Escaping applies to values and not to keys, so the key "a b&"
  // goes out unchanged, while the value 漫 becomes its three UTF-8 bytes, %E6%BC%AB.
  const std::vector<SerializeCase> cases = {
      {"plain", "http://h/2/a", {{"a", "1"}, {"b", "two"}}, "GET", "http://h/2/a?a=1&b=two"},
      {"base with a query", "http://h/2/a?x=1", {{"a", "1"}}, "GET", "http://h/2/a?x=1&a=1"},
      {"no parameters leave a bare joint", "http://h/2/a", {}, "GET", "http://h/2/a?"},
      {"no parameters after a query", "http://h/2/a?x=1", {}, "POST", "http://h/2/a?x=1&"},
      {"reserved characters are escaped in values",
       "http://h/",
       {{"v", "a&b=c/d?e%f#g h"}},
       "GET",
       "http://h/?v=a%26b%3Dc%2Fd%3Fe%25f%23g%20h"},
      {"the rest of the reserved set", "http://h/", {{"v", "!*'();:@+$,[]"}}, "GET",
       "http://h/?v=%21%2A%27%28%29%3B%3A%40%2B%24%2C%5B%5D"},
      {"keys are written as they stand", "http://h/", {{"a b&", "1"}}, "GET", "http://h/?a b&=1"},
      {"UTF-8 is escaped byte by byte", "http://h/", {{"t", "漫"}}, "GET", "http://h/?t=%E6%BC%AB"},
      {"file parts stay out of the URL", "http://h/", withFile, "POST", "http://h/?id=7&after=x"},
      {"file parts stay out of a GET too", "http://h/", withFile, "GET", "http://h/?id=7&after=x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KoluDravoRequest::serializeURL(c.base, c.params, c.method), c.expected) << c.name;
  }
}

TEST(KoluDravoRequestSerialize, SettingAKeyAgainKeepsItsPlace) {
  KoluDravoParams params{{"a", "1"}, {"b", "2"}};
  // Replaces the value 1 of "a" by 3. Were the key removed and appended again, the result would be
  // u?b=2&a=3.
  params.setString("3", "a");
  EXPECT_EQ(KoluDravoRequest::serializeURL("u", params, "GET"), "u?a=3&b=2");
}

// A found value runs to the next "&" or to the end of the text and is percent-decoded, but a "+"
// stays a "+" and doesn't turn into a space. An empty value and a missing parameter are different
// answers: "" against nullopt.
TEST(KoluDravoRequestParamLookup, ReadsParametersByTable) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> expected;
  };
  // The name may be given with its "=" already attached, and a match at the very start of the text
  // counts too. In "error_code=21330&code=real" the first "code=" lies inside error_code, after an
  // underscore; the lookup gives up there and never gets to "real".
  const std::vector<Case> cases = {
      {"http://x/ton?code=abc&state=s", "code", "abc"},
      {"http://x/ton?code=abc&state=s", "state", "s"},
      {"http://x/ton?code=abc&state=s", "code=", "abc"},
      {"code=first&x=1", "code", "first"},
      {"http://x/ton#access_token=t&uid=9", "access_token", "t"},
      {"http://x/ton?a=1&last=runs%20to%20end", "last", "runs to end"},
      {"http://x/ton?v=%E6%BC%AB", "v", "漫"},
      {"http://x/ton?v=a+b", "v", "a+b"},
      {"http://x/ton?empty=&b=1", "empty", ""},
      {"http://x/ton?a=1", "missing", std::nullopt},
      // Only the first occurrence counts, and it must follow ?, & or #.
      {"http://x/ton?error_code=21330&code=real", "code", std::nullopt},
      {"http://x/ton?xcode=1", "code", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KoluDravoRequest::getParamValueFromUrl(c.url, c.name), c.expected) << c.url << " " << c.name;
  }
}

TEST(KoluDravoRequestBody, BuildsMultipartBodiesByTable) {
  // The table refers to its parameters, so each one is a named object that
  // outlives the table (a temporary would die with the table's initializer).
  const KoluDravoParams none;
  KoluDravoParams textOnly{{"status", "hi"}, {"id", "42"}};
  KoluDravoParams oneData{{"status", "hi"}};
  // The zero byte inside the data shows that the body is built by length and not cut at the first
  // zero.
  oneData.setObject(Data{'P', 'N', 0, 'G'}, "pic");
  // The text is set between the two files, yet the expected body has it first, followed by f1 and
  // f2 in the order they were set.
  KoluDravoParams twoData;
  twoData.setObject(Data{'a'}, "f1");
  twoData.setString("k", "t");  // value, key
  twoData.setObject(Data{'b'}, "f2");

  const std::string part = "Content-Disposition: form-data; name=";
  struct Case {
    const char* name;
    const KoluDravoParams& params;
    bool hasRaw;
    std::string body;
  };
  // How a body ends depends on whether it has a file part. With one, the last separator carries
  // the closing "--", once, however many files there are; with text alone it ends in an ordinary
  // separator, and with no parameters that opening separator is the whole body.
  const std::vector<Case> cases = {
      {"empty", none, false, "--" + B + "\r\n"},
      {"text only ends after the last separator", textOnly, false,
       "--" + B + "\r\n" + part + "\"status\"\r\n\r\nhi\r\n--" + B + "\r\n" + part + "\"id\"\r\n\r\n42\r\n--" + B +
           "\r\n"},
      {"one data part closes once", oneData, true,
       "--" + B + "\r\n" + part + "\"status\"\r\n\r\nhi\r\n--" + B + "\r\n" + part +
           "\"pic\"; filename=\"file\"\r\nContent-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
           std::string("PN\0G", 4) + "\r\n--" + B + "--\r\n"},
      {"file parts come after text parts", twoData, true,
       "--" + B + "\r\n" + part + "\"t\"\r\n\r\nk\r\n--" + B + "\r\n" + part +
           "\"f1\"; filename=\"file\"\r\nContent-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\na"
           "\r\n--" + B + "\r\n" + part +
           "\"f2\"; filename=\"file\"\r\nContent-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\nb"
           "\r\n--" + B + "--\r\n"},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the function has to write the flag in both
    // cases; leaving it untouched would fail the row.
    bool hasRaw = !c.hasRaw;
    EXPECT_EQ(text(KoluDravoRequest::postBodyHasRawData(c.params, hasRaw)), c.body) << c.name;
    EXPECT_EQ(hasRaw, c.hasRaw) << c.name;
  }
}

TEST(KoluDravoRequestBody, AnImageGoesOutAsPng) {
  auto image = UIImage::placeholderImage(CGSize{2, 2});
  ASSERT_TRUE(image);
  KoluDravoParams params;
  params.setObject(image, "pic");
  bool hasRaw = false;
  const std::string body = text(KoluDravoRequest::postBodyHasRawData(params, hasRaw));
  EXPECT_TRUE(hasRaw);
  EXPECT_NE(body.find("name=\"pic\"; filename=\"file\"\r\nContent-Type: image/png\r\n"), std::string::npos);
  // These are the first four bytes of the PNG signature. The hex escape stops at 89 because "P" is
  // no hex digit.
  EXPECT_NE(body.find("\x89PNG"), std::string::npos);
  // The closing mark is two dashes, the boundary, two dashes and a line end, so its length is the
  // boundary's plus 2 + 2 + 2 = 6. Equality means that nothing follows it; the next check, first
  // position equal to last, means that it occurs once.
  EXPECT_EQ(body.size() - body.rfind("--" + B + "--\r\n"), B.size() + 6);
  EXPECT_EQ(body.find("--" + B + "--"), body.rfind("--" + B + "--"));
}

class KoluDravoRequestWire : public DemoServiceTest<> {
 protected:
  // Starts the request and runs the clock until the delegate has a result or an error. The caller
  // owns the delegate for the whole wait. A timeout leaves just this helper, so the callers go on
  // to check the outcome themselves.
  void run(const std::shared_ptr<KoluDravoRequest>& request, RecordingRequestDelegate& delegate) {
    request->connect();
    ASSERT_TRUE(clock.runUntil([&] { return delegate.done(); }));
  }
};

TEST_F(KoluDravoRequestWire, PostWithTextOnlySendsParametersInTheUrlAndNoContentType) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto request = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/echo"), "POST",
                                                  {{"id", "5"}, {"status", "a&b"}}, delegate);
  run(request, *delegate);
  ASSERT_TRUE(delegate->result) << delegate->raw;
  const Json& echo = *delegate->result;
  EXPECT_EQ(echo["method"], "POST");
  // The service gives the query back decoded. The value went out as a%26b; a bare "&" would have
  // split it and left "status" with just "a".
  EXPECT_EQ(echo["query"], Json::parse(R"([["id","5"],["status","a&b"]])"));
  for (const auto& header : echo["headers"]) EXPECT_NE(header[0].get<std::string>(), "Content-Type");
  // Cuts off the last boundary-plus-4 characters: two dashes, the boundary and the two-character
  // line end. The text parameters are in the URL, yet the body is still sent and ends in the open
  // separator of the text-only case.
  EXPECT_EQ(echo["body"].get<std::string>().substr(echo["body"].get<std::string>().size() - B.size() - 4),
            "--" + B + "\r\n");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"response", "raw", "result"}));
  // The request lets go of its connection by itself once the result has been delivered.
  EXPECT_FALSE(request->isConnected());
}

TEST_F(KoluDravoRequestWire, PostWithAFileIsMultipart) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  KoluDravoParams params{{"status", "pic"}};
  params.setObject(Data{'x', 'y'}, "pic");
  auto request =
      KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/echo"), "POST", params, delegate);
  run(request, *delegate);
  ASSERT_TRUE(delegate->result) << delegate->raw;
  bool multipart = false;
  for (const auto& header : (*delegate->result)["headers"]) {
    // The announced boundary must be the one that separates the parts, or the receiver couldn't
    // split the body. The flag starts false, so a missing header fails as well.
    if (header[0] == "Content-Type") multipart = header[1] == "multipart/form-data; boundary=" + B;
  }
  EXPECT_TRUE(multipart);
}

TEST_F(KoluDravoRequestWire, AnHtmlReplyFailsWithCode200AfterTheRawBytes) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto request = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/page"), "GET",
                                                  {{"title", "Error"}, {"text", "bad gateway"}}, delegate);
  run(request, *delegate);
  // The raw bytes are handed over before parsing is tried, so a caller can still read the page
  // when the JSON parser rejects it. The 200 is the code of an error in the SDK's own domain, as
  // the next check shows.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"response", "raw", "fail:200"}));
  EXPECT_EQ(delegate->error->domain, KoluDravoSDKErrorDomain);
  EXPECT_EQ(delegate->error->localizedDescription, "Data parse error");
  EXPECT_NE(delegate->raw.find("bad gateway"), std::string::npos);
}

TEST_F(KoluDravoRequestWire, AnErrorStatusWithJsonIsAResultAndAConnectionErrorPassesUnchanged) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto request = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/2/comments/show.json"),
                                                  "GET", {{"access_token", "nope"}, {"id", "1"}}, delegate);
  run(request, *delegate);
  // At this level a 401 isn't a failure: the reply parses as JSON and is delivered as a result,
  // and the caller has to look for error_code in it.
  EXPECT_EQ(delegate->status, 401);
  ASSERT_TRUE(delegate->result);
  EXPECT_EQ((*delegate->result)["error_code"], 21332);

  auto failing = std::make_shared<RecordingRequestDelegate>();
  // The address points to a loopback port that is closed, so the connection is refused. The error
  // keeps the domain NSURLErrorDomain and isn't wrapped in the SDK's own.
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/2/x";
  auto refused = KoluDravoRequest::requestWithURL(closed, "GET", {}, failing);
  run(refused, *failing);
  ASSERT_TRUE(failing->error);
  EXPECT_EQ(failing->error->domain, "NSURLErrorDomain");
}

TEST_F(KoluDravoRequestWire, ADisconnectedRequestOrOneWithoutDelegateReportsNothing) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto request = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/echo"), "GET", {},
                                                  delegate);
  request->connect();
  // Disconnected before the clock runs again, so no callback has had a chance to come in between.
  request->disconnect();
  auto silent = std::make_shared<RecordingRequestDelegate>();
  auto second = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/echo"), "GET", {},
                                                 silent);
  second->connect();
  // This request stays connected and runs to its end; it merely has nobody left to report to.
  second->setDelegate({});
  // An empty event list proves something only after enough time has passed. The third request,
  // started last, supplies that time by running to its result.
  auto marker = std::make_shared<RecordingRequestDelegate>();
  auto third = KoluDravoRequest::requestWithURL(service->url(DemoRole::DravoOpenApi, "/test/echo"), "GET", {},
                                                marker);
  run(third, *marker);
  // The third request's end doesn't prove that the second has ended, so that one is waited for
  // separately before the lists are checked.
  ASSERT_TRUE(clock.runUntil([&] { return !second->isConnected(); }));
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_TRUE(silent->events.empty());
}

}  // namespace
