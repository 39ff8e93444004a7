// The comment list against the demo service: pages of ten as the list is
// scrolled, the end of the list, failed pages and refreshes that keep what
// is shown, and the empty-list hint.

#include "CommentTestSupport.h"

#include "community/comments/CommentRequests.h"
#include "foundation/NSURL.h"

namespace {

class CommentListTest : public CommentTest {};

TEST_F(CommentListTest, ScrollingLoadsPagesOneToThreeAndTheEndSendsNothing) {
  openList(kComicWith25);
  ASSERT_EQ(list->comments().size(), 10u);
  EXPECT_EQ(list->totalItemsCount(), 25);
  scrollToNextPage();
  EXPECT_EQ(list->pageOffset(), 2);
  scrollToNextPage();
  EXPECT_EQ(list->pageOffset(), 3);
  ASSERT_EQ(list->comments().size(), 25u);
  EXPECT_EQ(list->comments()[24].value("floor", 0), 1);
  EXPECT_EQ(list->commentListView()->numberOfRowsInSection(0), 25);

  scrollToNextPage();
  scrollUp();
  idle();
  const auto sent = pageRequests();
  ASSERT_EQ(sent.size(), 3u);
  const std::string mark = NSURL::percentEscape(Utils::getIphoneUDID(), NSURL::reservedForQueryValue());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].value("method", ""), "GET");
    EXPECT_EQ(sent[i].value("target", ""), "/qz/getComicCommentListHtml/0/1001/" + std::to_string(i + 1) +
                                               "/10/create_time/1/" + mark + "/appiphone");
    EXPECT_FALSE(header(sent[i], "app-version").empty());
  }
}

// The user id and the comic id are path segments of their own, escaped.
TEST_F(CommentListTest, ThePageAddressEscapesEachSegment) {
  auto dravo = AppContext::sharedContext()->koludravo();
  dravo->setUserID("20010/01?x");
  dravo->setAccessToken("tok");
  dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  const std::string url = CommentRequests::pageURL("a/b c", 2);
  EXPECT_NE(url.find("/qz/getComicCommentListHtml/20010%2F01%3Fx/a%2Fb%20c/2/10/create_time/1/"),
            std::string::npos)
      << url;
}

TEST_F(CommentListTest, TenOfTenSendsNothingMore) {
  openList(kComicWith10);
  ASSERT_EQ(list->comments().size(), 10u);
  ASSERT_EQ(list->totalItemsCount(), 10);
  auto table = list->commentListView();
  ASSERT_GT(table->contentSize().height, table->bounds().size.height);
  for (int i = 0; i < 12; ++i) scrollUp();
  idle();
  EXPECT_EQ(pageRequests().size(), 1u);
  EXPECT_EQ(list->pageOffset(), 1);
}

// A next page that fails (a body that is not JSON, a 500 with a well-formed
// body, a JSON array) keeps the page count; the next scroll asks the same
// page again.
TEST_F(CommentListTest, AFailedNextPageKeepsThePageOffsetAndAsksTheSamePageAgain) {
  for (const char* mode : {"garbage", "error", "array"}) {
    SCOPED_TRACE(mode);
    apiGet("/test/comment_requests/clear");
    setSwitch("comment_list_mode", "");
    openList(kComicWith25);
    ASSERT_EQ(list->comments().size(), 10u);
    setSwitch("comment_list_mode", mode);
    scrollToNextPage();
    EXPECT_EQ(list->pageOffset(), 1);
    EXPECT_EQ(list->comments().size(), 10u);
    EXPECT_FALSE(list->isRequesting());
    EXPECT_TRUE(failureNoticeShown());

    setSwitch("comment_list_mode", "");
    scrollToNextPage();
    EXPECT_EQ(list->pageOffset(), 2);
    EXPECT_EQ(list->comments().size(), 20u);
    const auto sent = pageRequests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[1].value("path", "").find("/1001/2/10/"), std::string::npos);
    EXPECT_NE(sent[2].value("path", "").find("/1001/2/10/"), std::string::npos);
    listNav->dismissModalViewControllerAnimated(false);
    host->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    list.reset();
    listNav.reset();
    NetworkFailedNotice::shared().resetForTesting();
  }
}

// A refresh that fails keeps the comments on screen and the count of their
// pages, so the next page after them is asked, not one already shown.
TEST_F(CommentListTest, AFailedRefreshKeepsTheCommentsAndTheirPageCount) {
  openList(kComicWith25);
  scrollToNextPage();
  ASSERT_EQ(list->comments().size(), 20u);
  setSwitch("comment_list_mode", "error");
  list->requestCommentsData(true);
  waitForList();
  EXPECT_EQ(list->comments().size(), 20u);
  EXPECT_EQ(list->commentListView()->numberOfRowsInSection(0), 20);
  EXPECT_EQ(list->pageOffset(), 2);
  EXPECT_EQ(list->refreshHeader()->state(), RefreshTableHeaderView::Normal);
  EXPECT_TRUE(failureNoticeShown());

  // The header closing after the failure scrolls the list, which may ask
  // the next page while the service still fails: that one fails too and
  // gives its page back, and the next scroll asks it again.
  waitForList();
  setSwitch("comment_list_mode", "");
  scrollToNextPage();
  EXPECT_EQ(list->comments().size(), 25u);
  const auto sent = pageRequests();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_NE(sent[2].value("path", "").find("/1001/1/10/"), std::string::npos);
  for (std::size_t i = 3; i < sent.size(); ++i)
    EXPECT_NE(sent[i].value("path", "").find("/1001/3/10/"), std::string::npos) << i;
}

TEST_F(CommentListTest, AComicWithoutCommentsFadesTheHintInAndTheNextRequestFadesItOut) {
  openList(kComicWithout);
  auto hint = list->contentEmptyView();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(list->comments().empty());
  EXPECT_FALSE(hint->isHidden());
  EXPECT_DOUBLE_EQ(hint->alpha(), 1.0);
  EXPECT_EQ(hint->image(), ThemeManager::sharedInstance().imageNamed("comment_content_empty_img"));

  // The service holds the reply, so the request is still running when the
  // fade has ended.
  setSwitch("comment_list_mode", "hold");
  list->requestCommentsData(true);
  UIDriver::finishAnimations();
  EXPECT_DOUBLE_EQ(hint->alpha(), 0.0);  // faded out while the request runs
  apiGet("/test/comment_release");
  setSwitch("comment_list_mode", "");
  waitForList();
  EXPECT_DOUBLE_EQ(hint->alpha(), 1.0);  // and in again: still no comments
  EXPECT_EQ(pageRequests().size(), 2u);
}

}  // namespace
