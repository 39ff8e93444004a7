// The roast-comment forward reads its own body: a form with two page
// pictures is taken whole, one past the cap is refused before it is read.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"

namespace {

class RoastRoutesTest : public DemoServiceTest<> {};

TEST_F(RoastRoutesTest, TheForwardTakesLargeFormsUpToItsCap) {
  struct Case {
    std::size_t pictureBytes;
    int status;
  };
  for (const Case& c : {Case{1 << 20, 200}, Case{17 << 20, 413}}) {
    const std::string form = "itemId=7&uid=1&image=" + std::string(c.pictureBytes, 'A');
    auto reply = service->postForm(DemoRole::Api, "/qz/share_tc", form);
    // A refused upload may also end in the connection closing under the sender.
    if (c.status == 413 && !reply.ok()) continue;
    ASSERT_TRUE(reply.ok()) << c.pictureBytes;
    EXPECT_EQ(reply->status, c.status) << c.pictureBytes;
    if (c.status == 200) {
      EXPECT_EQ(reply->body, "success");
    }
  }
  auto log = service->get(DemoRole::Api, "/test/roast_requests");
  ASSERT_TRUE(log.ok());
  const Json entries = Json::parse(log->body, nullptr, false);
  ASSERT_TRUE(entries.is_array());
  ASSERT_EQ(entries.size(), 1u);  // the refused one is not logged
  EXPECT_EQ(entries[0]["fields"][0][0], "itemId");
}

}  // namespace
