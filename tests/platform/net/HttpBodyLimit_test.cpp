// A request's body limit and its two outcomes for a body in memory: a
// longer body either completes cut at the limit (marked truncated) without
// the rest being held, or fails with BodyTooLarge; a body within the limit
// arrives whole either way. The announced length and a chunked body that
// crosses the limit are both caught.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/HttpClient.h"

TEST_F(NetTest, ABodyPastTheLimitIsCutOrFailsAsAsked) {
  using enum HttpBodyLimit;
  struct Case {
    const char* name;
    std::string query;
    std::int64_t limit;
    HttpBodyLimit outcome;
    bool fails;
    std::size_t kept;  // body bytes held at the end
    bool truncated;
  } cases[] = {
      {"cut early, not read whole", "size=" + std::to_string(50u << 20), 1 << 20, KeepStart, false, 1u << 20, true},
      {"cut, announced length past the limit", "size=150000", 100000, KeepStart, false, 100000, true},
      {"cut, chunked body crossing the limit", "size=150000&chunked=1", 100000, KeepStart, false, 100000, true},
      {"cut, exactly the limit", "size=4096", 4096, KeepStart, false, 4096, false},
      {"cut, exactly the limit, chunked", "size=100000&chunked=1", 100000, KeepStart, false, 100000, false},
      {"cut, the kind's limit", "size=4096", 0, KeepStart, false, 4096, false},
      {"cut, within the limit", "size=100", 4096, KeepStart, false, 100, false},
      // An announced length fails the request before any byte is kept.
      {"fails, announced length past the limit", "size=150000", 100000, Fail, true, 0, false},
      {"fails, chunked body crossing the limit", "size=150000&chunked=1", 100000, Fail, true, 100000, false},
      {"fails, exactly the limit", "size=100000", 100000, Fail, false, 100000, false},
      {"fails, exactly the limit, chunked", "size=100000&chunked=1", 100000, Fail, false, 100000, false},
      {"fails, the kind's limit", "size=4096", 0, Fail, false, 4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = HttpRequest::requestWithURL(url("/test/file?" + c.query));
    request->setMaxBodyBytes(c.limit, c.outcome);
    auto outcome = run(request);
    ASSERT_TRUE(c.fails ? outcome->failed : outcome->completed);
    EXPECT_EQ(request->responseStatusCode(), 200);
    if (c.fails) {
      EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::BodyTooLarge));
      EXPECT_LE(request->responseData().size(), c.kept);
    } else {
      EXPECT_EQ(request->responseData().size(), c.kept);
      const Data& body = request->responseData();
      EXPECT_TRUE(std::equal(body.begin(), body.end(), testFileBytes(c.kept).begin())) << "the start of the body";
    }
    EXPECT_EQ(request->response().truncated, c.truncated);
  }
}
