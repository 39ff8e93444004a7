// Downloads to a file: the temporary path, resuming, and error statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NetTestSupport.h"
#include "net/HttpClient.h"

namespace fs = std::filesystem;

namespace {

// Stream buffer iterators copy raw bytes, whitespace included. A file that cannot be opened gives
// an empty result rather than an error, so tests check for existence separately.
Data readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream does not create directories, so the parent must exist,
// and a failed write is not reported here.
void writeFile(const fs::path& path, const Data& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The service stops after 100000 of 300000 bytes, which gives the test a steady moment to look at
// both paths. Until the release the new bytes are under the temporary path; afterwards they are
// under the destination and the temporary file is gone.
TEST_F(NetTest, ADownloadTakesItsNameOnlyWhenComplete) {
  const fs::path destination = home() / "pages" / "p00000.bin";
  const fs::path temporary = home() / "p00000.part";
  fs::create_directories(destination.parent_path());
  writeFile(destination, Data{'o', 'l', 'd'});

  auto request = HttpRequest::requestWithURL(url("/test/file?size=300000&hold=landing&holdAfter=100000"));
  request->setDownloadDestinationPath(destination.string());
  request->setTemporaryFileDownloadPath(temporary.string());
  // Captured by reference in the progress block, so it has to outlive the transfer.
  HttpProgress last;
  request->setDownloadProgressBlock([&](const std::shared_ptr<HttpRequest>&, const HttpProgress& progress) { last = progress; });
  auto outcome = start(request);

  // Compared with >= because progress need not report exactly 100000. The hold keeps the download
  // from finishing before the checks below.
  ASSERT_TRUE(clock.runUntil([&] { return last.received >= 100000; }));
  EXPECT_EQ(last.expected, 300000);
  EXPECT_TRUE(fs::exists(temporary));
  EXPECT_EQ(readFile(destination), (Data{'o', 'l', 'd'}));  // the older file stays until the end

  release("landing");
  ASSERT_TRUE(clock.runUntil([&] { return outcome->done(); }));
  EXPECT_TRUE(outcome->completed);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(readFile(destination), testFileBytes(300000));
  // The body went to the file, so none of it is held in memory.
  EXPECT_TRUE(request->responseData().empty());
}

// The size of the temporary file decides the range asked for: 70000 bytes give "bytes=70000-". A
// 206 adds the missing 130000 bytes to them. A 200 carries the whole file, so the old bytes must
// go, or the result would be 270000 bytes long. A partial of 200500 bytes lies past the end of the
// 200000-byte file, gets a 416, and is followed by a request without a range.
TEST_F(NetTest, AResumedDownloadContinuesRestartsOrRecovers) {
  constexpr std::size_t kSize = 200000;
  const Data whole = testFileBytes(kSize);
  struct Case {
    std::string name;
    Data partial;
    std::string query;
    std::string expectedRange;
    int expectedStatus;
  };
  const std::vector<Case> cases = {
      {"continues with 206", Data(whole.begin(), whole.begin() + 70000), "", "bytes=70000-", 206},
      {"restarts on 200", Data(70000, 0xEE), "&range=ignore", "bytes=70000-", 200},
      {"recovers from 416", Data(kSize + 500, 0xEE), "", "", 200},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    const fs::path destination = home() / ("resume-" + std::to_string(item.expectedStatus) + ".bin");
    const fs::path temporary = destination.string() + ".cache";
    // Written before the request starts, since this file is what makes it a resume.
    writeFile(temporary, item.partial);
    auto request = HttpRequest::requestWithURL(url("/test/file?size=" + std::to_string(kSize) + item.query));
    request->setDownloadDestinationPath(destination.string());
    request->setTemporaryFileDownloadPath(temporary.string());
    request->setAllowResumeForFileDownloads(true);
    auto outcome = run(request);
    ASSERT_TRUE(outcome->completed);
    EXPECT_EQ(request->responseStatusCode(), item.expectedStatus);
    // After a 416 the second request asks for the whole file.
    EXPECT_EQ(request->responseHeader("X-Received-Range").value_or(""), item.expectedRange);
    // Comparing the whole content catches a wrong join as well as a wrong length.
    EXPECT_EQ(readFile(destination), whole);
    EXPECT_FALSE(fs::exists(temporary));
  }
}

// A 304 is in the list because it is neither an error status nor a success: a download needs a
// body to store, so it fails with BadStatus too.
TEST_F(NetTest, ANonSuccessStatusFailsADownloadAndLeavesNoFile) {
  for (int code : {404, 500, 304}) {
    SCOPED_TRACE(code);
    const fs::path destination = home() / ("status-" + std::to_string(code) + ".bin");
    auto request = HttpRequest::requestWithURL(url("/test/status?code=" + std::to_string(code)));
    request->setDownloadDestinationPath(destination.string());
    auto outcome = run(request);
    ASSERT_TRUE(outcome->failed);
    EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::BadStatus));
    EXPECT_EQ(request->responseStatusCode(), code);
    EXPECT_FALSE(fs::exists(destination));
    // No temporary path was set here, so the request is asked for the one it uses.
    EXPECT_FALSE(fs::exists(request->temporaryFileDownloadPath()));
  }
}

// Unlike the test above, resuming is allowed and a partial file exists. A 503 says nothing against
// those 1000 bytes, so they stay for a later attempt.
TEST_F(NetTest, AFailedResumableDownloadKeepsItsPartialFile) {
  const fs::path destination = home() / "kept.bin";
  const fs::path temporary = home() / "kept.bin.cache";
  const Data whole = testFileBytes(50000);
  writeFile(temporary, Data(whole.begin(), whole.begin() + 1000));
  auto request = HttpRequest::requestWithURL(url("/test/status?code=503"));
  request->setDownloadDestinationPath(destination.string());
  request->setTemporaryFileDownloadPath(temporary.string());
  request->setAllowResumeForFileDownloads(true);
  auto outcome = run(request);
  ASSERT_TRUE(outcome->failed);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(readFile(temporary).size(), 1000u);  // the error body was not appended
}

// The limit applies to the finished file, kept part included. With 60000 bytes on disk, the
// remaining 90000 make 150000 and fail; with 40000, the remaining 60000 make exactly 100000 and
// pass. Going past the limit removes the temporary file even though resuming is allowed, in
// contrast to the 503 case above.
TEST_F(NetTest, ABodyPastTheMaximumSizeFailsAndLeavesNoFile) {
  constexpr std::int64_t kLimit = 100000;
  const Data whole = testFileBytes(150000);
  struct Case {
    std::string name;
    std::string query;
    std::size_t partial;  // bytes already in the temporary file
    bool toFile;
    bool fails;
    HttpBodyLimit outcome;
  };
  using enum HttpBodyLimit;
  const std::vector<Case> cases = {
      {"announced length past the limit", "size=150000", 0, true, true, Fail},
      {"bytes past the limit, none announced", "size=150000&chunked=1", 0, true, true, Fail},
      {"kept part and the rest past the limit", "size=150000", 60000, true, true, Fail},
      {"a body in memory past the limit", "size=150000&chunked=1", 0, false, true, Fail},
      {"exactly the limit", "size=100000", 0, true, false, Fail},
      {"exactly the limit, resumed", "size=100000&chunked=1", 40000, true, false, Fail},
      // A download is never stored cut, even when the start was asked for.
      {"announced length past the limit, start asked", "size=150000", 0, true, true, KeepStart},
      {"bytes past the limit, start asked", "size=150000&chunked=1", 0, true, true, KeepStart},
      {"kept part and the rest past the limit, start asked", "size=150000&chunked=1", 60000, true, true, KeepStart},
      {"exactly the limit, resumed, start asked", "size=100000", 40000, true, false, KeepStart},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    const fs::path destination = home() / "limited.bin";
    const fs::path temporary = home() / "limited.bin.cache";
    // All cases share these two names, so a file left by one case would be taken for the next
    // one's result or partial download.
    fs::remove(destination);
    fs::remove(temporary);
    // Zero means no temporary file at all, not an empty one.
    if (item.partial > 0) writeFile(temporary, Data(whole.begin(), whole.begin() + item.partial));
    auto request = HttpRequest::requestWithURL(url("/test/file?" + item.query));
    request->setMaxBodyBytes(kLimit, item.outcome);
    if (item.toFile) {
      request->setDownloadDestinationPath(destination.string());
      request->setTemporaryFileDownloadPath(temporary.string());
      request->setAllowResumeForFileDownloads(true);
    }
    auto outcome = run(request);
    if (item.fails) {
      ASSERT_TRUE(outcome->failed);
      EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::BodyTooLarge));
      EXPECT_FALSE(fs::exists(destination));
      EXPECT_FALSE(fs::exists(temporary));
      EXPECT_LE(static_cast<std::int64_t>(request->responseData().size()), kLimit);
    } else {
      ASSERT_TRUE(outcome->completed);
      // The cases that succeed all ask for 100000 bytes, so the file size equals the limit,
      // whether or not part of it was there before.
      EXPECT_EQ(fs::file_size(destination), static_cast<std::uintmax_t>(kLimit));
    }
  }
}
