// A failed fetch of a page's roast comments leaves one log line naming the
// request and why, and no token.

#include "../reader/RoastScreenTest.h"
#include "FailureLineCheck.h"

namespace {

using namespace FailureLineCheck;

class RoastFailureLinesTest : public RoastScreenTest {};

TEST_F(RoastFailureLinesTest, AFailedFetchLogsOneLineWithoutTokens) {
  logIn();
  setDeviceToken();
  const std::vector<std::string> secrets = {kDeviceToken, loginToken()};
  ASSERT_FALSE(secrets[1].empty());
  auto reader = openWithControls();
  ASSERT_NE(reader, nullptr);
  auto page = reader->cartoonPlayView();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.why == Why::NotJsonObject) setSwitch("tc_get_mode", "garbage");
    else service->stop();
    Capture log;
    page->getTCRequest();
    ASSERT_TRUE(waitFor([&] { return !page->tcReq(); }));
    log.expectOneLine("roast comments", c.why, secrets);
  }
  clearDeviceToken();
}

}  // namespace
