// The comment send requests shared by the writer panel and the end-of-chapter
// page, checked at the demo service: fields in the caller's order before the
// conventions, and which answers count as sent, refused or failed.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "common/ComicCommentRequest.h"
#include "common/LoginState.h"
#include "foundation/NSBundle.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

// Each test talks to the demo service through service_, which static methods reach too, so it
// belongs to the suite and not to one test. SetUp therefore puts the service's own state back
// before each test, and the login provider is installed here and removed in TearDown.
class ComicCommentRequestTest : public SuiteDemoServiceTest<ComicCommentRequestTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // calls below would run against a service that may not be up.
    if (HasFatalFailure()) return;
    apiGet("/test/comment_grant?uid=u7&token=t7");
    apiGet("/test/comment_requests/clear");
    // An empty value selects the ordinary answer. The outcome test ends with the mode at "array",
    // which must not reach another test.
    apiGet("/test/switch?name=comment_send_mode&value=");
    // The same pair as in the grant above; the reply and comment requests take their uid and token
    // from here, as their callers pass neither.
    LoginState::setProvider(std::make_shared<FixedLoginState>("u7", "t7"));
  }
  void TearDown() override {
    LoginState::setProvider(nullptr);
    SuiteDemoServiceTest::TearDown();
  }
  static void apiGet(const std::string& path) { EXPECT_TRUE(service_->get(DemoRole::Api, path).ok()) << path; }
  // Sends and waits; the finished request.
  std::shared_ptr<HttpRequest> run(const std::shared_ptr<HttpRequest>& request) {
    bool done = false;
    request->setCompletionBlock([&done](const std::shared_ptr<HttpRequest>&) { done = true; });
    // Both blocks set the flag, so a failed request ends the wait as well and its result can still
    // be read.
    request->setFailedBlock([&done](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(clock.runUntil([&] { return done; }, 10));
    return request;
  }
  Json lastReceived() {
    auto reply = service_->get(DemoRole::Api, "/test/comment_requests");
    // Parsing without exceptions gives a discarded value for bad text, which is not an array; a
    // failed call, bad text and an empty list all end as a null Json.
    const Json all = reply.ok() ? Json::parse(reply->body, nullptr, false) : Json();
    return all.is_array() && !all.empty() ? all.back() : Json();
  }
  // Fields arrive as [name, value] pairs in an array, so their order survives and can be compared.
  static std::vector<std::string> names(const Json& entry) {
    std::vector<std::string> out;
    for (const auto& pair : entry["fields"]) out.push_back(pair[0].get<std::string>());
    return out;
  }
};

TEST_F(ComicCommentRequestTest, FieldsGoInTheCallersOrderBeforeTheConventions) {
  using Names = std::vector<std::string>;
  // The end-of-chapter page's own order: the token before the options.
  run(ComicCommentRequest::formPost("/qz/sendComment", {{"chapter_id", "c1"}, {"comic_id", "1002"},
                                                        {"content", "a&b=c"}, {"uid", "u7"}, {"token", "t7"},
                                                        {"send_dravo", "1"}, {"at", "0"}}));
  Json entry = lastReceived();
  EXPECT_EQ(names(entry), (Names{"chapter_id", "comic_id", "content", "uid", "token", "send_dravo", "at",
                                 "phone_mark", "source"}));
  EXPECT_EQ(entry["fields"][2][1], "a&b=c");  // an encoded field, decoded as typed
  bool referer = false;
  for (const auto& pair : entry["headers"])
    referer = referer || (pair[0] == "referer" && pair[1] == NSBundle::mainBundle().buildSetting("KLApiHost"));
  EXPECT_TRUE(referer);

  // The caller gives only the parent, the text and one flag; here the token follows the options,
  // unlike in the page's order above.
  run(ComicCommentRequest::sendReplyRequest({"100125", "好", true}));
  entry = lastReceived();
  EXPECT_EQ(names(entry), (Names{"parent_id", "content", "uid", "send_dravo", "is_public", "token", "phone_mark",
                                 "source"}));
  EXPECT_EQ(entry["fields"][3][1], "1");
  EXPECT_EQ(entry["fields"][4][1], "1");
}

TEST_F(ComicCommentRequestTest, OnlyAJsonObjectWithA2xxStatusIsAnAnswer) {
  using Outcome = ComicCommentRequest::Outcome;
  struct Case {
    const char* mode;
    Outcome outcome;
  };
  const Case cases[] = {
      {"", Outcome::Sent},
      {"empty", Outcome::Sent},  // no "result.code": sent
      {"refuse", Outcome::Refused},
      {"garbage", Outcome::Failed},
      {"error", Outcome::Failed},  // a 500 whose body says sent
      {"array", Outcome::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode must be switched before the request goes out, since it decides the reply.
    apiGet(std::string("/test/switch?name=comment_send_mode&value=") + c.mode);
    auto done = run(ComicCommentRequest::sendCommentRequest({"c1", "1002", "一条", false, false}));
    const auto answer = ComicCommentRequest::readAnswer(*done);
    EXPECT_EQ(answer.outcome, c.outcome);
    // The body is kept for Sent and Refused only: for "error" it is dropped although the reply
    // carried one.
    EXPECT_EQ(answer.body.is_object(), c.outcome != Outcome::Failed);
  }
}

}  // namespace
