// The Dravo share endpoint of the demo service: the fields in wire order in
// its log, and the answer each "share_mode" switch gives.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"

namespace {

class ShareRoutesTest : public DemoServiceTest<> {
 protected:
  // A request with no usable answer fails the test but lets it go on with a null value. The false
  // passed to parse turns text that is not JSON into a discarded value instead of an exception,
  // which the "garbage" case relies on.
  Json getJson(const std::string& path) {
    auto reply = service->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? Json::parse(reply->body, nullptr, false) : Json();
  }
};

TEST_F(ShareRoutesTest, SharesAreLoggedInWireOrderAndAnsweredBySwitch) {
  struct Case {
    const char* mode;
    std::string body;  // "" : not JSON
  };
  const Case cases[] = {
      {"", R"({"sta_share":true,"data":"分享成功","credit":5})"},
      {"true_string", R"({"sta_share":"true","data":"分享成功","credit":5})"},
      {"object", R"({"sta_share":{"id":1},"data":"已分享到Dravo"})"},
      {"object_nodata", R"({"sta_share":{"id":1}})"},
      {"false", R"({"sta_share":false,"data":"今天已经分享过了"})"},
      {"false_nodata", R"({"sta_share":false})"},
      {"error", R"({"error":"token expired"})"},
      {"garbage", ""},
  };
  const std::string form = "uid=7&type=comic&innerUser=%E5%A5%BD&id=1001";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The switch is set before the post, since it decides how that post is answered.
    getJson(std::string("/test/switch?name=share_mode&value=") + c.mode);
    auto reply = service->postForm(DemoRole::Api, "/qz/share", form);
    ASSERT_TRUE(reply.ok());
    const Json body = Json::parse(reply->body, nullptr, false);
    if (c.body.empty()) {
      EXPECT_TRUE(body.is_discarded());
    } else {
      EXPECT_EQ(body, Json::parse(c.body));
    }
  }
  const Json log = getJson("/test/share_requests");
  // One entry per post, eight in all. This needs a log that starts empty, which the fixture's
  // fresh service for each test provides.
  ASSERT_EQ(log.size(), std::size(cases));
  EXPECT_EQ(log[0]["path"], "/qz/share");
  // Fields are compared as an array of pairs because a JSON object would lose their order. The
  // value %E5%A5%BD is expected back decoded, as 好.
  EXPECT_EQ(log[0]["fields"], Json::parse(R"([["uid","7"],["type","comic"],["innerUser","好"],["id","1001"]])"));
  getJson("/test/share_requests/clear");
  EXPECT_TRUE(getJson("/test/share_requests").empty());
}

}  // namespace
