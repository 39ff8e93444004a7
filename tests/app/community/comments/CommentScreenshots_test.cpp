// Headless day-and-night pictures of the comment list with replies and
// badges, and of the comment and reply writers laid over it with their
// carets, for the developer to look at ($KL_SCREENS_DIR).

#include "../../CaretShots.h"
#include "../../ScreenshotSupport.h"
#include "CommentTestSupport.h"

namespace {

class CommentScreenshotTest : public CommentTest {
 protected:
  void waitForAvatars() {
    EXPECT_TRUE(until([] { return RemoteImageLoader::shared().pendingLoadCount() == 0; }));
    idle();
    UIDriver::finishAnimations();
  }
};

TEST_F(CommentScreenshotTest, ListWithRepliesAndTheWriterOverIt) {
  logIn();
  openList(kComicWith25);
  waitForAvatars();
  const auto folder = screenshotFolder(home());
  shootDayAndNight(folder, "comments-list");

  // Further down: the long comment with its reply, the picture comment.
  list->commentListView()->setContentOffset(CGPointMake(0, 180), false);
  list->commentListView()->layoutIfNeeded();
  waitForAvatars();
  shootDayAndNight(folder, "comments-list-scrolled");

  tapComment(1);
  shootDayAndNight(folder, "comments-menu");
  UIMenuController::sharedMenuController().setMenuVisible(false);

  UIDriver::tap(list->writeCommentBtn());
  UIDriver::finishAnimations();
  ASSERT_TRUE(writerShown());
  UIDriver::tap(writer()->sendAtButton());
  type("这一话的分镜太棒了，期待下一话！");
  UIDriver::finishAnimations();
  shootCaretDayAndNight(folder, "comments-writer", writer()->contentTextView());
}

TEST_F(CommentScreenshotTest, TheReplyWriterShowsItsCaret) {
  logIn();
  openList(kComicWith25);
  waitForAvatars();
  tapComment(4);
  ASSERT_TRUE(pressMenu("回复"));
  ASSERT_TRUE(writerShown());
  ASSERT_TRUE(writer()->isReplyAComment());
  type("同意，这一段");
  UIDriver::finishAnimations();
  shootCaretDayAndNight(screenshotFolder(home()), "comments-reply-writer", writer()->contentTextView());
}

}  // namespace
