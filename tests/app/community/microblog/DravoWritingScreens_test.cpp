// The repost and comment screens against the demo service: the counter and
// the send button, the prefilled repost text, the check box on the wire,
// error answers, network failures, refused logins, the login gate and
// answers that come after the screen went.

#include "../../ScreenshotSupport.h"
#include "DravoScreenTestSupport.h"

#include "shell/KoluDravoAuthorizeViewController.h"
#include "ui/UINavigationController.h"
#include "widgets/BottomStatusBar.h"

namespace {

enum class Kind { Repost, Comment };

std::string nameOf(Kind kind) { return kind == Kind::Repost ? "repost" : "comment"; }

class DravoWritingTest : public DravoScreenTest {
 protected:
  void open(Kind kind, const std::string& author = "", const std::string& text = "") {
    if (kind == Kind::Repost)
      present(DravoReferViewController::initWithDravoId(kPostWith2, author, text));
    else
      present(DravoWriteCommentViewController::initWithDravoId(kPostWith2));
  }
  static std::string mainPath(Kind kind) {
    return kind == Kind::Repost ? "/2/statuses/repost.json" : "/2/comments/create.json";
  }
  // Types `text` in place of what the text view holds.
  void retype(const std::string& text) {
    while (!writer->textView()->text().empty()) UIKeyboard::shared().pressDelete();
    if (!text.empty()) {
      ASSERT_TRUE(UIDriver::typeText(text));
    }
  }
  void sendAndWait(Kind kind) {
    const std::size_t before = received(mainPath(kind)).size();
    tap(writer->sendButton());
    ASSERT_TRUE(until([&] { return received(mainPath(kind)).size() > before; }));
    waitForAnswer();
  }
  // The writer's requests run outside the HTTP queue, so an idle queue does
  // not mean their answers are in: the bar leaving "Sending" does.
  void waitForAnswer() {
    ASSERT_TRUE(until([] { return BottomStatusBar::shared()->state() != BottomStatusBarProgress; }));
    idle();
  }
  static std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  }
};

TEST_F(DravoWritingTest, TheCounterAndTheSendButtonFollowTheTextInUtf16Units) {
  struct Case {
    const char* what;
    std::string text;
    std::string counter;
    bool sendable;
  };
  const Case cases[] = {
      {"110 characters", repeat("字", 110), "0", true},
      {"111 characters", repeat("字", 111), "-1", false},
      {"one character", "a", "109", true},
      {"spaces only", "     ", "105", false},
      {"white space and line breaks", " \n\t\u3000\u00a0", "105", false},
      {"55 emoji are 110 units", repeat("😀", 55), "0", true},
      {"56 emoji are 112 units", repeat("😀", 56), "-2", false},
      {"text in spaces", "  好  ", "105", true},
  };
  logIn();
  for (Kind kind : {Kind::Repost, Kind::Comment}) {
    open(kind);
    for (const auto& c : cases) {
      SCOPED_TRACE(nameOf(kind) + ": " + c.what);
      retype(c.text);
      EXPECT_EQ(titleOf(writer->countBtn()), c.counter);
      EXPECT_EQ(writer->sendButton()->isEnabled(), c.sendable);
    }
    host->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
    UIDriver::wait(1);
  }
  EXPECT_TRUE(received("/2/statuses/repost.json").empty());
}

TEST_F(DravoWritingTest, TheCommentScreenOpensWithTheKeyboardUpAndSendingDisabled) {
  open(Kind::Comment);
  EXPECT_TRUE(writer->textView()->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
  EXPECT_FALSE(writer->sendButton()->isEnabled());
  // The bar over the keyboard ends just above it.
  UIDriver::finishAnimations();
  auto bar = writer->view()->viewWithTag(DravoWritingViewController::kKeyboardBarTag);
  ASSERT_NE(bar, nullptr);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->frame()), writer->view()->bounds().size.height - UIKeyboard::kPortraitHeight);
}

TEST_F(DravoWritingTest, ThePrefilledRepostTextShowsItsCountAtOnceWithTheCursorBeforeIt) {
  open(Kind::Repost, "漫画家", "好漫画推荐给大家");
  EXPECT_EQ(writer->textView()->text(), "好漫画推荐给大家");
  EXPECT_EQ(titleOf(writer->countBtn()), "102");
  EXPECT_EQ(writer->textView()->selectedRange(), (UITextRange16{0, 0}));
  EXPECT_TRUE(writer->sendButton()->isEnabled());
  const std::string box = titleOf(writer->selectBtn());
  EXPECT_NE(box.find("漫画家"), std::string::npos);
  EXPECT_EQ(writer->selectBtn()->titleForState(UIControlStateSelected), box);
  EXPECT_EQ(writer->selectBtn()->titleForState(UIControlStateHighlighted), box);
  // Typing goes in before the prefilled text.
  ASSERT_TRUE(UIDriver::typeText("看"));
  EXPECT_EQ(writer->textView()->text(), "看好漫画推荐给大家");
  EXPECT_EQ(titleOf(writer->countBtn()), "101");
}

TEST_F(DravoWritingTest, ARepostSendsTheTextWithFromAndTheCheckBoxAsIsComment) {
  logIn();
  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked);
    open(Kind::Repost, "作者", "转给大家");
    if (checked) tap(writer->selectBtn());
    EXPECT_EQ(writer->selectBtn()->isSelected(), checked);
    sendAndWait(Kind::Repost);
    const auto sent = received("/2/statuses/repost.json").back();
    EXPECT_EQ(sent.value("method", ""), "POST");
    EXPECT_EQ(queryNames(sent), (std::vector<std::string>{"id", "status", "is_comment", "access_token"}));
    EXPECT_EQ(queryValue(sent, "id"), kPostWith2);
    EXPECT_EQ(queryValue(sent, "status"), "转给大家" + NSLocalizedString("From"));
    EXPECT_EQ(queryValue(sent, "is_comment"), checked ? "1" : "0");
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoReferSucess"));
    UIDriver::wait(DravoWritingViewController::kCloseDelaySeconds + 0.05);
    UIDriver::finishAnimations();
    EXPECT_FALSE(writerShown());
    UIDriver::wait(1);
  }
  EXPECT_TRUE(received("/2/comments/create.json").empty());
}

TEST_F(DravoWritingTest, ACommentWithoutTheCheckBoxSendsNoRepost) {
  logIn();
  NotificationCounter refreshes(NotifyDravoCommentRefreshKey);
  open(Kind::Comment);
  ASSERT_TRUE(UIDriver::typeText("一条评论"));
  sendAndWait(Kind::Comment);
  const auto sent = received("/2/comments/create.json");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(queryValue(sent[0], "comment"), "一条评论" + NSLocalizedString("From"));
  EXPECT_TRUE(received("/2/statuses/repost.json").empty());
  EXPECT_EQ(refreshes.count, 1);
}

// An answer carrying "error": the failure notice, and the screen still
// closes 0.3 s later. A failed request (a body that is not JSON): the
// failure notice, and the screen stays with its text for another try.
TEST_F(DravoWritingTest, ErrorAnswersCloseTheScreenAndFailedRequestsKeepIt) {
  logIn();
  for (Kind kind : {Kind::Repost, Kind::Comment}) {
    for (const std::string mode : {"error", "garbage"}) {
      SCOPED_TRACE(nameOf(kind) + " " + mode);
      NotificationCounter refreshes(NotifyDravoCommentRefreshKey);
      open(kind);
      ASSERT_TRUE(UIDriver::typeText("会失败的"));
      setNext(mode);
      sendAndWait(kind);
      const std::string failed = NSLocalizedString(kind == Kind::Repost ? "DravoReferFailed" : "DravoCommentFailed");
      EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarError);
      EXPECT_EQ(BottomStatusBar::shared()->text(), failed);
      EXPECT_EQ(refreshes.count, 0);
      UIDriver::wait(DravoWritingViewController::kCloseDelaySeconds - 0.1);
      EXPECT_TRUE(writerShown());
      UIDriver::wait(0.15);
      UIDriver::finishAnimations();
      if (mode == "error") {
        EXPECT_FALSE(writerShown());
      } else {
        EXPECT_TRUE(writerShown());
        EXPECT_EQ(writer->textView()->text(), "会失败的");
        EXPECT_TRUE(writer->sendButton()->isEnabled());
        host->dismissViewControllerAnimated(false);
        UIDriver::finishAnimations();
      }
      UIDriver::wait(1);
    }
  }
}

TEST_F(DravoWritingTest, LoggedOutTheLoginGateRunsFirstAndACancelledLoginSendsNothing) {
  for (Kind kind : {Kind::Repost, Kind::Comment}) {
    SCOPED_TRACE(nameOf(kind));
    loginPagesShown = 0;
    logOut();
    open(kind);
    ASSERT_TRUE(UIDriver::typeText("等登录"));
    tap(writer->sendButton());
    EXPECT_EQ(loginPagesShown, 1);
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
    cancelLogin();
    idle();
    EXPECT_TRUE(received(mainPath(kind)).empty());
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
    EXPECT_TRUE(writerShown());

    // A login that succeeds sends at once.
    tap(writer->sendButton());
    EXPECT_EQ(loginPagesShown, 2);
    finishLogin();
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("Sending"));
    ASSERT_TRUE(until([&] { return received(mainPath(kind)).size() == 1; }));
    waitForAnswer();
    UIDriver::wait(1);
    UIDriver::finishAnimations();
    EXPECT_FALSE(writerShown());
    UIDriver::wait(1);
    dravoGet("/test/dravo_requests/clear");
  }
}

// A reply refusing the login (here a token past its expiry) neither fails
// nor closes the screen: the notice says the login expired, the login gate
// opens, and the typed text stays for the send after the new login.
// The expired-login notice is read where the user is: over the login gate
// that opens for the new login, not hidden under it.
TEST_F(DravoWritingTest, TheExpiredLoginNoticeStandsOverTheLoginGate) {
  const std::string uid = "2001000001";
  AppContext::sharedContext()->koludravo()->setAuthorizePresenter(
      [this](const KoluDravoParams& params, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate) {
        ++loginPagesShown;
        KoluDravoAuthorizeViewController::create(params, std::move(delegate))->pushController();
      });
  logIn(uid);
  open(Kind::Comment);
  ASSERT_TRUE(UIDriver::typeText("还在这里"));
  dravoGet("/test/dravo_grant?uid=" + uid + "&token=tok-" + uid + "&expires_in=0");
  loginPagesShown = 0;
  sendAndWait(Kind::Comment);
  UIDriver::finishAnimations();
  ASSERT_EQ(loginPagesShown, 1);
  auto bar = BottomStatusBar::shared();
  EXPECT_EQ(bar->state(), BottomStatusBarError);
  EXPECT_EQ(bar->text(), NSLocalizedString("DravoLoginExpired"));
  ASSERT_EQ(bar->window(), window);
  EXPECT_EQ(window->subviews().back(), bar) << "the login gate covers the notice";
  EXPECT_TRUE(CGRectIntersection(window->bounds(), bar->frame()) == bar->frame());
  EXPECT_DOUBLE_EQ(bar->alpha(), 1);
  shootDayAndNight(screenshotFolder(home()), "dravo-login-expired");
  if (auto gate = window->rootViewController()) {
    while (gate->presentedViewController()) gate = gate->presentedViewController();
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(gate)) {
      EXPECT_TRUE(std::dynamic_pointer_cast<KoluDravoAuthorizeViewController>(nav->topViewController()));
      nav->dismissModalViewControllerAnimated(false);
    }
  }
  cancelLogin();
}

TEST_F(DravoWritingTest, ARefusedLoginKeepsTheTextAndOpensTheLoginGate) {
  const std::string uid = "2001000001";
  for (Kind kind : {Kind::Repost, Kind::Comment}) {
    SCOPED_TRACE(nameOf(kind));
    logIn(uid);
    open(kind);
    ASSERT_TRUE(UIDriver::typeText("还在这里"));
    dravoGet("/test/dravo_grant?uid=" + uid + "&token=tok-" + uid + "&expires_in=0");
    loginPagesShown = 0;
    sendAndWait(kind);
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoLoginExpired"));
    EXPECT_EQ(loginPagesShown, 1);
    EXPECT_FALSE(AppContext::sharedContext()->isUserLogined());
    UIDriver::wait(1);
    UIDriver::finishAnimations();
    EXPECT_TRUE(writerShown());
    EXPECT_EQ(writer->textView()->text(), "还在这里");

    finishLogin();
    // The login's own report answers (and shows its notice) before the send.
    ASSERT_TRUE(until([] { return httpQueueIdle(); }));
    UIDriver::wait(1);
    sendAndWait(kind);
    EXPECT_EQ(BottomStatusBar::shared()->text(),
              NSLocalizedString(kind == Kind::Repost ? "DravoReferSucess" : "DravoCommentSucess"));
    const auto sent = received(mainPath(kind));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(queryValue(sent[1], kind == Kind::Repost ? "status" : "comment"), "还在这里" + NSLocalizedString("From"));
    UIDriver::wait(1);
    UIDriver::finishAnimations();
    EXPECT_FALSE(writerShown());
    UIDriver::wait(1);
    dravoGet("/test/dravo_requests/clear");
  }
}

// The screen lets go of its requests when it goes, but their answers still
// end the "Sending" notice with the outcome (and the comment's refresh).
TEST_F(DravoWritingTest, AScreenThatGoesAwayBeforeTheAnswerStillEndsTheSendingNotice) {
  logIn();
  NotificationCounter refreshes(NotifyDravoCommentRefreshKey);
  open(Kind::Comment);
  ASSERT_TRUE(UIDriver::typeText("走了"));
  tap(writer->selectBtn());
  tap(writer->sendButton());
  auto screen = std::dynamic_pointer_cast<DravoWriteCommentViewController>(writer);
  auto main = screen->dravoReq();
  auto refer = screen->referReq();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(refer, nullptr);
  host->dismissViewControllerAnimated(false);
  UIDriver::finishAnimations();
  // Delegates that outlive the screen show whether it lets go of both
  // requests on the way out (its own would merely expire).
  auto mainStandIn = std::make_shared<KoluDravoRequestDelegate>();
  auto referStandIn = std::make_shared<KoluDravoRequestDelegate>();
  main->setDelegate(mainStandIn);
  refer->setDelegate(referStandIn);
  std::weak_ptr<DravoWritingViewController> gone = writer;
  screen.reset();
  writer.reset();
  writerNav.reset();
  EXPECT_TRUE(gone.expired());
  // Still sending, unless a quick answer came while the screen went away
  // and ended the notice then.
  const auto stateWhenGone = BottomStatusBar::shared()->state();
  EXPECT_TRUE(stateWhenGone == BottomStatusBarProgress || stateWhenGone == BottomStatusBarSuccess) << stateWhenGone;
  EXPECT_EQ(std::dynamic_pointer_cast<DravoWritingViewController>(main->delegate()), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<DravoWritingViewController>(refer->delegate()), nullptr);
  ASSERT_TRUE(until([&] { return !main->isConnected() && !refer->isConnected(); }));
  idle();
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoCommentSucess"));
  EXPECT_EQ(refreshes.count, 1);
  // Nothing holds on to the answers once they came.
  EXPECT_EQ(main->delegate(), nullptr);
  EXPECT_EQ(refer->delegate(), nullptr);
  UIDriver::wait(2);
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
}

}  // namespace
