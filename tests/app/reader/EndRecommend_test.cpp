// The end-of-chapter page against the demo service: the recommendation
// request and its rows of covers, the counts and the vote bar, votes and
// tickets, the quick comment through the driver's touches, rotation, and
// the page sliding in beside the reader and leaving it by its shelf button.

#include "EndPageTest.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/WebViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/NSBundle.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIAlertView.h"
#include "ui/UIOrientation.h"
#include "widgets/PopTipView.h"

namespace {

using Page = EndRecommendViewController;

// Takes the cell the table holds for the row and, if it has none, has the page build one through
// its data-source method, so a row out of view can be checked too. Covers are picked by tag and
// returned in subview order, which the callers read as column order. A cell without covers gives
// an empty list.
std::vector<UIView::Ptr> coversOfRow(const Page::Ptr& page, long row) {
  auto cell = page->myTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  if (!cell) cell = page->cellForRowAtIndexPath(*page->myTableView(), NSIndexPath::indexPathForRow(row, 0));
  std::vector<UIView::Ptr> out;
  for (const auto& sub : cell->contentView()->subviews()) {
    if (sub->tag() == Page::kCoverItemTag) out.push_back(sub);
  }
  return out;
}

// A missing label becomes a text that no count equals, so the comparison fails with a readable
// message where a null pointer would crash the test.
std::string labelText(const UILabel::Ptr& label) { return label ? label->text() : "<none>"; }

// The usual order in these tests: set the service's switches before openLastChapter(), because
// opening the chapter sends the recommendation request; wait for a count or a list size, because
// the reply arrives later; then act on the page and read the service's logs. The base teardown
// empties the switches again.
class EndRecommendTest : public EndPageTest {};

// Seven items leave the last row partly filled at both widths, so rounding up the row count and
// placing a short row are both put to the test.
TEST_F(EndRecommendTest, RecommendationsAreAskedWithTheReaderFieldsAndLaidOutInRows) {
  setSwitch("end_count", "7");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  // The page exists as soon as the chapter is open, so its reply can be awaited without sliding it
  // in.
  auto page = reader->endControl();
  ASSERT_TRUE(waitFor([&] { return page->myArray().size() == 7; }));

  const auto asked = readerRequests("/qz/beginAndEnd");
  ASSERT_EQ(asked.size(), 1u) << "asked once, however often the chapter opens";
  EXPECT_EQ(asked[0]["method"], "POST");
  EXPECT_EQ(asked[0]["referer"], NSBundle::mainBundle().buildSetting("KLApiHost"));
  // The whole list is compared, so an added field, a lost one or a changed order fails here.
  EXPECT_EQ(ownFieldNames(asked[0]), (std::vector<std::string>{"uid", "readerid", "comicid", "cat", "chapterid"}))
      << "the default fields, then the page's own";
  EXPECT_EQ(field(asked[0], "readerid"), "");
  EXPECT_EQ(field(asked[0], "comicid"), "1001");
  EXPECT_EQ(field(asked[0], "cat"), "1");
  EXPECT_EQ(field(asked[0], "chapterid"), "100103");

  const EndRecommendItem& first = page->myArray()[0];
  EXPECT_EQ(first.comicId(), "1002");
  EXPECT_NE(first.comicName(), "");
  EXPECT_TRUE(first.comicUrl().ends_with("/images/cover/1002_m.jpg")) << first.comicUrl();

  // The layout expected for seven items; lastColumn is the zero-based column of the final cover.
  // Three a row gives 3 + 3 + 1: three rows, ending in column 0. Four a row gives 4 + 3: two rows,
  // ending in column 2.
  struct Case {
    bool landscapeOnTallScreen;
    int perRow;
    long rows;
    int lastColumn;
  };
  for (const Case& c : {Case{false, 3, 3, 0}, Case{true, 4, 2, 2}}) {
    SCOPED_TRACE(c.perRow);
    // The height is set before the page is told its orientation, because the number of covers a
    // row depends on both: landscape gives four only on the taller screen.
    UIScreen::mainScreen().setScreenHeight(c.landscapeOnTallScreen ? 568 : 480);
    page->interfaceOrientation(c.landscapeOnTallScreen ? UIInterfaceOrientationLandscapeRight
                                                       : UIInterfaceOrientationPortrait);
    ASSERT_EQ(page->itemCount(), c.perRow);
    ASSERT_EQ(page->myTableView()->numberOfRowsInSection(0), c.rows);
    const auto firstRow = coversOfRow(page, 0);
    ASSERT_EQ(firstRow.size(), static_cast<std::size_t>(c.perRow));
    const double width = firstRow[0]->frame().size.width;
    EXPECT_EQ(firstRow[0]->frame().origin.x, 25);
    // Column c starts at 25 + c * (width + 20), a left margin of 25 with gaps of 20. Column 1 is
    // therefore at width + 45 and column 2 at 2 * width + 65.
    EXPECT_EQ(firstRow[1]->frame().origin.x, width + 45);
    EXPECT_EQ(firstRow[2]->frame().origin.x, 2 * width + 65);
    const auto lastRow = coversOfRow(page, c.rows - 1);
    ASSERT_EQ(lastRow.size(), static_cast<std::size_t>(c.lastColumn + 1));
    // The same formula for the final cover: 25 in column 0, 2 * width + 65 in column 2.
    EXPECT_EQ(lastRow.back()->frame().origin.x, width * c.lastColumn + c.lastColumn * 20 + 25);
  }
  UIScreen::mainScreen().setScreenHeight(480);
  page->interfaceOrientation(UIInterfaceOrientationPortrait);
}

TEST_F(EndRecommendTest, ATappedCoverOpensTheDetailPageOfItsComic) {
  setSwitch("end_count", "2");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(waitFor([&] { return page->myArray().size() == 2; }));
  // Builds the table's rows from the items received. The tap below needs a cover on screen, not
  // one from a cell that coversOfRow() had built outside the table.
  page->myTableView()->reloadData();
  UIDriver::finishAnimations();
  const auto covers = coversOfRow(page, 0);
  ASSERT_EQ(covers.size(), 2u);
  UIView::Ptr button;
  // The touch goes to the button inside the cover, which is found by its type.
  for (const auto& sub : covers[1]->subviews()) {
    if (std::dynamic_pointer_cast<UIButton>(sub)) button = sub;
  }
  ASSERT_TRUE(button);
  // Declared before the token, so the counter that the observer's lambda refers to outlives the
  // token.
  int dismissals = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver("NotifyModalViewDismissKey",
                                                                 [&](const NSNotification&) { ++dismissals; });
  // The second cover is tapped, so a page that opened its first item whatever was touched would
  // fail the comparisons below.
  tap(button);
  EXPECT_EQ(dismissals, 1);
  // The detail page may be presented by the visible controller or by the navigation controller
  // itself; either is accepted.
  auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->visibleViewController()->presentedViewController());
  if (!presented) presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_TRUE(presented);
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(presented->topViewController());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), page->myArray()[1].comicId());
  EXPECT_EQ(summary->bookName(), page->myArray()[1].comicName());
}

TEST_F(EndRecommendTest, AnOverlongCoverBasePathAsksNoCoverAndThePageStillShows) {
  setSwitch("end_count", "6");
  setSwitch("end_base", "huge");
  // Cleared before the chapter opens, so the log read at the end holds only the covers asked for
  // by this test.
  ASSERT_TRUE(service->get(DemoRole::Web, "/test/cover_requests/clear").ok());
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(waitFor([&] { return page->myArray().size() == 6; }));
  page->myTableView()->reloadData();
  UIDriver::finishAnimations();
  // Only the cover address is given up: the id and the name of each item are still read from the
  // same reply.
  for (const auto& item : page->myArray()) {
    EXPECT_TRUE(item.comicUrl().empty()) << item.comicId() << ": " << item.comicUrl().size() << " bytes";
    EXPECT_FALSE(item.comicId().empty());
    EXPECT_FALSE(item.comicName().empty());
  }
  // Six items at three a row fill exactly two rows, so each row below must have three covers.
  ASSERT_EQ(page->myTableView()->numberOfRowsInSection(0), 2);
  const auto failed = ThemeManager::sharedInstance().imageNamed("end_bookBg_failed");
  for (long row = 0; row < 2; ++row) {
    const auto covers = coversOfRow(page, row);
    ASSERT_EQ(covers.size(), 3u) << row;
    for (const auto& cover : covers) {
      UIButton::Ptr button;
      for (const auto& sub : cover->subviews()) {
        if (auto found = std::dynamic_pointer_cast<UIButton>(sub)) button = found;
      }
      ASSERT_TRUE(button);
      // With no address to load from, the button shows the failure picture instead of staying in a
      // loading state.
      EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), failed);
    }
  }
  // The loader's queue and the service's log are both checked: the first shows that no load is
  // waiting, the second that none has been sent.
  EXPECT_EQ(RemoteImageLoader::shared().pendingLoadCount(), 0u);
  EXPECT_EQ(Json::parse(service->get(DemoRole::Web, "/test/cover_requests")->body), Json::array());
  // The counts of the same reply were read.
  EXPECT_NE(page->myRedLabel()->text(), "0");
}

TEST_F(EndRecommendTest, CountsFillTheVoteBarAndShortenTheTickets) {
  setSwitch("end_red", "3");
  setSwitch("end_black", "1");
  setSwitch("end_monthly", "12345");
  setSwitch("end_urge", "7");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = reader->endControl();
  ASSERT_TRUE(waitFor([&] { return page->myRedLabel()->text() == "3"; }));
  // The track is 8 points narrower than the view behind it. Red 3 against black 1 fills 3 / (3 +
  // 1) = 0.75 of it.
  const double barWidth = tagged(page, Page::kVoteBarBgTag)->frame().size.width - 8;
  EXPECT_DOUBLE_EQ(page->myRedImgView()->frame().size.width, barWidth * 0.75);
  EXPECT_EQ(page->myBlackLabel()->text(), "1");
  // The label shows whole ten-thousands, 12345 / 10000 = 1, followed by the unit. yuePiaoCount()
  // keeps the exact number, so a later ticket can be added to it.
  EXPECT_EQ(page->myYuePiaoLabel()->text(), "1" + NSLocalizedString("Wan"));
  EXPECT_EQ(page->yuePiaoCount(), 12345);
  EXPECT_EQ(page->myGengLabel()->text(), "7");

  // Both at 0 fill half; counts that come as numbers are not taken.
  page->readRecommendReply(Json{{"extra", {{"ticket_red_num", "0"}, {"ticket_black_num", "0"}}}});
  // 0 of 0 gives no share to work out, so the bar is split evenly.
  EXPECT_DOUBLE_EQ(page->myRedImgView()->frame().size.width, barWidth * 0.5);
  // A count that is not a string leaves its label as it was: red keeps the "0" of the reply
  // before, and the tickets keep the text from the service's first reply, since the reply in
  // between had no ticket field.
  page->readRecommendReply(Json{{"extra", {{"ticket_red_num", 9}, {"monthly_ticket", 99999}}}});
  EXPECT_EQ(page->myRedLabel()->text(), "0");
  EXPECT_EQ(page->myYuePiaoLabel()->text(), "1" + NSLocalizedString("Wan"));
}

// Counts that are negative, unreadable or past 64 bits keep the red part
// of the bar within its track.
TEST_F(EndRecommendTest, HostileCountsKeepTheVoteBarWithinItsTrack) {
  setSwitch("end_red", "-5");
  setSwitch("end_black", "3");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = reader->endControl();
  // The label shows the count as it came, minus sign included; only the width of the bar is kept
  // in range.
  ASSERT_TRUE(waitFor([&] { return page->myRedLabel()->text() == "-5"; }));
  const double barWidth = tagged(page, Page::kVoteBarBgTag)->frame().size.width - 8;
  // -5 weighs as 0, so the share is 0 / (0 + 3) = 0.
  EXPECT_DOUBLE_EQ(page->myRedImgView()->frame().size.width, 0);
  // A negative or unreadable count weighs as 0: "3" against "-5" is 3 / 3 = 1, "abc" against "2"
  // is 0 / 2 = 0, and two negatives are 0 against 0, which gives half. The pairs of equal large
  // counts must still give half although their sum passes 32 bits. A count past 64 bits outweighs
  // a 1 almost entirely.
  const struct {
    const char* red;
    const char* black;
    double share;  // of the track
  } cases[] = {
      {"3", "-5", 1.0},
      {"-2147483648", "2147483647", 0.0},
      {"2147483647", "2147483647", 0.5},
      {"99999999999999999999999", "1", 1.0},
      {"1", "99999999999999999999999", 0.0},
      {"-99999999999999999999999", "-1", 0.5},
      {"abc", "2", 0.0},
      {"9999999999", "9999999999", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.red) + " / " + c.black);
    // The reply is handed straight to the page, without the service, so each pair takes effect at
    // once and needs no wait.
    page->readRecommendReply(Json{{"extra", {{"ticket_red_num", c.red}, {"ticket_black_num", c.black}}}});
    ASSERT_EQ(page->myRedLabel()->text(), c.red);
    // A tolerance, because a huge count against 1 comes close to the full track without having to
    // equal it exactly.
    EXPECT_NEAR(page->myRedImgView()->frame().size.width, barWidth * c.share, 1e-6);
  }
}

TEST_F(EndRecommendTest, FailedOrUnreadableRecommendationsLeaveThePageEmpty) {
  for (const char* mode : {"garbage", "error", "empty"}) {
    SCOPED_TRACE(mode);
    setSwitch("end_mode", mode);
    auto reader = openLastChapter();
    ASSERT_TRUE(reader);
    auto page = reader->endControl();
    // A fixed wait: a page that stays empty offers no change to wait for, so the reply is simply
    // given time to arrive.
    UIDriver::wait(0.5);
    EXPECT_TRUE(page->myArray().empty());
    EXPECT_EQ(page->myTableView()->numberOfRowsInSection(0), 0);
    // "0" is what the label shows while no count has been read, so these replies must leave it
    // untouched.
    EXPECT_EQ(page->myRedLabel()->text(), "0");
    reader.reset();
    closeEverything();
    resetNavigation();
    // openLastChapter() waits until the log holds a recommendation request. The entry of this pass
    // would end that wait at once in the next one, before its own request had gone out.
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/reader_requests/clear").ok());
  }
}

TEST_F(EndRecommendTest, ACountedRedVoteMovesTheBarAndAsksForARefresh) {
  setSwitch("end_red", "3");
  setSwitch("end_black", "1");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(waitFor([&] { return page->myRedLabel()->text() == "3"; }));
  // Empties the log, so the number of votes checked below counts this test's taps alone.
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/detail_requests/clear").ok());

  // Logged out with the login refused: nothing is sent.
  tap(tagged(page, Page::kRedVoteTag));
  EXPECT_EQ(loginPagesShown, 1);
  auto context = AppContext::sharedContext();
  // Plays the user closing the login page, so the vote that was waiting for a login has to be
  // dropped.
  context->koludravoLogInDidCancel(*context->koludravo());
  // That nothing is sent cannot be waited for, so a request sent by mistake gets a moment to reach
  // the log.
  UIDriver::wait(0.3);
  EXPECT_TRUE(serviceLog("/test/detail_requests", "/qz/setout").empty());

  logIn();
  // Declared before the token, so the list the observer writes to outlives it.
  std::vector<Json> refreshes;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      "NotifyViewRefresh", [&](const NSNotification& note) { refreshes.push_back(note.userInfo); });
  tap(tagged(page, Page::kRedVoteTag));
  // The label changes only once the service has counted the vote, so the log is complete when it
  // is read next.
  ASSERT_TRUE(waitFor([&] { return page->myRedLabel()->text() == "4"; }));
  const auto votes = serviceLog("/test/detail_requests", "/qz/setout");
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(field(votes[0], "id"), "1001");
  EXPECT_EQ(field(votes[0], "type"), "red");
  EXPECT_EQ(field(votes[0], "uid"), "2001000001");
  const double barWidth = tagged(page, Page::kVoteBarBgTag)->frame().size.width - 8;
  // Red is now 4 against black 1, and 4 / (4 + 1) = 0.8.
  EXPECT_DOUBLE_EQ(page->myRedImgView()->frame().size.width, barWidth * 0.8);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0]["bookId"], "1001");
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);

  // Another code: its "data" as an error, nothing counted.
  setSwitch("vote_mode", "refuse");
  tap(tagged(page, Page::kBlackVoteTag));
  // The bar still stands at success from the red vote, so the change to error marks the arrival of
  // the refusal.
  ASSERT_TRUE(waitFor([&] { return BottomStatusBar::shared()->state() == BottomStatusBarError; }))
      << BottomStatusBar::shared()->state() << " " << BottomStatusBar::shared()->text();
  EXPECT_EQ(BottomStatusBar::shared()->text(), "今天已经投过票了");
  EXPECT_EQ(page->myBlackLabel()->text(), "1");
  // Still only the refresh of the red vote: a refusal changes nothing that other screens would
  // have to reload.
  EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(EndRecommendTest, TicketsCountOrAskForMembership) {
  setSwitch("end_monthly", "12345");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  // The starting count must have arrived before a ticket is added, or the 12346 expected below
  // could not be reached.
  ASSERT_TRUE(waitFor([&] { return page->yuePiaoCount() == 12345; }));
  logIn();
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/detail_requests/clear").ok());

  tap(tagged(page, Page::kMonthlyTag));
  ASSERT_TRUE(waitFor([&] { return page->yuePiaoCount() == 12346; }));
  // 12346 / 10000 is still 1, so the label looks the same as before; only yuePiaoCount() shows
  // that the ticket was counted.
  EXPECT_EQ(page->myYuePiaoLabel()->text(), "1" + NSLocalizedString("Wan"));
  const auto tickets = serviceLog("/test/detail_requests", "/qz/add_ticket");
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(ownFieldNames(tickets[0]), (std::vector<std::string>{"uid", "comic_id", "types", "ticket_count"}));
  EXPECT_EQ(field(tickets[0], "comic_id"), "1001");
  EXPECT_EQ(field(tickets[0], "types"), "1");

  // -6 for a member: an error, no alert.
  setSwitch("ticket_mode", "vip");
  tap(tagged(page, Page::kUrgeTag));
  ASSERT_TRUE(waitFor([&] { return BottomStatusBar::shared()->state() == BottomStatusBarError; }))
      << BottomStatusBar::shared()->state() << " " << BottomStatusBar::shared()->text();
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("VipUrgeUpdataPrompt"));
  // The error is already showing, so the answer has been handled and an alert would be up by now.
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  // -6 otherwise: the prompt, whose YES opens the members' page.
  setSwitch("ticket_mode", "novip");
  tap(tagged(page, Page::kMonthlyTag));
  ASSERT_TRUE(waitFor([&] { return !UIAlertView::visibleAlerts().empty(); }));
  EXPECT_EQ(UIAlertView::visibleAlerts()[0]->message(), NSLocalizedString("NonVipMonthVotePrompt"));
  EXPECT_EQ(page->yuePiaoCount(), 12346) << "a refused ticket counts nothing";
  // Button 1 is the prompt's YES.
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  UIDriver::finishAnimations();
  // As with the detail page, either controller may be the one presenting.
  auto shown = nav->visibleViewController()->presentedViewController();
  if (!shown) shown = nav->presentedViewController();
  auto wrapper = std::dynamic_pointer_cast<UINavigationController>(shown);
  ASSERT_TRUE(wrapper);
  auto browser = std::dynamic_pointer_cast<WebViewController>(wrapper->topViewController());
  ASSERT_TRUE(browser);
  ASSERT_TRUE(browser->url());
  EXPECT_NE(browser->url()->find("/vip"), std::string::npos) << *browser->url();
}

TEST_F(EndRecommendTest, QuickCommentThroughTouches) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  logIn();
  // Gives the service the token for the account that logIn() signs in. The request checked at the
  // end carries the same one.
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/comment_grant?uid=2001000001&token=tok-2001000001").ok());
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/comment_requests/clear").ok());

  // White space only (ASCII, ideographic, no-break): the tip, nothing sent.
  for (const char* blank : {"   ", "\u3000\u3000", "\u00A0 \u3000\n"}) {
    SCOPED_TRACE(blank);
    // Removes the blanks of the pass before, so each kind of white space is tried by itself.
    page->textView()->setText("");
    tap(page->textView());
    ASSERT_TRUE(page->textView()->isFirstResponder());
    // The placeholder goes when the box gains the keyboard, before a character is typed.
    EXPECT_TRUE(tagged(page, Page::kPlaceholderTag)->isHidden());
    UIDriver::typeText(blank);
    EXPECT_TRUE(page->view()->viewWithTag(Page::kTapCatcherTag)) << "a tap anywhere ends the editing";
    // The app shell asks every box to give up the keyboard.
    NSNotificationCenter::defaultCenter().postNotificationName("ForceResignFirstResponderNotifyKey");
    EXPECT_FALSE(page->textView()->isFirstResponder());
    // The view that catches taps lives only as long as the editing; if it stayed, it would go on
    // lying over the page.
    EXPECT_FALSE(page->view()->viewWithTag(Page::kTapCatcherTag));
    tap(tagged(page, Page::kSendTag));
    bool tipShown = false;
    for (const auto& sub : page->view()->subviews()) {
      // Each tip found overwrites the verdict on the one before, so the topmost tip decides.
      if (auto tip = std::dynamic_pointer_cast<PopTipView>(sub)) tipShown = tip->message() == "书评内容不能为空";
    }
    EXPECT_TRUE(tipShown);
    // Leaves time for a request sent by mistake to show up in the log before the log is read.
    UIDriver::wait(2.5);
    EXPECT_TRUE(serviceLog("/test/comment_requests", "/qz/sendComment").empty());
  }

  // The author option brings the Dravo option; Dravo off takes the author off.
  auto dravo = std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kDravoOptionTag));
  auto at = std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kAtOptionTag));
  tap(at);
  EXPECT_TRUE(at->isSelected());
  EXPECT_TRUE(dravo->isSelected());
  tap(dravo);
  EXPECT_FALSE(dravo->isSelected());
  EXPECT_FALSE(at->isSelected());
  // Switches both options on again, because the request checked at the end must carry send_dravo
  // and at as 1.
  tap(at);

  // An answer that is not JSON is a failure: the text stays.
  setSwitch("comment_send_mode", "garbage");
  // The spaces at both ends are deliberate: they show that a failure puts back the exact text and
  // that sending does not trim it.
  page->textView()->setText("  好看！ ");
  tap(tagged(page, Page::kSendTag));
  ASSERT_TRUE(waitFor([&] { return BottomStatusBar::shared()->state() == BottomStatusBarError; }))
      << BottomStatusBar::shared()->state() << " " << BottomStatusBar::shared()->text();
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("WriteCommentFailed"));
  EXPECT_EQ(page->textView()->text(), "  好看！ ");

  setSwitch("comment_send_mode", "");
  // Drops what the failed attempt left in the log, so exactly one entry is expected from the
  // second tap.
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/comment_requests/clear").ok());
  tap(tagged(page, Page::kSendTag));
  // The text stays after a failure and goes after a success, so an empty box means that the answer
  // came and was good.
  ASSERT_TRUE(waitFor([&] { return page->textView()->text().empty(); }));
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);
  EXPECT_FALSE(tagged(page, Page::kPlaceholderTag)->isHidden());
  const auto sent = serviceLog("/test/comment_requests", "/qz/sendComment");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ownFieldNames(sent[0]),
            (std::vector<std::string>{"chapter_id", "comic_id", "content", "uid", "token", "send_dravo", "at"}));
  EXPECT_EQ(field(sent[0], "chapter_id"), "100103");
  EXPECT_EQ(field(sent[0], "comic_id"), "1001");
  EXPECT_EQ(field(sent[0], "content"), "  好看！ ") << "sent untrimmed";
  EXPECT_EQ(field(sent[0], "token"), "tok-2001000001");
  EXPECT_EQ(field(sent[0], "send_dravo"), "1");
  EXPECT_EQ(field(sent[0], "at"), "1");
}

// Text, options and counts have to pass through two layouts, each with its own box, buttons and
// labels: from portrait to landscape and, after changes made there, back again.
TEST_F(EndRecommendTest, RotatingKeepsTheTextTheOptionsAndTheCounts) {
  setSwitch("end_red", "5");
  setSwitch("end_black", "2");
  setSwitch("end_monthly", "30");
  setSwitch("end_urge", "4");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(waitFor([&] { return page->myRedLabel()->text() == "5"; }));
  tap(page->textView());
  UIDriver::typeText("第三话真精彩");
  page->cancelEdit();
  // Only the author option is tapped; the Dravo option comes on with it, and both are looked for
  // after the turn.
  tap(tagged(page, Page::kAtOptionTag));
  ASSERT_TRUE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kAtOptionTag))->isSelected());

  auto& device = UIDevice::currentDevice();
  device.setOrientation(UIDeviceOrientationLandscapeLeft);
  UIViewController::attemptRotationToDeviceOrientation();
  UIDriver::finishAnimations();
  ASSERT_TRUE(page->hengSubView());
  // The screen's height becomes the layout's width: 480 here, 568 on the taller screen.
  EXPECT_EQ(page->hengSubView()->frame(), CGRectMake(0, 0, 480, 300));
  EXPECT_EQ(page->itemCount(), 3) << "four a row only on the taller screen";
  EXPECT_EQ(page->hengTextView()->text(), "第三话真精彩");
  // Text carried over counts like typed text, so the placeholder must not be drawn over it.
  EXPECT_TRUE(tagged(page, Page::kPlaceholderTag)->isHidden());
  EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kDravoOptionTag))->isSelected());
  EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kAtOptionTag))->isSelected());
  // The 30 tickets stay written in full, since only counts from ten thousand up are shortened.
  const std::vector<std::string> counts = {"5", "2", "30", "4"};
  EXPECT_EQ((std::vector<std::string>{labelText(page->myRedLabel()), labelText(page->myBlackLabel()),
                                      labelText(page->myYuePiaoLabel()), labelText(page->myGengLabel())}),
            counts);
  // The landscape layout is the one acted on: Dravo off there, and more
  // text in its box. (The headless window keeps its portrait bounds, so
  // points right of x = 320 take no touches: the actions go directly.)
  page->dravoBtnPress();
  ASSERT_TRUE(page->hengTextView()->becomeFirstResponder());
  // Goes behind the text carried over, so the portrait box must afterwards show both parts.
  UIDriver::typeText("！");

  device.setOrientation(UIDeviceOrientationPortrait);
  UIViewController::attemptRotationToDeviceOrientation();
  UIDriver::finishAnimations();
  // hengSubView() exists only while the landscape layout is in use; null means that the page is
  // back to its portrait views.
  EXPECT_FALSE(page->hengSubView());
  EXPECT_EQ(page->itemCount(), 3);
  EXPECT_EQ(page->textView()->text(), "第三话真精彩！");
  EXPECT_FALSE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kDravoOptionTag))->isSelected());
  // Pressing Dravo off in landscape took the author option off too, and both states have to come
  // back with the turn.
  EXPECT_FALSE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kAtOptionTag))->isSelected());
  // Both layouts show the same counts, so the text could not tell their labels apart. The tag
  // shows that the accessor points at the portrait label again.
  EXPECT_EQ(page->myRedLabel()->tag(), Page::kPortraitRedLabelTag);
  EXPECT_EQ((std::vector<std::string>{labelText(page->myRedLabel()), labelText(page->myBlackLabel()),
                                      labelText(page->myYuePiaoLabel()), labelText(page->myGengLabel())}),
            counts);
  // A table left behind in the dropped landscape layout would still answer for its rows but would
  // no longer be on the page.
  EXPECT_TRUE(page->myTableView()->isDescendantOfView(page->view()));
}

TEST_F(EndRecommendTest, BackInPortraitTheLayoutIsAsBeforeTheTurnAndTheRowsStayBelowTheirHeading) {
  UIScreen::mainScreen().setScreenHeight(568);  // the taller screen: four covers a row in landscape
  setSwitch("end_count", "7");
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(waitFor([&] { return page->myArray().size() == 7; }));
  // Collects the frame of the page and those of its direct subviews in order, so a view that was
  // added, lost or moved by the turn makes the two lists differ.
  auto frames = [&] {
    std::vector<CGRect> out{page->view()->frame()};
    for (const auto& sub : page->view()->subviews()) out.push_back(sub->frame());
    return out;
  };
  const std::vector<CGRect> before = frames();
  const CGPoint offsetBefore = page->myTableView()->contentOffset();

  auto& device = UIDevice::currentDevice();
  for (auto side : {UIDeviceOrientationLandscapeLeft, UIDeviceOrientationPortrait}) {
    device.setOrientation(side);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
  }
  ASSERT_FALSE(page->hengSubView());
  EXPECT_EQ(frames(), before);
  // A changed offset would move the rows up under the heading even with every frame as before, so
  // it is compared separately.
  EXPECT_EQ(page->myTableView()->contentOffset(), offsetBefore);
  // The first row's covers lie below the heading image.
  auto heading = page->view()->viewWithTag(58);
  ASSERT_TRUE(heading);
  const auto covers = coversOfRow(page, 0);
  ASSERT_FALSE(covers.empty());
  // A cover's own frame is relative to its row, so it is converted to the page's coordinates
  // before it is compared with the heading.
  const CGRect cover = covers.front()->convertRectToView(covers.front()->bounds(), page->view());
  EXPECT_GE(cover.origin.y, CGRectGetMaxY(heading->frame()));
}

TEST_F(EndRecommendTest, TurningFromOneLandscapeSideToTheOtherKeepsTheLandscapeTextAndOptions) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  tap(page->textView());
  UIDriver::typeText("竖着写的");
  page->cancelEdit();

  auto& device = UIDevice::currentDevice();
  // Unlike the tests above, this one does not call attemptRotationToDeviceOrientation(): the
  // change of the device's orientation has to turn the page by itself.
  device.setOrientation(UIDeviceOrientationLandscapeLeft);
  UIDriver::finishAnimations();
  ASSERT_TRUE(page->hengSubView());
  ASSERT_TRUE(page->hengTextView()->becomeFirstResponder());
  UIDriver::typeText("，横着补的");
  page->atBtnPress();  // on in the landscape layout only
  // Holding on to the first layout keeps it alive, so the new one cannot be made at the same
  // address and the comparison below is a real one.
  const auto firstLandscape = page->hengSubView();

  device.setOrientation(UIDeviceOrientationLandscapeRight);
  UIDriver::finishAnimations();
  // In UIKit the two landscape names are mirrored: a device turned landscape right has its
  // interface landscape left. This shows that the second turn really took place.
  ASSERT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationLandscapeLeft);
  ASSERT_TRUE(page->hengSubView());
  EXPECT_NE(page->hengSubView(), firstLandscape) << "the landscape layout is laid out anew";
  // The new layout must take its text from the landscape layout it replaces; filled with the text
  // written in portrait, it would lose the second half.
  EXPECT_EQ(page->hengTextView()->text(), "竖着写的，横着补的");
  EXPECT_TRUE(tagged(page, Page::kPlaceholderTag)->isHidden());
  EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kAtOptionTag))->isSelected());
  // The Dravo option was not pressed itself. It came on with the author option and has to survive
  // the second turn with it.
  EXPECT_TRUE(std::dynamic_pointer_cast<UIButton>(tagged(page, Page::kDravoOptionTag))->isSelected());

  device.setOrientation(UIDeviceOrientationPortrait);
  UIDriver::finishAnimations();
  EXPECT_EQ(page->textView()->text(), "竖着写的，横着补的");
}

TEST_F(EndRecommendTest, OneTapOnSendWhileEditingSends) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  logIn();
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/comment_grant?uid=2001000001&token=tok-2001000001").ok());
  ASSERT_TRUE(service->get(DemoRole::Api, "/test/comment_requests/clear").ok());

  tap(page->textView());
  UIDriver::typeText("一下就发");
  ASSERT_TRUE(page->textView()->isFirstResponder());
  // The tap catcher is in place during editing, so the tap on the send button has to get through
  // although any other tap would only end the editing.
  ASSERT_TRUE(page->view()->viewWithTag(Page::kTapCatcherTag));
  tap(tagged(page, Page::kSendTag));
  ASSERT_TRUE(waitFor([&] { return !serviceLog("/test/comment_requests", "/qz/sendComment").empty(); }))
      << "the first tap on the send button sends";
  // The wait above proved that the log has an entry, so reading the first one is valid.
  EXPECT_EQ(field(serviceLog("/test/comment_requests", "/qz/sendComment")[0], "content"), "一下就发");

  // Elsewhere, a tap still only ends the editing.
  ASSERT_TRUE(page->textView()->isFirstResponder());
  ASSERT_TRUE(page->view()->viewWithTag(Page::kTapCatcherTag));
  // Aims near the catcher's corner, away from the send button, so that the catcher itself takes
  // the touch.
  tap(page->view()->viewWithTag(Page::kTapCatcherTag), CGPointMake(10, 10));
  EXPECT_FALSE(page->textView()->isFirstResponder());
  EXPECT_FALSE(page->view()->viewWithTag(Page::kTapCatcherTag));
}

TEST_F(EndRecommendTest, TheEndPageSlidesInTogetherWithThePages) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = reader->endControl();
  // The steps of slideIn() are written out here because slideIn() also finishes the animations,
  // and this test has to look at the moment before they run.
  reader->hideMenu();
  auto view = reader->cartoonPlayView();
  ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
  UIDriver::finishAnimations();
  // The end page waits just past the reader's right edge, so this width is also the x at which its
  // slide starts.
  const double readerWidth = reader->view()->frame().size.width;
  view->moveNext();
  // Before the animation has run: the model is at its end, what is shown
  // still at its start, for the pages and the end page alike.
  EXPECT_FALSE(view->layer()->animationKeys().empty());
  EXPECT_FALSE(page->view()->layer()->animationKeys().empty()) << "the end page appears at once";
  const CALayer::Ptr shown = page->view()->layer()->presentationLayer();
  EXPECT_NEAR(shown->frame().origin.x, readerWidth, 1);
  // The model value is already the final one, 25 points from the left, which leaves a strip of the
  // comic page in view.
  EXPECT_EQ(page->view()->frame().origin.x, 25);
  UIDriver::finishAnimations();
  // Once the animation has run, what is shown has caught up with the model.
  EXPECT_NEAR(page->view()->layer()->presentationLayer()->frame().origin.x, 25, 1e-6);
}

TEST_F(EndRecommendTest, ThePageSlidesInPastTheEndAndItsShelfButtonLeavesTheReader) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = reader->endControl();
  // Until the reader goes past the last page, the end page is hidden and parked just outside the
  // right edge.
  EXPECT_TRUE(page->view()->isHidden());
  EXPECT_EQ(page->view()->frame().origin.x, reader->view()->frame().size.width);
  // A second opening of the chapter keeps the page.
  reader->addEndRecommentView();
  // The same object is expected: a new page would have lost its recommendations and the text typed
  // into it.
  EXPECT_EQ(reader->endControl(), page);

  slideIn(reader);
  EXPECT_TRUE(reader->cartoonPlayView()->isEndRecommend());
  EXPECT_FALSE(page->view()->isHidden());
  EXPECT_EQ(page->view()->frame().origin.x, 25);
  // The last subview is drawn on top, so nothing else in the reader's view covers the end page.
  EXPECT_EQ(reader->view()->subviews().back(), page->view());

  // Going back undoes the slide completely: the flag, the hiding and the place outside the right
  // edge are all as at the start.
  reader->cartoonPlayView()->movePrevious();
  UIDriver::finishAnimations();
  EXPECT_FALSE(reader->cartoonPlayView()->isEndRecommend());
  EXPECT_TRUE(page->view()->isHidden());
  EXPECT_EQ(page->view()->frame().origin.x, reader->view()->frame().size.width);

  slideIn(reader);
  // An overlay still on screen could take the touch meant for the shelf button.
  ASSERT_TRUE(waitForNoOverlay());
  tap(tagged(page, Page::kShelfTag));
  EXPECT_NE(nav->topViewController(), reader) << "the shelf button leaves the reader";
  // The test's own pointers are released below, so the weak one expires only if nothing else, such
  // as a reference cycle, still owns the page.
  std::weak_ptr<Page> weakPage = page;
  page.reset();
  reader.reset();
  closeEverything();
  EXPECT_TRUE(weakPage.expired()) << "the page goes with the reader";
}

TEST_F(EndRecommendTest, ShareOpensTheSheetForThisComicAndTheSheetForgetsThePageItOutlives) {
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  tap(tagged(page, Page::kShareTag));
  auto sheet = std::dynamic_pointer_cast<SharePlatformListViewController>(page->sharePlatformList());
  ASSERT_TRUE(sheet) << "the sheet comes through the community's registered screens";
  EXPECT_TRUE(sheet->isShown());
  EXPECT_EQ(sheet->sourcePage(), 4);
  EXPECT_EQ(sheet->comicId(), "1001");
  // The sheet knows the page that opened it; the rest of the test follows what becomes of that
  // link.
  EXPECT_EQ(sheet->prevVC(), page);

  // The test keeps the sheet while it gives up the page and the reader, which makes the sheet
  // outlive the page it came from.
  std::weak_ptr<Page> weakPage = page;
  page.reset();
  reader.reset();
  closeEverything();
  ASSERT_TRUE(weakPage.expired());
  // The link must neither own the page, or the check above would have failed, nor keep a stale
  // address: once the page is gone it reads as null.
  EXPECT_EQ(sheet->prevVC(), nullptr);
}

}  // namespace
