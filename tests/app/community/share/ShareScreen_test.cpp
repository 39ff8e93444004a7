// The Dravo share screen against the demo service: the 80-unit limit and
// its counter, the tip of a blank text, sending by the return key with the
// fields and headers on the wire, the answers and what each leaves behind
// (notice, analytics event, close), a network failure and the login gate.

#include "ShareScreenTestSupport.h"

#include "common/NetworkFailedNotice.h"
#include "common/StatusBarNotificationManager.h"
#include "common/Utils.h"
#include "widgets/PopTipView.h"

namespace {

TEST_F(ShareScreenTest, OpensWithTheKeyboardUpTheFullCounterAndItsBarButtons) {
  openScreen();
  EXPECT_TRUE(screen->textView()->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
  EXPECT_EQ(screen->textView()->returnKeyType(), UIReturnKeyDone);
  EXPECT_EQ(counter(), "80");
  auto item = screen->navigationItem();
  ASSERT_NE(item->leftBarButtonItem(), nullptr);
  // The bar items must wrap the very views the screen hands out, so that the taps the tests make
  // on those views stand for taps in the bar.
  EXPECT_EQ(item->leftBarButtonItem()->customView(), screen->backButton());
  ASSERT_NE(item->rightBarButtonItem(), nullptr);
  EXPECT_EQ(item->rightBarButtonItem()->customView(), screen->sendButton());
  auto title = std::dynamic_pointer_cast<UILabel>(item->titleView());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), NSLocalizedString("Share"));
  EXPECT_EQ(title->frame().size, CGSizeMake(100, 44));
  // The back button closes the screen and sends nothing.
  UIDriver::tap(screen->backButton());
  UIDriver::finishAnimations();
  EXPECT_FALSE(screenShown());
  EXPECT_TRUE(shareRequests().empty());
}

TEST_F(ShareScreenTest, TheTextIsCutTo80Utf16UnitsAndTheCounterShowsWhatIsLeft) {
  struct Case {
    const char* what;
    std::string typed;
    std::string kept;
    std::string counter;
  };
  // The counter is 80 minus the UTF-16 units kept. For the pair across the limit, 79 + 2 = 81 is
  // too long, and half a surrogate pair is no character, so the emoji is dropped whole and 1 is
  // left.
  const Case cases[] = {
      {"pasting 100 characters keeps the first 80", repeat("一", 50) + repeat("二", 50),
       repeat("一", 50) + repeat("二", 30), "0"},
      {"one character", "a", "a", "79"},
      {"exactly 80", repeat("字", 80), repeat("字", 80), "0"},
      {"40 emoji are 80 units", repeat("😀", 40), repeat("😀", 40), "0"},
      {"a pair across the limit goes whole", repeat("字", 79) + "😀", repeat("字", 79), "1"},
      {"empty", "", "", "80"},
  };
  openScreen();
  // All cases share one screen, so each also checks that deleting the previous text gives its
  // units back; the last one returns to 80 by deletion alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    retype(c.typed);
    EXPECT_EQ(screen->textView()->text(), c.kept);
    EXPECT_EQ(counter(), c.counter);
  }
  // Typing on at the limit adds nothing.
  retype(repeat("字", 80));
  // typeText must report success even though the character is then dropped, so its result says
  // nothing about whether the text changed.
  ASSERT_TRUE(UIDriver::typeText("多"));
  EXPECT_EQ(screen->textView()->text(), repeat("字", 80));
  EXPECT_EQ(counter(), "0");
}

// The cut keeps whole characters: an emoji sequence, a letter with its
// marks or a flag that crosses the limit goes whole, never leaving a joiner,
// a selector or a mark behind.
TEST_F(ShareScreenTest, TheCutNeverSplitsACharacterMadeOfSeveralCodePoints) {
  // Three surrogate pairs and two joiners: 3 x 2 + 2 = 8. After 77 characters that makes 85, and a
  // plain cut at 80 would keep the first person with a dangling joiner; the expected text stops at
  // 77 and leaves 3.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
  const std::string heart = "\u2764\uFE0F";                                   // 2 units
  const std::string thumb = "\U0001F44D\U0001F3FD";                           // 4 units
  const std::string keycap = "1\uFE0F\u20E3";                                 // 3 units
  const std::string accented = "e\u0301";                                     // 2 units
  // Each flag is two regional indicators of 2 units. With 74 characters before them, the first
  // flag ends at 78 and the second would end at 82. Guarding surrogate pairs alone would keep half
  // of the second flag, at exactly 80, so this case needs whole characters to be respected.
  const std::string china = "\U0001F1E8\U0001F1F3", japan = "\U0001F1EF\U0001F1F5";  // 4 units each
  struct Case {
    const char* what;
    std::string typed;
    std::string kept;
    std::string counter;
  };
  const Case cases[] = {
      {"a joined family across the limit", repeat("字", 77) + family, repeat("字", 77), "3"},
      {"a joined family that fits", repeat("字", 72) + family + "多", repeat("字", 72) + family, "0"},
      {"a letter and its mark", repeat("字", 79) + accented, repeat("字", 79), "1"},
      {"a variation selector", repeat("字", 79) + heart, repeat("字", 79), "1"},
      {"a skin tone", repeat("字", 78) + thumb, repeat("字", 78), "2"},
      {"a keycap", repeat("字", 78) + keycap, repeat("字", 78), "2"},
      {"a flag", repeat("字", 78) + china, repeat("字", 78), "2"},
      {"two flags, the second across", repeat("字", 74) + china + japan, repeat("字", 74) + china, "2"},
      {"marks on the last letter that fits", repeat("字", 78) + accented + "x", repeat("字", 78) + accented, "0"},
  };
  openScreen();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    retype(c.typed);
    EXPECT_EQ(screen->textView()->text(), c.kept);
    EXPECT_EQ(counter(), c.counter);
  }
}

TEST_F(ShareScreenTest, ABlankTextShowsThePointingTipAndSendsNothing) {
  // Logged in first, so that the missing request is due to the blank text and not to the login
  // gate.
  logIn();
  openScreen();
  struct Case {
    const char* what;
    std::string text;
    bool byReturnKey;
    bool dismissByTap;  // else it goes after 2 s
  };
  const Case cases[] = {
      {"empty, return key", "", true, false},
      {"spaces and line breaks, send button", " \n\t\u3000 ", false, true},
      {"spaces, return key", "   ", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    retype(c.text);
    if (c.byReturnKey) {
      ASSERT_TRUE(UIDriver::pressReturn());
    } else {
      UIDriver::tap(screen->sendButton());
    }
    // The return key inserts no line break.
    EXPECT_EQ(screen->textView()->text(), c.text);
    auto tip = screen->emptyTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->message(), NSLocalizedString("ShareContentNotNil"));
    EXPECT_EQ(tip->superview(), std::static_pointer_cast<UIView>(window));
    // It points at the text view, from below or above.
    const CGRect target = screen->textView()->convertRectToView(screen->textView()->bounds(), nullptr);
    // The target is in window coordinates, because a null view in convertRectToView stands for the
    // window.
    EXPECT_GE(tip->arrowPoint().x, CGRectGetMinX(target));
    EXPECT_LE(tip->arrowPoint().x, CGRectGetMaxX(target));
    if (c.dismissByTap) {
      // Any tap takes it away.
      UIDriver::tap(window, CGPointMake(160, 400));
    } else {
      // Gone by itself after 2 s, not before.
      UIDriver::wait(ShareViewController::kTipSeconds - 0.2);
      // Checked 0.2 s before the limit; the next wait ends 0.1 s after it, so both sides of the
      // timeout are covered.
      EXPECT_NE(screen->emptyTip(), nullptr);
      UIDriver::wait(0.3);
    }
    UIDriver::finishAnimations();
    EXPECT_EQ(screen->emptyTip(), nullptr);
    EXPECT_FALSE(screen->isSending());
  }
  // Gives a request started by mistake the chance to reach the service before its log is read.
  idle();
  EXPECT_TRUE(shareRequests().empty());
  EXPECT_TRUE(screenShown());
}

TEST_F(ShareScreenTest, TheReturnKeySendsTheFieldsInOrderWithTheCommonHeaders) {
  // An account other than the 2001000001 that a plain logIn() gives, so uid, token and client-uid
  // below are shown to come from the current login.
  logIn("2001000007");
  openScreen();
  // The space, & and = would split or alter the form body if they went out unescaped; the service
  // must read back the same text.
  ASSERT_TRUE(UIDriver::typeText("好看 & 推荐=1"));
  ASSERT_TRUE(UIDriver::pressReturn());
  // While it runs: the keyboard is down, the text locked, the progress shown.
  EXPECT_TRUE(screen->isSending());
  EXPECT_FALSE(screen->textView()->isFirstResponder());
  EXPECT_FALSE(screen->textView()->isEditable());
  EXPECT_FALSE(screen->sendButton()->isEnabled());
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
  EXPECT_EQ(BottomStatusBar::shared()->text(), ShareViewController::kSharingText);
  // The clock has not run since the key press, so the checks above see the request still in
  // flight; the answer is handled here.
  ASSERT_TRUE(clock.runUntil([&] { return !screen->isSending(); }));
  const auto sent = shareRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(sent[0]["path"], ShareViewController::kSharePath);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"phone_mark", Utils::getIphoneUDID()},
      {"source", "appiphone"},
      {"uid", "2001000007"},
      {"type", "comic"},
      {"innerUser", "好看 & 推荐=1"},
      {"id", kComic},
      {"author_id", "91001"},
      {"chapter_id", kChapter},
      {"img", "http://" + webHost() + "/images/cover/1001.jpg"},
      {"comic_or_article", "comic"},
      {"token", "tok-2001000007"},
      {"name", "星河旅人"},
      {"comment_sta", "0"},
  };
  // Comparing whole lists makes the order count and fails on an extra or missing field too.
  EXPECT_EQ(pairsOf(sent[0]["fields"]), fields);
  EXPECT_EQ(headerOf(sent[0], "referer"), service_->host(DemoRole::Api));
  EXPECT_EQ(headerOf(sent[0], "client-uid"), "2001000007");
  EXPECT_EQ(headerOf(sent[0], "app-platform"), "iPhone");
}

TEST_F(ShareScreenTest, EachAnswerGivesItsNoticeItsEventAndClosesOrStays) {
  // One row per answer; sourcePage selects the event, with 2, 3, 4 and 5 giving Sum, Comic, End
  // and Com, and 7 giving none.
  struct Case {
    const char* what;
    std::string mode;  // "<offline>": the API host refuses connections
    bool pointsNotices;
    int sourcePage;
    BottomStatusBarState state;  // right after the answer
    std::string text;
    std::string event;  // "" : none
    bool closes;
  };
  const std::string failed = NSLocalizedString("SharingFailed");
  // Whether the screen closes depends on the answer being readable, not on success: "false" still
  // logs its event and closes, while an error text, broken JSON or a lost connection logs nothing
  // and stays. With points notices off, a bare "true" brings no notice of its own, so the progress
  // text stays up until the screen closes.
  const Case cases[] = {
      {"true with points notices on", "", true, 2, BottomStatusBarSuccess, "分享成功,积分+5", "Sum_Shared", true},
      {"\"true\" with points notices off", "true_string", false, 5, BottomStatusBarProgress,
       ShareViewController::kSharingText, "Com_Shared", true},
      {"\"true\" with points notices on", "true_string", true, 3, BottomStatusBarSuccess, "分享成功,积分+5",
       "Comic_Shared", true},
      {"an object with data", "object", true, 4, BottomStatusBarSuccess, "已分享到Dravo", "End_Shared", true},
      {"an object without data", "object_nodata", true, 2, BottomStatusBarSuccess,
       NSLocalizedString("SharingCompleted"), "Sum_Shared", true},
      {"false with data", "false", true, 5, BottomStatusBarError, "今天已经分享过了", "Com_Shared", true},
      {"false without data", "false_nodata", true, 2, BottomStatusBarError, failed, "Sum_Shared", true},
      {"an origin without an event", "", true, 7, BottomStatusBarSuccess, "分享成功,积分+5", "", true},
      {"an error text", "error", true, 2, BottomStatusBarError, failed, "", false},
      {"not JSON", "garbage", true, 2, BottomStatusBarError, failed, "", false},
      {"network failure", "<offline>", true, 2, BottomStatusBarHidden, "", "", false},
  };
  logIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setShareMode(c.mode == "<offline>" ? "" : c.mode);
    if (c.mode == "<offline>") {
      // Only the app's API host setting is changed, to a loopback port nobody listens on; the
      // other rows put the service's own settings back.
      setSettings({{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
    } else {
      service_->applySettings();
    }
    StatusBarNotificationManager::writeValue(c.pointsNotices, StatusBarNotificationIntegralKey);
    // The status bar and the failure notice are shared objects, so what the previous row left
    // there would otherwise show up in this row's checks.
    BottomStatusBar::shared()->resetForTesting();
    NetworkFailedNotice::shared().resetForTesting();
    // The analytics log grows over the rows, so each row is measured by the difference: one more
    // event, or none.
    const auto eventsBefore = sharedEvents().size();
    openScreen(c.sourcePage);
    ASSERT_TRUE(UIDriver::typeText("值得一看"));
    UIDriver::tap(screen->sendButton());
    // Fatal, because if sending never began, the wait below would end at once and the checks would
    // look at an untouched screen.
    ASSERT_TRUE(screen->isSending());
    ASSERT_TRUE(clock.runUntil([&] { return !screen->isSending(); }));
    // Every answer unlocks the text and the send button.
    EXPECT_TRUE(screen->textView()->isEditable());
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    EXPECT_EQ(BottomStatusBar::shared()->state(), c.state);
    if (c.state != BottomStatusBarHidden) {
      EXPECT_EQ(BottomStatusBar::shared()->text(), c.text);
    }
    // A readable answer empties the text; a refused one keeps it.
    EXPECT_EQ(screen->textView()->text(), c.closes ? "" : "值得一看");
    // The four characters typed take 4 units, so a kept text shows 80 - 4 = 76.
    EXPECT_EQ(counter(), c.closes ? "80" : "76");
    const auto now = sharedEvents();
    // Fatal, since now.back() below needs at least one event.
    ASSERT_EQ(now.size(), eventsBefore + (c.event.empty() ? 0 : 1));
    if (!c.event.empty()) {
      EXPECT_EQ(now.back(), std::make_pair(c.event, std::string(ShareViewController::kSharedLabel)));
    }
    // Closing 0.4 s later, which also takes the notice away.
    UIDriver::wait(ShareViewController::kCloseDelaySeconds - 0.05);
    // At 0.05 s before the close delay the screen is still up in every row; 0.1 s later only the
    // rows that do not close may show it.
    EXPECT_TRUE(screenShown());
    UIDriver::wait(0.1);
    UIDriver::finishAnimations();
    EXPECT_EQ(screenShown(), !c.closes);
    if (c.closes) {
      EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
    }
    if (c.mode == "<offline>") {
      // The failure notice comes after a delay and then slides in, so both times must pass before
      // it counts as showing.
      UIDriver::wait(NetworkFailedNotice::kShowDelay + NetworkFailedNotice::kSlideDuration);
      EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
    }
    // Rows that stay open are closed by hand, or the next openScreen would present over a host
    // that is already presenting.
    if (screenShown()) {
      host->dismissViewControllerAnimated(false);
      UIDriver::finishAnimations();
    }
    screen.reset();
    screenNav.reset();
    // Runs with the old screen's references dropped, so that delayed work left from this row is
    // spent before the next one starts.
    UIDriver::wait(2);
  }
  // The last row leaves the API host on the closed port, and the notice setting is stored outside
  // the screen, so both are put back after the loop.
  service_->applySettings();
  StatusBarNotificationManager::writeValue(true, StatusBarNotificationIntegralKey);
}

// No logIn() here: the test relies on the fixture starting logged out.
TEST_F(ShareScreenTest, SendingWaitsForTheLoginAndARefusedLoginSendsNothing) {
  openScreen();
  ASSERT_TRUE(UIDriver::typeText("分享给大家"));
  UIDriver::tap(screen->sendButton());
  EXPECT_EQ(loginPagesShown, 1);
  EXPECT_FALSE(screen->isSending());
  cancelLogin();
  idle();
  EXPECT_TRUE(shareRequests().empty());
  EXPECT_TRUE(screen->textView()->isEditable());

  // The text was kept through the refusal, so a second tap is enough to try again.
  UIDriver::tap(screen->sendButton());
  EXPECT_EQ(loginPagesShown, 2);
  // The login itself resumes the send; no further tap is made before isSending() is checked.
  finishLogin();
  ASSERT_TRUE(screen->isSending());
  ASSERT_TRUE(clock.runUntil([&] { return !screen->isSending(); }));
  const auto sent = shareRequests();
  // Exactly one request shows that the refused attempt was dropped and not held back to go out
  // with the second.
  ASSERT_EQ(sent.size(), 1u);
  // Index 2 is uid, after phone_mark and source. The screen was opened and the text typed while
  // logged out, so the uid must be read after the login.
  EXPECT_EQ(pairsOf(sent[0]["fields"])[2], std::make_pair(std::string("uid"), std::string("2001000001")));
}

}  // namespace
