// Headless day-and-night pictures of the comment list of the 25-comment
// post (names, badges, avatars) and of the repost screen with a prefilled
// text, for the developer to look at ($KL_SCREENS_DIR).

#include "../../ScreenshotSupport.h"
#include "DravoScreenTestSupport.h"

namespace {

class DravoScreenshotsTest : public DravoScreenTest {};

TEST_F(DravoScreenshotsTest, CommentListOfTheLongThread) {
  logIn();
  openList(kPostWith25);
  ASSERT_TRUE(until([&] { return received("/avatar/2001000105.jpg").size() + received("/avatar/2001000104.jpg").size() >= 2; }));
  idle();
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "dravo-comment-list");
}

TEST_F(DravoScreenshotsTest, RepostScreenWithAPrefilledText) {
  present(DravoReferViewController::initWithDravoId(kPostWith2, "漫画家", "//@漫画家: 新的一话更新啦，快来看！"));
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "dravo-repost");
}

}  // namespace
