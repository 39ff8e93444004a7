// A failed share leaves one log line naming the request and why, and no
// token (the token also travels in the form body, which is never logged).

#include "../community/share/ShareScreenTestSupport.h"
#include "FailureLineCheck.h"

namespace {

using namespace FailureLineCheck;

class ShareFailureLinesTest : public ShareScreenTest {};

TEST_F(ShareFailureLinesTest, AFailedShareLogsOneLineWithoutTokens) {
  logIn("2001000007");
  setDeviceToken();
  const std::vector<std::string> secrets = {kDeviceToken, loginToken()};
  ASSERT_FALSE(secrets[1].empty());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    openScreen();
    ASSERT_TRUE(UIDriver::typeText("值得一看"));
    if (c.why == Why::NotJsonObject) setShareMode("garbage");
    else service_->stop();
    {
      Capture log;
      UIDriver::tap(screen->sendButton());
      ASSERT_TRUE(clock.runUntil([&] { return !screen->isSending(); }));
      log.expectOneLine("share", c.why, secrets);
    }
    if (screenShown()) host->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    screen.reset();
    screenNav.reset();
    clock.runUntil(httpQueueIdle);
  }
  clearDeviceToken();
  ASSERT_TRUE(service_->restart().ok());
}

}  // namespace
