// The failure line of a request: its name, method and address without
// query, fragment or user information, and why; headers and bodies never.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "foundation/Log.h"
#include "net/HttpRequest.h"

namespace {

class RequestFailureLogTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    Log::setSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    Log::setSink({});
    KLTest::TearDown();
  }
  std::vector<std::string> lines;
};

TEST_F(RequestFailureLogTest, TheLineShowsTheAddressWithoutSecrets) {
  struct Case {
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9/qz/share?token=s3cret#frag", "share: POST http://127.0.0.1:9/qz/share failed (no answer)"},
      {"https://someone:pw0rd@api.example/a/b", "share: POST https://api.example/a/b failed (no answer)"},
      {"http://api.example/a#s3cret", "share: POST http://api.example/a failed (no answer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    lines.clear();
    auto request = HttpRequest::requestWithURL(c.url);
    request->addRequestHeader("app-devicetoken", "devtok-s3cret");
    request->addPostValue("token", "s3cret");
    RequestFailureLog::nameRequest(*request, "share");
    RequestFailureLog::failed(*request);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.expected);
    for (const char* secret : {"s3cret", "pw0rd", "someone"}) EXPECT_EQ(lines[0].find(secret), std::string::npos);
  }
}

TEST_F(RequestFailureLogTest, AnUnnamedRequestAndAnUnusableAnswerSayWhatTheyCan) {
  auto request = HttpRequest::requestWithURL("http://api.example/qz/comic");
  RequestFailureLog::unusable(*request, RequestFailureLog::kNotAJsonObject);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "request: GET http://api.example/qz/comic failed (the reply is not a JSON object, status 0)");
}

// A name made from a reply's id, or a reason, holding control characters
// still gives one line, and a huge name a short one.
TEST_F(RequestFailureLogTest, ControlCharactersInAnyPartKeepTheLineOneLine) {
  struct Case {
    std::string name;
    std::string why;
    std::string expected;
  };
  const Case cases[] = {
      {"comic detail 12\n34", "no\r\nanswer",
       "comic detail 12\\n34: GET http://api.example/qz failed (no\\r\\nanswer)"},
      {std::string("id \0\x1b[2J\t\x7f", 10), "x", "id \\x00\\x1b[2J\\t\\x7f: GET http://api.example/qz failed (x)"},
      {"comic detail " + std::string(1 << 20, '\n'), "x",
       "comic detail " + [] {
         std::string escaped;
         for (std::size_t i = 13; i < RequestFailureLog::kMaxReplyValueBytes; ++i) escaped += "\\n";
         return escaped;
       }() + "…: GET http://api.example/qz failed (x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 40));
    lines.clear();
    RequestFailureLog::line(c.name, "GET", "http://api.example/qz", c.why);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.expected);
    EXPECT_EQ(lines[0].find_first_of("\n\r"), std::string::npos);
  }
}

// A reply's own text keeps the line one line, valid and short: a value that
// is not valid UTF-8 used to throw out of the answer's handler.
TEST(RequestFailureLogReplyValue, QuotesReplyTextOnOneValidShortLine) {
  struct Case {
    Json value;
    std::string expected;
  };
  const std::string longWord(1 << 20, 'x');
  const std::string chinese = "拒";  // three bytes: the cut falls inside one
  std::string manyChinese;
  for (int i = 0; i < 100; ++i) manyChinese += chinese;
  const Case cases[] = {
      {Json(20019), "20019"},
      {Json("repeat content!"), "\"repeat content!\""},
      {Json("two\nlines"), "\"two\\nlines\""},
      {Json(std::string("bad \xff byte")), "\"bad \xEF\xBF\xBD byte\""},
      {Json(longWord), "\"" + std::string(RequestFailureLog::kMaxReplyValueBytes - 1, 'x') + "…"},
      {Json(manyChinese), "\"" + manyChinese.substr(0, 198) + "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 40));
    EXPECT_EQ(RequestFailureLog::replyValue(c.value), c.expected);
  }
}

}  // namespace
