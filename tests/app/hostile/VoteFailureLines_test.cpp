// A failed vote on the detail page leaves one log line naming the request
// and why, and no token.

#include "../catalogue/detail/SummaryPageSupport.h"
#include "FailureLineCheck.h"

namespace {

using namespace FailureLineCheck;

class VoteFailureLinesTest : public SummaryPageTest {};

TEST_F(VoteFailureLinesTest, AFailedVoteLogsOneLineWithoutTokens) {
  logIn("v1");
  setDeviceToken();
  const std::vector<std::string> secrets = {kDeviceToken, loginToken()};
  ASSERT_FALSE(secrets[1].empty());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    openPage("2001");
    if (c.why == Why::NotJsonObject) setSwitch("vote_mode", "garbage");
    else service_->stop();
    Capture log;
    tap(basicButton(SummaryViewController::kRedVoteTag));
    ASSERT_TRUE(clock.runUntil([] { return BottomStatusBar::shared()->state() != BottomStatusBarProgress; }));
    log.expectOneLine("vote", c.why, secrets);
  }
  clearDeviceToken();
  ASSERT_TRUE(service_->restart().ok());
}

}  // namespace
