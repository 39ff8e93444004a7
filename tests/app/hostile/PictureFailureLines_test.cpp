// A picture that fails to load leaves one log line naming it and why, as
// every failed request does: one for the load, however many views wait on
// it, with no query (where tokens travel) and no secret. A picture that
// loads leaves none.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoServiceTest.h"
#include "FailureLineCheck.h"
#include "net/RemoteImageLoader.h"

namespace {

using namespace FailureLineCheck;

// A token-like value in each picture's query: a line must never show it.
constexpr char kQuerySecret[] = "qtok-9d41e7";

class PictureFailureLinesTest : public DemoServiceTest<> {
 protected:
  void SetUp() override {
    DemoServiceTest<>::SetUp();
    loader.clearMemory();
    loader.clearDisk();
  }
  RemoteImageLoader& loader = RemoteImageLoader::shared();
};

class Viewer : public RemoteImageRequester {};

TEST_F(PictureFailureLinesTest, AFailedPictureLogsOneLineWithoutQueryOrSecret) {
  setDeviceToken();
  const struct {
    const char* name;
    std::string path;
    std::optional<std::string> why;  // what the line says; none for a picture that loads
  } cases[] = {
      {"a picture", "/test/image?seed=31", std::nullopt},
      {"a compressed body of a gigabyte", "/test/bomb?type=image/png", "longer than the limit"},
      {"not found", "/test/status?code=404", "HTTP status 404"},
      {"bytes that are no picture", "/test/status?code=200", "does not decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = service->url(DemoRole::Web, c.path + "&token=" + kQuerySecret);
    const std::string address = service->url(DemoRole::Web, c.path.substr(0, c.path.find('?')));
    Capture log;
    // Two views wait on one load.
    auto first = std::make_shared<Viewer>();
    auto second = std::make_shared<Viewer>();
    int answered = 0;
    for (const auto& viewer : {first, second}) {
      loader.downloadWithURL(
          url, viewer, 0, [&answered](const UIImage::Ptr&, bool) { ++answered; },
          [&answered](const Error&) { ++answered; });
    }
    ASSERT_TRUE(clock.runUntil([&] { return answered == 2; }));

    std::vector<std::string> pictureLines;
    std::string all;
    for (const auto& line : log.lines) {
      if (line.rfind("picture: ", 0) == 0) pictureLines.push_back(line);
      all += "\n  " + line;
      for (const std::string secret : {kQuerySecret, kDeviceToken}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
      }
    }
    if (!c.why) {
      EXPECT_TRUE(pictureLines.empty()) << "lines:" << all;
      continue;
    }
    ASSERT_EQ(pictureLines.size(), 1u) << "lines:" << all;
    const std::string& line = pictureLines.front();
    EXPECT_EQ(line.rfind("picture: GET " + address + " failed (", 0), 0u) << line;
    EXPECT_EQ(line.find('?'), std::string::npos) << "no query: " << line;
    EXPECT_TRUE(containsNoCase(line, *c.why)) << line;
  }
  clearDeviceToken();
}

}  // namespace
