// What a request's kind bounds, checked against the demo service: a body
// that decodes past its limit fails whatever its size on the wire and
// leaves no file; a reply that keeps trickling ends at its deadline or
// minimum rate as a time-out; bulk requests never take the last slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "NetTestSupport.h"
#include "OutsideBounds.h"
#include "net/FormEncoding.h"
#include "net/HttpClient.h"

namespace {

int errorCode(const HttpRequest& request) { return request.error() ? request.error()->code : 0; }

}  // namespace

TEST_F(NetTest, AGzipBodyThatDecodesPastItsKindsLimitFailsInEveryKind) {
  // About a megabyte on the wire, a gigabyte decoded: every kind refuses it
  // once its decoded bytes pass the limit, holding no more than the limit.
  using enum HttpRequestKind;
  OutsideBounds::reset();
  for (HttpRequestKind kind : {Data, Picture, ChapterPage, WebPage, PostPicture, FileDownload}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto request = HttpRequest::requestWithURL(url("/test/bomb?type=image/jpeg"));
    request->setKind(kind);
    auto outcome = run(request, 30);
    ASSERT_TRUE(outcome->failed);
    EXPECT_EQ(errorCode(*request), static_cast<int>(HttpErrorCode::BodyTooLarge));
    EXPECT_LE(static_cast<std::int64_t>(request->responseData().size()), request->maxBodyBytes());
  }
  EXPECT_LT(OutsideBounds::peakResidentBytes(), OutsideBounds::kMaxResidentBytes);
}

TEST_F(NetTest, TheLimitCountsDecodedBytesNotTheCompressedLength) {
  // /test/gzip: under 500 bytes on the wire, 3,890 decoded.
  struct Case {
    const char* name;
    std::int64_t limit;
    bool download;
    bool fails;
  } cases[] = {
      {"in memory, limit between the two sizes", 2000, false, true},
      {"to a file, limit between the two sizes", 2000, true, true},
      {"in memory, limit above the decoded size", 3890, false, false},
      {"to a file, limit above the decoded size", 3890, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = home() / "gzip.txt";
    std::filesystem::remove(file);
    auto request = HttpRequest::requestWithURL(url("/test/gzip"));
    request->setMaxBodyBytes(c.limit, HttpBodyLimit::Fail);
    if (c.download) request->setDownloadDestinationPath(file.string());
    auto outcome = run(request);
    ASSERT_TRUE(c.fails ? outcome->failed : outcome->completed);
    if (c.fails) {
      EXPECT_EQ(errorCode(*request), static_cast<int>(HttpErrorCode::BodyTooLarge));
    }
    if (c.download) {
      EXPECT_EQ(std::filesystem::exists(file), !c.fails);
      EXPECT_FALSE(std::filesystem::exists(file.string() + ".download"));
    } else if (!c.fails) {
      EXPECT_EQ(request->responseData().size(), 3890u);
    }
  }
}

TEST_F(NetTest, AReplyThatKeepsTricklingEndsAsATimeOut) {
  // 20 bytes a second keeps the idle time-out from ever firing; the
  // deadline or the minimum rate ends it. A quick reply meets both.
  struct Case {
    const char* name;
    std::string path;
    double deadline;
    double minimumRate;
    bool fails;
  } cases[] = {
      {"past its deadline", "/test/trickle?bytes=1000&rate=20", 0.6, 0, true},
      {"below its minimum rate", "/test/trickle?bytes=1000&rate=20", 0, 200, true},
      {"redirected, the deadline spans the hops",
       "/test/redirect?to=" + FormEncoding::escape(url("/test/trickle?bytes=1000&rate=20")), 0.6, 0, true},
      {"a quick reply within both", "/test/file?size=200000", 0.6, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = HttpRequest::requestWithURL(url(c.path));
    if (c.deadline > 0) request->setDeadlineSeconds(c.deadline);
    if (c.minimumRate > 0) request->setMinimumRate(c.minimumRate, 0.4);
    auto outcome = run(request);
    ASSERT_TRUE(c.fails ? outcome->failed : outcome->completed);
    if (c.fails) {
      EXPECT_EQ(errorCode(*request), static_cast<int>(HttpErrorCode::TimedOut));
    }
  }
}

TEST_F(NetTest, PicturesThatNeverEndLeaveASlotForData) {
  // Four pictures held by the service: three run, the fourth waits, and a
  // data request started after them all still goes out and answers.
  std::vector<std::shared_ptr<HttpRequest>> pictures;
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(HttpRequest::requestWithURL(url("/test/hold?key=pictures")));
    pictures.back()->setKind(HttpRequestKind::Picture);
    start(pictures.back());
  }
  ASSERT_TRUE(clock.runUntil([&] { return held("pictures") == 3; }));
  auto data = HttpRequest::requestWithURL(url("/test/echo"));
  ASSERT_TRUE(run(data)->completed);
  EXPECT_EQ(held("pictures"), 3);
  EXPECT_EQ(HttpClient::shared().waitingCount(), 1u);

  release("pictures");
  ASSERT_TRUE(clock.runUntil([&] {
    return std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p->isFinished(); });
  }));
}
