// The demo service's reply rewrite for tests: a value placed at a pointer as
// written, a key removed, an array repeated, a whole body, the original
// kept, and replies of other paths or without the pointer left alone.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "ReplyMutations.h"

namespace {

// Places a rewrite on the Api role and compares the replies before, during and after it. A
// Mutation supplies the target address through rewriteTarget and the replacement as the posted
// body. The service then reports under /test/rewrite how often the rewrite was applied and what
// the untouched reply was. A rewrite stays in force until it is cleared, so each case of the first
// test clears its own.
class ReplyRewriteTest : public DemoServiceTest<> {
 protected:
  std::string share() {
    auto reply = service->postForm(DemoRole::Api, "/qz/share", "uid=7&type=comic&id=1001");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? reply->body : "";
  }
  std::string get(const std::string& path) {
    auto reply = service->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
};

TEST_F(ReplyRewriteTest, EachKindChangesTheRepliesOfItsPathOnly) {
  const std::string real = R"({"sta_share":true,"data":"分享成功","credit":5})";
  // The expected bodies below are spelled out from this exact text, so a change in the share reply
  // should stop the test here.
  ASSERT_EQ(share(), real);
  struct Case {
    ReplyMutations::Mutation m;
    std::string path;
    std::string body;  // what /qz/share answers
    int applied;
  };
  const std::string deep = ReplyMutations::nested(10000);
  // Bodies are compared as text, since parsing would hide whether 1e308 was placed as written.
  // "/qz/shar" is a mere prefix of the share path and must not match.
  const Case cases[] = {
      {{"value", "/data", deep, 0, ""}, "/qz/share", R"({"sta_share":true,"data":)" + deep + R"(,"credit":5})", 1},
      {{"value", "/credit", "1e308", 0, ""}, "/qz/share", R"({"sta_share":true,"data":"分享成功","credit":1e308})", 1},
      {{"remove", "/sta_share", "", 0, ""}, "/qz/share", R"({"data":"分享成功","credit":5})", 1},
      {{"body", "", "<html>", 0, ""}, "/qz/share", "<html>", 1},
      {{"watch", "", "", 0, ""}, "/qz/share", real, 0},
      {{"value", "/missing", "1", 0, ""}, "/qz/share", real, 0},
      {{"body", "", "<html>", 0, ""}, "/qz/shar", real, 0},
      {{"body", "", "<html>", 0, ""}, "/qz/", "<html>", 1},  // a path ending in "/" covers what is under it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m.kind + " " + c.m.pointer + " on " + c.path);
    auto set = service->post(DemoRole::Api, c.m.rewriteTarget(c.path), c.m.text);
    ASSERT_TRUE(set.ok() && set->status == 200);
    // One share() between setting the rewrite and reading its count: the expected 0 or 1 relies on
    // that.
    const std::string body = share();
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(get("/test/rewrite/applied"), std::to_string(c.applied));
    // The original is kept whenever the path matches, even if nothing was changed, as with "watch"
    // and the missing pointer.
    EXPECT_EQ(get("/test/rewrite/original"), c.path == "/qz/shar" ? "" : real);
    get("/test/rewrite/clear");
    EXPECT_EQ(share(), real);
  }
}

TEST_F(ReplyRewriteTest, AnArrayBecomesItsFirstElementRepeated) {
  const Json real = Json::parse(get("/qz/type_square/0/x/appiphone"), nullptr, false);
  // With a single element, repeating the first could not be told from repeating the whole array.
  ASSERT_TRUE(real.is_object() && real["data"].is_array() && real["data"].size() > 1);
  const ReplyMutations::Mutation m{"repeat", "/data", "", 5000, ""};
  ASSERT_TRUE(service->post(DemoRole::Api, m.rewriteTarget("/qz/type_square/"), "").ok());
  const Json changed = Json::parse(get("/qz/type_square/0/x/appiphone"), nullptr, false);
  ASSERT_TRUE(changed.is_object());
  ASSERT_EQ(changed["data"].size(), 5000u);
  EXPECT_EQ(changed["data"][4999], real["data"][0]);
  EXPECT_EQ(changed["code"], real["code"]);
}

}  // namespace
