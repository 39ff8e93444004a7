// The comment and share buttons up to their hand-over: the guards, the
// 0.3 s pause with the window closed to touches, and the values given to the
// comment list and the share sheet.

#include "SummaryPageSupport.h"
#include "community/comments/CommentViewController.h"
#include "community/share/SharePlatformListViewController.h"

namespace {

class SummaryHandOverTest : public SummaryPageTest {};

TEST_F(SummaryHandOverTest, TheCommentButtonOpensTheCommentListAfterAPause) {
  logIn("c1");
  setHistory("c1", "2001", "200107", 2);
  openPage("2001");
  auto info = page->infoButton();
  ASSERT_FALSE(info->isHidden());
  const bool empty = titleOf(info) == NSLocalizedString("CommentButtonEmptyTitle");
  UIDriver::tap(info);
  EXPECT_FALSE(window->isUserInteractionEnabled());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  clock.advance(SummaryViewController::kHandOverDelay);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto comments = std::dynamic_pointer_cast<CommentViewController>(presented->topViewController());
  ASSERT_NE(comments, nullptr);
  EXPECT_EQ(comments->bookId(), "2001");
  EXPECT_EQ(comments->bookName(), "剑与远方");
  EXPECT_EQ(comments->lastReadChapterId(), "200107");  // the history chapter
  EXPECT_EQ(comments->isPerformWriteComment(), empty);
  EXPECT_EQ(comments->authorId(), page->manager()->authorId().value_or("?"));
  EXPECT_EQ(comments->shareImgUrl(), page->manager()->cover());
  EXPECT_EQ(comments->description(), page->manager()->description().value_or("?"));
  presented->dismissViewControllerAnimated(false);
  settle();
}

TEST_F(SummaryHandOverTest, WithoutAChapterTheCommentButtonDoesNothing) {
  openPage("2003");  // no chapters, no history: no chapter to comment on
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                              Json{{"bookId", "2003"}, {"newCount", 4}});
  page->infoButtonEvent();
  EXPECT_TRUE(window->isUserInteractionEnabled());
  clock.advance(SummaryViewController::kHandOverDelay + 0.1);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(SummaryHandOverTest, ShareGivesTheSheetTheComicAndKeepsOneSheet) {
  openPage("2001");
  tap(page->shareButton());
  auto sheet = std::dynamic_pointer_cast<SharePlatformListViewController>(page->sharePlatformList());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->prevVC(), page);
  EXPECT_EQ(sheet->sourcePage(), 2);
  EXPECT_EQ(sheet->comicId(), "2001");
  EXPECT_EQ(sheet->comicName(), "剑与远方");
  EXPECT_EQ(sheet->chapterId(), "200101");  // no history: the first chapter
  EXPECT_EQ(sheet->shareImgUrl(), page->manager()->cover());
  EXPECT_EQ(sheet->authorId(), page->manager()->authorId().value_or("?"));
  EXPECT_EQ(sheet->description(), page->manager()->description().value_or("?"));
  // The sheet lies over the window: it goes before the button is tapped again.
  sheet->hide();
  UIDriver::finishAnimations();
  tap(page->shareButton());
  EXPECT_EQ(page->sharePlatformList(), sheet);
  EXPECT_EQ(sheet->showCount(), 2);
  // Going away, the page clears the sheet's pointer back to it.
  window->setRootViewController(nullptr);
  nav.reset();
  page.reset();
  EXPECT_EQ(sheet->prevVC(), nullptr);
}

TEST_F(SummaryHandOverTest, ActionButtonsWaitForAReply) {
  setSwitch("comic_mode", "garbage");
  openPage("2001");
  for (const auto& button : {page->infoButton(), page->voteButton(), page->urgeButton(), page->shareButton()})
    EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(page->bottomBarContainer()->isHidden());
  setSwitch("comic_mode", "");
  page->requestSummarytData(true, true);
  waitForFetch();
  for (const auto& button : {page->infoButton(), page->voteButton(), page->urgeButton(), page->shareButton()})
    EXPECT_TRUE(button->isEnabled());
  for (int tag : {SummaryViewController::kRedVoteTag, SummaryViewController::kBlackVoteTag,
                  SummaryViewController::kReadTag, SummaryViewController::kShelfTag})
    EXPECT_TRUE(basicButton(tag)->isEnabled());
}

}  // namespace
