// The menu on comments and replies through the UI driver's touches, checked
// at the demo service: reply, copy, and delete with its answers.

#include "CommentTestSupport.h"

#include "library/shelf/ReadingRecord.h"

namespace {

class CommentMenuTest : public CommentTest {
 protected:
  // Row 1 is floor 24, the reader's own comment; row 0 (floor 25) holds the
  // reader's own reply first.
  static constexpr long kOwnRow = 1;
};

TEST_F(CommentMenuTest, ReplyThroughTheMenuSendsTheReplyAndReloadsShowingIt) {
  logIn();
  openList(kComicWith25);
  tapComment(4);  // floor 21
  ASSERT_TRUE(UIMenuController::sharedMenuController().isMenuVisible());
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"回复", "复制"}));
  EXPECT_FALSE(list->isMenuForReply());
  const std::string parent = list->comments()[4]["comment_id"].dump();
  ASSERT_TRUE(pressMenu("回复"));
  ASSERT_TRUE(writerShown());
  EXPECT_TRUE(writer()->isReplyAComment());
  EXPECT_TRUE(writer()->sendAtButton()->isHidden());
  EXPECT_FALSE(list->commentListView()->scrollsToTop());

  int refreshes = 0;
  Json refreshInfo;
  auto token = NSNotificationCenter::defaultCenter().addObserver(NotifyViewRefresh, [&](const NSNotification& n) {
    ++refreshes;
    refreshInfo = n.userInfo;
  });
  type("<b>我也觉得</b> & 期待");
  setSwitch("comment_send_mode", "hold");
  tapSend();
  EXPECT_EQ(statusText(), NSLocalizedString("ReplyCommentIsSending"));
  EXPECT_FALSE(writerShown());
  EXPECT_TRUE(list->commentListView()->scrollsToTop());
  apiGet("/test/comment_release");
  ASSERT_TRUE(until([&] { return refreshes == 1; }));
  waitForList();

  const auto sent = received("/qz/sendReply");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("method", ""), "POST");
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"parent_id", "content", "uid", "send_dravo", "is_public",
                                                           "token", "phone_mark", "source"}));
  EXPECT_EQ(field(sent[0], "parent_id"), parent);
  EXPECT_EQ(field(sent[0], "content"), "<b>我也觉得</b> & 期待");
  EXPECT_EQ(field(sent[0], "uid"), kReader);
  EXPECT_EQ(field(sent[0], "send_dravo"), "0");
  EXPECT_EQ(field(sent[0], "is_public"), "1");
  EXPECT_EQ(field(sent[0], "token"), std::string("tok-") + kReader);
  EXPECT_EQ(header(sent[0], "referer"), NSBundle::mainBundle().buildSetting("KLApiHost"));
  EXPECT_EQ(refreshInfo, (Json{{"bookId", kComicWith25}}));
  EXPECT_EQ(statusText(), "回复成功");

  // Reloaded from page 1: the reply shows as typed.
  const auto pages = pageRequests();
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages.back().value("path", "").find("/1001/1/10/"), std::string::npos);
  const Json& replies = list->comments()[4]["reply_list"];
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(CommentViewController::displayedContent(replies[0]), "<b>我也觉得</b> & 期待");
  auto cell = shownCell(4);
  auto container = cell->viewWithTag(CommentViewController::kReplyContainerTag);
  ASSERT_EQ(container->subviews().size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(container->subviews()[0]->viewWithTag(CommentViewController::kContentTag))
                ->text(),
            "<b>我也觉得</b> & 期待");
}

// The comment answered is the one whose menu was used, even when another
// menu opens while the login runs.
TEST_F(CommentMenuTest, ReplyKeepsTheCommentChosenAcrossALogin) {
  openList(kComicWith25);
  tapComment(4);
  const std::string chosen = list->comments()[4]["comment_id"].dump();
  ASSERT_TRUE(pressMenu("回复"));
  EXPECT_EQ(loginPagesShown, 1);
  tapComment(6);  // another menu before the login ends
  finishLogin();
  UIDriver::finishAnimations();
  ASSERT_TRUE(writerShown());
  EXPECT_EQ(writer()->selectedParentCommentId(), chosen);
}

TEST_F(CommentMenuTest, CopyPutsTheContentAsServedOnThePasteboard) {
  openList(kComicWith25);
  tapComment(0);
  ASSERT_TRUE(pressMenu("复制"));
  EXPECT_EQ(UIPasteboard::generalPasteboard().string().value_or(""), "<p>这一话<b>太燃了</b>！</p>");
  tapReply(0, 0);
  EXPECT_TRUE(list->isMenuForReply());
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"复制"}));  // logged out: no "删除"
  ASSERT_TRUE(pressMenu("复制"));
  EXPECT_EQ(UIPasteboard::generalPasteboard().string().value_or(""), "同感 &lt;3");
}

TEST_F(CommentMenuTest, DeletingAnOwnCommentRemovesItRefetchesTheCountAndReloads) {
  logIn();
  openList(kComicWith25);
  tapComment(kOwnRow);
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"回复", "复制", "删除"}));
  const std::string id = list->comments()[kOwnRow]["comment_id"].dump();
  setSwitch("comment_delete_mode", "hold");
  ASSERT_TRUE(pressMenu("删除"));
  EXPECT_EQ(statusText(), CommentViewController::kDeletingCommentText);
  EXPECT_EQ(list->deletingCommentId(), id);
  // While it runs, the comment's menu offers no reply.
  tapComment(kOwnRow);
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"复制", "删除"}));
  // Another menu opened before the answer does not change what is removed.
  tapComment(3);
  apiGet("/test/comment_release");
  ASSERT_TRUE(until([&] { return statusText() == CommentViewController::kDeletedText; }));
  EXPECT_EQ(list->comments().size(), 9u);
  EXPECT_EQ(list->comments()[kOwnRow].value("floor", 0), 23);
  EXPECT_FALSE(list->deletingCommentId().has_value());
  EXPECT_FALSE(list->selectedCommentItem().has_value());
  waitForList();
  idle();

  const auto sent = received("/qz/deleteComment");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"phone_mark", "source", "comment_id", "uid", "token"}));
  EXPECT_EQ(field(sent[0], "comment_id"), id);
  EXPECT_EQ(header(sent[0], "referer"), NSBundle::mainBundle().buildSetting("KLApiHost"));
  EXPECT_EQ(countRequests(), 1u);
  EXPECT_EQ(pageRequests().size(), 2u);
  EXPECT_EQ(list->totalItemsCount(), 24);
  EXPECT_EQ(list->comments()[kOwnRow].value("floor", 0), 23);
}

// A delete whose answer comes after the list has closed: the answer still
// ends the deleting notice and fetches the count.
TEST_F(CommentMenuTest, ADeleteAnsweredAfterTheListClosedStillEndsTheNoticeAndFetchesTheCount) {
  struct Case {
    bool reply;
    std::string deleting;
    int newCount;  // a reply is not counted
  };
  const Case cases[] = {{false, CommentViewController::kDeletingCommentText, 24},
                        {true, CommentViewController::kDeletingReplyText, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply ? "reply" : "comment");
    apiGet("/test/comments/reset");
    apiGet("/test/reader_requests/clear");
    logIn();
    openList(kComicWith25);
    if (c.reply) {
      tapReply(0, 0);
    } else {
      tapComment(kOwnRow);
    }
    std::vector<Json> counts;
    auto countToken = NSNotificationCenter::defaultCenter().addObserver(
        NotifyUpdateCommentCountKey, [&](const NSNotification& n) { counts.push_back(n.userInfo); });
    setSwitch("comment_delete_mode", "hold");
    ASSERT_TRUE(pressMenu("删除"));
    EXPECT_EQ(statusText(), c.deleting);
    closeList();
    apiGet("/test/comment_release");
    ASSERT_TRUE(until([&] { return counts.size() == 1; }));
    idle();
    EXPECT_EQ(statusText(), CommentViewController::kDeletedText);
    EXPECT_EQ(received("/qz/deleteComment").size(), 1u);
    EXPECT_EQ(countRequests(), 1u);
    EXPECT_EQ(counts[0], (Json{{"bookId", kComicWith25}, {"newCount", c.newCount}}));
    setSwitch("comment_delete_mode", "");
    apiGet("/test/comment_requests/clear");
  }
}

TEST_F(CommentMenuTest, DeletingAReplyRemovesNothingLocallyAndTheReloadShowsIt) {
  logIn();
  openList(kComicWith25);
  tapReply(0, 0);  // the reader's own reply
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"复制", "删除"}));
  setSwitch("comment_delete_mode", "hold");
  ASSERT_TRUE(pressMenu("删除"));
  EXPECT_EQ(statusText(), CommentViewController::kDeletingReplyText);
  EXPECT_FALSE(list->deletingCommentId().has_value());
  apiGet("/test/comment_release");
  ASSERT_TRUE(until([&] { return statusText() == CommentViewController::kDeletedText; }));
  EXPECT_EQ(list->comments().size(), 10u);
  EXPECT_EQ(list->comments()[0]["reply_list"].size(), 2u);  // not removed here
  waitForList();
  EXPECT_EQ(list->comments()[0]["reply_list"].size(), 1u);  // the reloaded page shows it gone
  EXPECT_EQ(list->totalItemsCount(), 25);
}

// A refusal by the service and a refused author both show the error and
// reload; a network failure dismisses the bar and keeps the list.
TEST_F(CommentMenuTest, RefusalsAndANetworkFailure) {
  logIn();
  openList(kComicWith25);
  setSwitch("comment_delete_mode", "refuse");
  tapComment(kOwnRow);
  ASSERT_TRUE(pressMenu("删除"));
  ASSERT_TRUE(until([&] { return BottomStatusBar::shared()->text() == "暂时不能删除"; }));
  waitForList();
  EXPECT_EQ(list->comments().size(), 10u);
  EXPECT_EQ(pageRequests().size(), 2u);
  EXPECT_EQ(countRequests(), 0u);

  // A body that is not JSON reads as a refusal with the built-in text.
  setSwitch("comment_delete_mode", "garbage");
  tapComment(kOwnRow);
  ASSERT_TRUE(pressMenu("删除"));
  ASSERT_TRUE(until([&] { return statusText() == CommentViewController::kDeleteFailedText; }));
  waitForList();

  // The service itself refuses a comment of someone else.
  setSwitch("comment_delete_mode", "");
  logIn("2001000101");  // floor 25's author, not floor 24's
  tapComment(kOwnRow);
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{"回复", "复制"}));

  logIn();
  auto settings = NSBundle::mainBundle().settingsOverrides();
  auto offline = settings;
  offline["KLApiHost"] = "127.0.0.1:1";
  tapComment(kOwnRow);
  NSBundle::mainBundle().setSettingsOverrides(offline);
  ASSERT_TRUE(pressMenu("删除"));
  ASSERT_TRUE(until([&] { return !list->deletingCommentId().has_value(); }));
  NSBundle::mainBundle().setSettingsOverrides(settings);
  EXPECT_TRUE(failureNoticeShown());
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
  EXPECT_EQ(list->comments().size(), 10u);
  EXPECT_EQ(received("/qz/deleteComment").size(), 2u);
}

}  // namespace
