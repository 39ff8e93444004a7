// A failed Dravo request (the comments of a post) leaves one log line
// naming the request and why, and not the access token, which travels in
// its query.

#include "../community/microblog/DravoScreenTestSupport.h"
#include "FailureLineCheck.h"

namespace {

using namespace FailureLineCheck;

class DravoFailureLinesTest : public DravoScreenTest {};

TEST_F(DravoFailureLinesTest, AFailedRequestLogsOneLineWithoutTheToken) {
  logIn();
  setDeviceToken();
  const std::vector<std::string> secrets = {kDeviceToken, loginToken()};
  ASSERT_FALSE(secrets[1].empty());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.why == Why::NotJsonObject) setNext("garbage");
    else service_->stop();
    {
      Capture log;
      openList(kPostWith2);
      log.expectOneLine("Dravo comments", c.why, secrets);
    }
    host->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
    list.reset();
    listNav.reset();
    idle();
  }
  clearDeviceToken();
  ASSERT_TRUE(service_->restart().ok());
}

}  // namespace
