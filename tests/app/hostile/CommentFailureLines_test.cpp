// A failed page of a comic's comments leaves one log line naming the
// request and why, and no token.

#include "../community/comments/CommentTestSupport.h"
#include "FailureLineCheck.h"

namespace {

using namespace FailureLineCheck;

class CommentFailureLinesTest : public CommentTest {};

TEST_F(CommentFailureLinesTest, AFailedPageLogsOneLineWithoutTokens) {
  logIn();
  setDeviceToken();
  const std::vector<std::string> secrets = {kDeviceToken, loginToken()};
  ASSERT_FALSE(secrets[1].empty());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.why == Why::NotJsonObject) setSwitch("comment_list_mode", "garbage");
    else service_->stop();
    {
      Capture log;
      openList(kComicWith25);
      log.expectOneLine("comic comments", c.why, secrets);
    }
    closeList();
    idle();
  }
  clearDeviceToken();
  ASSERT_TRUE(service_->restart().ok());
}

}  // namespace
