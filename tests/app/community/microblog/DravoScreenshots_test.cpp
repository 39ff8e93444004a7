// Headless day-and-night pictures of the comment list of the 25-comment
// post (names, badges, avatars), of the repost screen with a prefilled
// text, and of the repost and comment writers with their carets, for the
// developer to look at ($KL_SCREENS_DIR).

#include "../../CaretShots.h"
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

TEST_F(DravoScreenshotsTest, TheWritersShowTheirCarets) {
  present(DravoReferViewController::initWithDravoId(kPostWith2, "漫画家", "//@漫画家: 新的一话更新啦，快来看！"));
  UIDriver::finishAnimations();
  UIDriver::tap(writer->textView());
  shootCaretDayAndNight(screenshotFolder(home()), "dravo-repost-caret", writer->textView());
  writer->textView()->resignFirstResponder();
  host->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  present(DravoWriteCommentViewController::initWithDravoId(kPostWith2));
  UIDriver::finishAnimations();
  UIDriver::tap(writer->textView());
  ASSERT_TRUE(UIDriver::typeText("这一话的反转\n没想到"));
  UIDriver::finishAnimations();
  shootCaretDayAndNight(screenshotFolder(home()), "dravo-comment-writer", writer->textView());
}

}  // namespace
