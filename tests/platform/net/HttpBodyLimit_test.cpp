// A request's body limit: a longer body completes cut at the limit (marked
// truncated) without the rest being held; a body within it arrives whole.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/HttpClient.h"

TEST_F(NetTest, ABodyLongerThanTheLimitCompletesCutAtIt) {
  struct Case {
    std::size_t size;
    std::int64_t limit;
    std::size_t kept;
    bool truncated;
  } cases[] = {
      {50u << 20, 1 << 20, 1u << 20, true},  // stopped early, not read whole
      {4096, 4096, 4096, false},             // exactly the limit
      {4096, 0, 4096, false},                // no limit
      {100, 4096, 100, false},
  };
  for (const auto& c : cases) {
    auto request = HttpRequest::requestWithURL(url("/test/file?size=" + std::to_string(c.size)));
    request->setMaxResponseBytes(c.limit);
    auto outcome = run(request);
    ASSERT_TRUE(outcome->completed) << c.size << " " << c.limit;
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseData().size(), c.kept) << c.size << " " << c.limit;
    EXPECT_EQ(request->response().truncated, c.truncated) << c.size << " " << c.limit;
  }
}
