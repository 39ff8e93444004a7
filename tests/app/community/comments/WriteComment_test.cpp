// The writer panel through the UI driver: its count and send button, its
// options, a new comment with the author option at the demo service, the
// answers to a send, and the opener's "write at once".

#include "CommentTestSupport.h"

#include <cmath>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "foundation/TextEncoding.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "library/shelf/ReadingRecord.h"

namespace {

class WriteCommentTest : public CommentTest {
 protected:
  // Logged in, the list of the sample comic open and the writer up for a
  // new comment through the write button.
  void openWriter() {
    logIn();
    openList(kComicWith25);
    UIDriver::tap(list->writeCommentBtn());
    UIDriver::finishAnimations();
    ASSERT_TRUE(writerShown());
  }
  // The colour the title's count digits are drawn in.
  UIColor::Ptr countColour() const {
    auto label = writer()->titleLabel();
    const auto string = label->buildAttributedString();
    const std::size_t at = writer()->isReplyAComment() ? 5 : 4;
    auto value = string.attributeAtIndex(kCTForegroundColorAttributeName, at);
    return value ? std::get<UIColor::Ptr>(*value) : nullptr;
  }
  static bool sameColour(const UIColor::Ptr& a, const UIColor::Ptr& b) {
    return a && b && a->red() == b->red() && a->green() == b->green() && a->blue() == b->blue();
  }
};

TEST_F(WriteCommentTest, TheCountTheSendButtonAndTextKeptAfterCancel) {
  openWriter();
  EXPECT_FALSE(writer()->isReplyAComment());
  EXPECT_FALSE(writer()->sendAtButton()->isHidden());
  EXPECT_TRUE(writer()->contentTextView()->isFirstResponder());
  // The panel sits on the keyboard, across the window.
  auto panel = writer()->parentView();
  const CGRect onWindow = panel->convertRectToView(panel->bounds(), nullptr);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(onWindow), UIScreen::mainScreen().bounds().size.height - UIKeyboard::kPortraitHeight);
  EXPECT_DOUBLE_EQ(onWindow.size.width, 320);
  EXPECT_DOUBLE_EQ(onWindow.size.height, WriteCommentViewController::kPortraitPanelHeight);
  EXPECT_DOUBLE_EQ(panel->alpha(), 1.0);
  EXPECT_EQ(writer()->titleLabel()->text(), "写书评(0/500)");
  EXPECT_TRUE(sameColour(countColour(), UIColor::redColor()));
  EXPECT_FALSE(writer()->sendCommentButton()->isEnabled());

  struct Case {
    const char* name;
    std::string text;
    std::string title;
    bool sendable;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // one emoji, two UTF-16 units
  const Case cases[] = {
      {"blank", " \n\u3000", "写书评(3/500)", false},
      {"one letter", "a", "写书评(1/500)", true},
      {"an emoji counts two", emoji, "写书评(2/500)", true},
      {"500", std::string(500, 'x'), "写书评(500/500)", true},
      {"501", std::string(501, 'x'), "写书评(501/500)", false},
      {"499 and an emoji", std::string(499, 'x') + emoji, "写书评(501/500)", false},
  };
  auto text = writer()->contentTextView();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text->setText("");
    type(c.text);
    EXPECT_EQ(writer()->titleLabel()->text(), c.title);
    EXPECT_EQ(writer()->sendCommentButton()->isEnabled(), c.sendable);
    const std::size_t n = TextEncoding::utf16Length(c.text);
    const bool inRange = n >= 1 && n <= 500;
    EXPECT_TRUE(sameColour(countColour(), inRange ? ThemeManager::sharedInstance().labelColor() : UIColor::redColor()));
  }

  // A tap on the enabled button with blank text sends nothing.
  text->setText("  ");
  writer()->sendCommentButton()->setEnabled(true);
  tapSend();
  EXPECT_TRUE(writerShown());
  EXPECT_TRUE(received("/qz/sendComment").empty());

  text->setText("");
  type("还没写完");
  UIDriver::tap(writer()->cancelButton());
  UIDriver::finishAnimations();
  EXPECT_FALSE(writerShown());
  EXPECT_DOUBLE_EQ(listNav->view()->alpha(), 1.0);
  UIDriver::tap(list->writeCommentBtn());
  UIDriver::finishAnimations();
  ASSERT_TRUE(writerShown());
  EXPECT_EQ(writer()->contentTextView()->text(), "还没写完");
  EXPECT_EQ(writer()->titleLabel()->text(), "写书评(4/500)");
  EXPECT_DOUBLE_EQ(listNav->view()->alpha(), WriteCommentViewController::kDimmedAlpha);
}

// The author option is only ever on with the Dravo option; captions toggle
// like their boxes.
TEST_F(WriteCommentTest, TheOptionsFollowEachOther) {
  openWriter();
  auto dravo = writer()->sendDravoButton();
  auto at = writer()->sendAtButton();
  struct Step {
    std::shared_ptr<UIView> tapped;
    bool dravoOn;
    bool atOn;
  };
  const Step steps[] = {
      {at, true, true},                          // author on: Dravo on too
      {at, true, false},                         // author off: Dravo stays
      {writer()->sendAtLabel(), true, true},     // the caption toggles too
      {dravo, false, false},                     // Dravo off: author off
      {writer()->sendDravoLabel(), true, false}, // Dravo on alone
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    UIDriver::tap(steps[i].tapped);
    UIDriver::finishAnimations();
    EXPECT_EQ(dravo->isSelected(), steps[i].dravoOn);
    EXPECT_EQ(at->isSelected(), steps[i].atOn);
  }
}

TEST_F(WriteCommentTest, ANewCommentWithTheAuthorOptionSendsDravoAndAtWithItsEventsInOrder) {
  openWriter();
  int refreshes = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(NotifyViewRefresh, [&](const NSNotification& n) {
    if (n.userInfo == Json{{"bookId", kComicWith25}}) ++refreshes;
  });
  std::vector<Json> counts;
  auto countToken = NSNotificationCenter::defaultCenter().addObserver(
      NotifyUpdateCommentCountKey, [&](const NSNotification& n) { counts.push_back(n.userInfo); });
  UIDriver::tap(writer()->sendAtButton());
  type("  新书评 <i>好看</i>  ");
  setSwitch("comment_send_mode", "hold");
  tapSend();
  EXPECT_EQ(statusText(), NSLocalizedString("WriteCommentIsSending"));
  EXPECT_FALSE(writerShown());
  apiGet("/test/comment_release");
  ASSERT_TRUE(until([&] { return refreshes == 1; }));
  waitForList();
  idle();

  const auto sent = received("/qz/sendComment");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"chapter_id", "comic_id", "content", "uid", "send_dravo",
                                                           "at", "token", "phone_mark", "source"}));
  EXPECT_EQ(field(sent[0], "chapter_id"), kChapter);
  EXPECT_EQ(field(sent[0], "comic_id"), kComicWith25);
  EXPECT_EQ(field(sent[0], "content"), "  新书评 <i>好看</i>  ");  // as typed, untrimmed
  EXPECT_EQ(field(sent[0], "send_dravo"), "1");
  EXPECT_EQ(field(sent[0], "at"), "1");
  EXPECT_EQ(statusText(), "书评发表成功");
  EXPECT_EQ(writer()->contentTextView()->text(), "");
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (Json{{"bookId", kComicWith25}, {"newCount", 26}}));
  // The list reloaded from page 1 with the new comment on top.
  EXPECT_EQ(list->totalItemsCount(), 26);
  EXPECT_EQ(CommentViewController::displayedContent(list->comments()[0]), "新书评 <i>好看</i>");
  using Events = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(analyticsEvents(), (Events{{"Com_WComment", "进入写书评"},
                                       {"Com_WComment", "写书评发送成功"},
                                       {"Com_WComment", "勾选Dravo"},
                                       {"Com_WComment", "勾选作者"}}));
}

// A send whose answer comes after the list has closed: the answer still
// ends the sending notice, posts the refresh and fetches the count.
TEST_F(WriteCommentTest, AnAnswerAfterTheListClosedStillEndsTheNoticeRefreshesAndFetchesTheCount) {
  struct Case {
    bool reply;
    const char* sending;
    const char* done;
  };
  const Case cases[] = {{false, "WriteCommentIsSending", "书评发表成功"}, {true, "ReplyCommentIsSending", "回复成功"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply ? "reply" : "comment");
    apiGet("/test/reader_requests/clear");
    openWriter();
    if (c.reply) {
      writer()->setIsReplyAComment(true);
      writer()->setSelectedParentCommentId(NSDictionaryAdditions::stringValueForKey(list->comments()[0], "comment_id", ""));
    }
    int refreshes = 0;
    auto token = NSNotificationCenter::defaultCenter().addObserver(NotifyViewRefresh, [&](const NSNotification& n) {
      if (n.userInfo == Json{{"bookId", kComicWith25}}) ++refreshes;
    });
    std::vector<Json> counts;
    auto countToken = NSNotificationCenter::defaultCenter().addObserver(
        NotifyUpdateCommentCountKey, [&](const NSNotification& n) { counts.push_back(n.userInfo); });
    type("关掉之后才到的回答");
    setSwitch("comment_send_mode", "hold");
    tapSend();
    EXPECT_EQ(statusText(), NSLocalizedString(c.sending));
    closeList();
    apiGet("/test/comment_release");
    ASSERT_TRUE(until([&] { return refreshes == 1 && counts.size() == 1; }));
    idle();
    EXPECT_EQ(statusText(), c.done);
    EXPECT_EQ(countRequests(), 1u);
    EXPECT_EQ(counts[0].value("bookId", ""), kComicWith25);
    setSwitch("comment_send_mode", "");
  }
}

// What each answer to a send does: an empty object counts as sent with the
// built-in text; a refusal keeps the text; anything but a JSON object with a
// 2xx status is a failure that keeps the text and reloads nothing.
TEST_F(WriteCommentTest, AnswersToASend) {
  openWriter();
  struct Case {
    const char* mode;
    std::string status;
    bool textKept;
    bool reloaded;
  };
  const Case cases[] = {
      {"empty", NSLocalizedString("WriteCommentSuccessed"), false, true},
      {"refuse", "发言太快了，休息一下", true, true},
      {"garbage", NSLocalizedString("WriteCommentFailed"), true, false},
      {"error", NSLocalizedString("WriteCommentFailed"), true, false},
      {"array", NSLocalizedString("WriteCommentFailed"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    setSwitch("comment_send_mode", c.mode);
    int refreshes = 0;
    auto token = NSNotificationCenter::defaultCenter().addObserver(NotifyViewRefresh,
                                                                    [&](const NSNotification&) { ++refreshes; });
    const std::size_t pagesBefore = pageRequests().size();
    if (!writerShown()) {
      UIDriver::tap(list->writeCommentBtn());
      UIDriver::finishAnimations();
    }
    writer()->contentTextView()->setText("");
    type("一条书评");
    tapSend();
    ASSERT_TRUE(until([&] { return statusText() != NSLocalizedString("WriteCommentIsSending"); }));
    waitForList();
    idle();
    EXPECT_EQ(statusText(), c.status);
    EXPECT_EQ(writer()->contentTextView()->text(), c.textKept ? "一条书评" : "");
    EXPECT_EQ(refreshes, c.reloaded ? 1 : 0);
    EXPECT_EQ(pageRequests().size(), pagesBefore + (c.reloaded ? 1 : 0));
  }

  // A network failure: the bar goes, the failure notice shows, the text stays.
  setSwitch("comment_send_mode", "");
  auto settings = NSBundle::mainBundle().settingsOverrides();
  auto offline = settings;
  offline["KLApiHost"] = "127.0.0.1:1";
  UIDriver::tap(list->writeCommentBtn());
  UIDriver::finishAnimations();
  NSBundle::mainBundle().setSettingsOverrides(offline);
  tapSend();
  idle();
  NSBundle::mainBundle().setSettingsOverrides(settings);
  EXPECT_TRUE(failureNoticeShown());
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
  EXPECT_EQ(writer()->contentTextView()->text(), "一条书评");
}

// The panel lies on the window, so it follows the status bar itself: a
// notification with an unchanged orientation changes nothing.
TEST_F(WriteCommentTest, ThePanelTurnsWithTheStatusBar) {
  openWriter();
  auto own = writer()->view();
  const CGRect app = UIScreen::mainScreen().applicationFrame();
  struct Case {
    UIInterfaceOrientation orientation;
    double angle;
  };
  const Case cases[] = {
      {UIInterfaceOrientationLandscapeLeft, -M_PI / 2},
      {UIInterfaceOrientationLandscapeRight, M_PI / 2},
      {UIInterfaceOrientationPortrait, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
    NSNotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification, nullptr);
    UIDriver::finishAnimations();
    const bool landscape = c.angle != 0;
    EXPECT_DOUBLE_EQ(own->bounds().size.width, landscape ? app.size.height : app.size.width);
    EXPECT_DOUBLE_EQ(own->bounds().size.height, landscape ? app.size.width : app.size.height);
    EXPECT_NEAR(std::atan2(own->transform().b, own->transform().a), c.angle, 1e-9);
    EXPECT_EQ(own->center(), CGPointMake(CGRectGetMidX(app), CGRectGetMidY(app)));
  }
  // Same orientation: nothing moves.
  own->setBounds(CGRectMake(0, 0, 10, 10));
  NSNotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification, nullptr);
  EXPECT_DOUBLE_EQ(own->bounds().size.width, 10);
}

TEST_F(WriteCommentTest, AnOpenerAsksToWriteAtOnce) {
  logIn();
  presentList(kComicWithout, true);
  // Touches wait for the writer, which comes 0.3 s after loading.
  EXPECT_FALSE(writerShown());
  EXPECT_FALSE(window->isUserInteractionEnabled());
  UIDriver::wait(CommentViewController::kWriteAtOnceDelay - 0.05);
  EXPECT_FALSE(writerShown());
  UIDriver::wait(0.06);
  UIDriver::finishAnimations();
  ASSERT_TRUE(writerShown());
  waitForList();
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_FALSE(writer()->isReplyAComment());
  EXPECT_TRUE(analyticsEvents().empty());  // no write-button event

  // Logged out, the list alone shows.
  UIDriver::tap(writer()->cancelButton());
  UIDriver::finishAnimations();
  listNav->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  logOut();
  list.reset();
  listNav.reset();
  openList(kComicWithout, true);
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  EXPECT_FALSE(writerShown());
  EXPECT_TRUE(window->isUserInteractionEnabled());
}

}  // namespace
