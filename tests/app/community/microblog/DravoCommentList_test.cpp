// The post comment list against the demo service: paging as the list is
// scrolled, failed pages and refreshes, error answers, refused logins, the
// empty post, rows as plain text with badges and avatars, the commenter's
// page, the new comment, and a restart of the service.

#include "DravoScreenTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "common/NetworkFailedNotice.h"
#include "common/WebViewController.h"
#include "foundation/Log.h"
#include "widgets/BottomStatusBar.h"

namespace {

class DravoCommentListTest : public DravoScreenTest {
 protected:
  // The network-failure notice comes in 0.5 s after the call.
  bool failureNoticeShown() {
    UIDriver::wait(0.6);
    return NetworkFailedNotice::shared().isShowing();
  }
  void closeList() {
    host->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
    list.reset();
    listNav.reset();
    idle();
    UIDriver::wait(2);  // notices run out
    dravoGet("/test/dravo_requests/clear");
  }
  // The texts of the rows shown, in order.
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> texts;
    for (const auto& comment : list->commentArray()) texts.push_back(comment.value("text", ""));
    return texts;
  }
};

TEST_F(DravoCommentListTest, PagesOfTenFollowTheScrollUntilAllTwentyFiveAreShown) {
  logIn();
  openList(kPostWith25);
  ASSERT_EQ(list->commentArray().size(), 10u);
  EXPECT_EQ(list->currtCount(), 10);
  EXPECT_EQ(list->totalCount(), 25);
  scrollToNextPage();
  EXPECT_EQ(list->currtCount(), 20);
  scrollToNextPage();
  EXPECT_EQ(list->currtCount(), 25);
  ASSERT_EQ(list->commentArray().size(), 25u);
  EXPECT_EQ(list->commentArray()[24].value("text", ""), "第1楼：坐等更新");

  // At the end, more scrolling sends nothing.
  scrollToNextPage();
  scrollUp();
  idle();
  const auto sent = commentRequests();
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].value("method", ""), "GET");
    EXPECT_EQ(queryNames(sent[i]), (std::vector<std::string>{"id", "count", "page", "access_token"}));
    EXPECT_EQ(queryValue(sent[i], "id"), kPostWith25);
    EXPECT_EQ(queryValue(sent[i], "count"), "10");
    EXPECT_EQ(queryValue(sent[i], "page"), std::to_string(i + 1));
  }
}

TEST_F(DravoCommentListTest, AFailedThirdPageLeavesFifteenAndTheNextScrollAsksPageThreeAgain) {
  logIn();
  openList(kPostWith25);
  scrollToNextPage();
  ASSERT_EQ(list->currtCount(), 20);
  ASSERT_EQ(commentRequests().size(), 2u);
  setNext("garbage");
  scrollToNextPage();
  EXPECT_EQ(list->currtCount(), 15);
  EXPECT_EQ(list->commentArray().size(), 20u);
  EXPECT_FALSE(list->isRequesting());
  EXPECT_TRUE(failureNoticeShown());

  scrollToNextPage();
  EXPECT_EQ(list->currtCount(), 25);
  EXPECT_EQ(list->commentArray().size(), 25u);
  const auto sent = commentRequests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(queryValue(sent[2], "page"), "3");
  EXPECT_EQ(queryValue(sent[3], "page"), "3");
}

// An answer carrying "error" is a failure, also on a refresh: the rows stay.
TEST_F(DravoCommentListTest, AnErrorAnswerKeepsTheCommentsOnScreen) {
  logIn();
  openList(kPostWith2);
  ASSERT_EQ(list->commentArray().size(), 2u);
  setNext("error");
  list->refreshCommnet();
  waitForList();
  EXPECT_EQ(list->commentArray().size(), 2u);
  EXPECT_EQ(list->commentListView()->numberOfRowsInSection(0), 2);
  EXPECT_TRUE(list->emptyPicture()->isHidden());
  EXPECT_EQ(list->currtCount(), 10) << "the count of the page shown, held through the refresh";
  EXPECT_TRUE(failureNoticeShown());
  EXPECT_EQ(RefreshTableHeaderView::Normal, list->refreshHeader()->state());

  // A pull afterwards loads the first page again.
  auto table = list->commentListView();
  UIDriver::drag(table, {{160, 100}}, {{160, 200}}, 10, 0.2, 0.1);
  UIDriver::finishAnimations();
  clock.advance(RefreshTableHeaderView::kEnterLoadingSeconds + 0.01);
  waitForList();
  EXPECT_EQ(commentRequests().size(), 3u);
  EXPECT_EQ(list->currtCount(), 10);
  EXPECT_EQ(list->commentArray().size(), 2u);
}

// A failed refresh leaves the pages shown with their count: the next scroll
// asks the page after them, neither repeating rows nor replacing them.
TEST_F(DravoCommentListTest, AFailedRefreshKeepsThePagesShownAndTheNextScrollFollowsThem) {
  struct Case {
    int pagesShown;
    std::size_t rowsAfter;
    const char* pageAsked;
  };
  const Case cases[] = {{1, 20, "2"}, {2, 25, "3"}};
  logIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pagesShown);
    openList(kPostWith25);
    for (int page = 1; page < c.pagesShown; ++page) scrollToNextPage();
    ASSERT_EQ(list->commentArray().size(), 10u * c.pagesShown);
    setNext("garbage");
    list->refreshCommnet();
    waitForList();
    EXPECT_EQ(list->currtCount(), 10 * c.pagesShown);
    EXPECT_EQ(list->commentArray().size(), 10u * c.pagesShown);

    scrollToNextPage();
    EXPECT_EQ(queryValue(commentRequests().back(), "page"), c.pageAsked);
    EXPECT_EQ(list->commentListView()->numberOfRowsInSection(0), static_cast<long>(c.rowsAfter));
    const auto texts = rowTexts();
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << "no row twice";
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("第25楼", 0), 0u) << "the newest comment stays first";
    closeList();
  }
}

// A reply refusing the login (a token the service does not know, or one
// past its expiry) is no network failure: the notice says the login
// expired, the login gate opens, the rows stay, and the new login reloads.
TEST_F(DravoCommentListTest, ARefusedLoginOpensTheLoginGateInsteadOfTheNetworkNotice) {
  const std::string uid = "2001000001";
  struct Case {
    const char* what;
    bool expired;
  };
  for (const Case& c : {Case{"unknown token", false}, Case{"expired token", true}}) {
    SCOPED_TRACE(c.what);
    logIn(uid);
    openList(kPostWith2);
    ASSERT_EQ(list->commentArray().size(), 2u);
    if (c.expired) {
      dravoGet("/test/dravo_grant?uid=" + uid + "&token=tok-" + uid + "&expires_in=0");
    } else {
      AppContext::sharedContext()->koludravo()->setAccessToken("tok-nobody-knows");
    }
    const std::string token = *AppContext::sharedContext()->koludravo()->accessToken();
    std::vector<std::string> logged;
    Log::setSink([&logged](LogLevel, std::string_view line) { logged.emplace_back(line); });
    loginPagesShown = 0;
    list->refreshCommnet();
    waitForList();
    Log::setSink(nullptr);
    const auto why = std::count_if(logged.begin(), logged.end(), [](const std::string& line) {
      return line.find("refused the login") != std::string::npos;
    });
    EXPECT_EQ(why, 1) << "one line says why";
    for (const auto& line : logged) EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoLoginExpired"));
    EXPECT_EQ(loginPagesShown, 1);
    EXPECT_FALSE(AppContext::sharedContext()->isUserLogined()) << "the refused login is forgotten";
    EXPECT_FALSE(failureNoticeShown());
    EXPECT_EQ(list->commentListView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(list->currtCount(), 10);

    const std::size_t asked = commentRequests().size();
    finishLogin();
    waitForList();
    EXPECT_EQ(commentRequests().size(), asked + 1);
    EXPECT_EQ(list->commentArray().size(), 2u);
    closeList();
  }
}

// After the service restarts on the same state file, the logged-in user's
// token still opens the list, the comment written before is there, and a
// new comment sends.
TEST_F(DravoCommentListTest, AfterARestartOnTheSameStateFileTheListLoadsAndACommentSends) {
  const auto folder = makeTempDir("kl-dravo-restart");
  const std::vector<std::string> state = {"--state", (folder / "state.sqlite").string()};
  ASSERT_TRUE(service_->restart(state).ok());
  logIn();
  ASSERT_EQ(service_
                ->postForm(DemoRole::DravoOpenApi, "/2/comments/create.json",
                           std::string("access_token=tok-2001000001&id=") + kPostWith2 + "&comment=before")
                ->status,
            200);
  ASSERT_TRUE(service_->restart(state).ok());

  openList(kPostWith2);
  EXPECT_FALSE(failureNoticeShown());
  ASSERT_EQ(list->commentArray().size(), 3u);
  EXPECT_EQ(rowTexts().front(), "before");

  tap(list->commentButton());
  auto nav = std::dynamic_pointer_cast<UIBGNavigationController>(listNav->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto screen = std::dynamic_pointer_cast<DravoWriteCommentViewController>(nav->viewControllers().front());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(UIDriver::typeText("after"));
  tap(screen->sendButton());
  ASSERT_TRUE(until([&] { return screen->dravoReq() && !screen->dravoReq()->isConnected(); }));
  idle();
  waitForList();
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoCommentSucess"));
  ASSERT_EQ(list->commentArray().size(), 4u);
  EXPECT_EQ(rowTexts().front(), "after" + NSLocalizedString("From"));
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  closeList();

  // The rest of the suite goes on with a service of its own state.
  ASSERT_TRUE(service_->restart().ok());
  std::filesystem::remove_all(folder);
}

TEST_F(DravoCommentListTest, APostWithoutCommentsShowsTheEmptyPicture) {
  logIn();
  openList(kPostWithout);
  EXPECT_TRUE(list->commentArray().empty());
  auto picture = list->emptyPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->isHidden());
  EXPECT_EQ(picture->image(), ThemeManager::sharedInstance().imageNamed("dravo_comment_empty"));
  scrollUp();
  idle();
  EXPECT_EQ(commentRequests().size(), 1u);
}

TEST_F(DravoCommentListTest, LoggedOutTheRefusedRequestRollsBackAndShowsTheFailureNotice) {
  openList(kPostWith2);
  EXPECT_TRUE(list->commentArray().empty());
  EXPECT_EQ(list->currtCount(), 0);
  EXPECT_FALSE(list->isRequesting());
  EXPECT_TRUE(failureNoticeShown());
  EXPECT_TRUE(commentRequests().empty());
}

// Names are converted from HTML, texts stay plain text, badges follow the
// verified type, avatars come from the Dravo role without account headers.
TEST_F(DravoCommentListTest, RowsShowPlainTextBadgesAndAvatars) {
  logIn();
  openList(kPostWith25);
  auto& theme = ThemeManager::sharedInstance();
  struct Row {
    long row;
    std::string name;
    std::string badge;  // "" hidden
  };
  // Floor 25 is the first row; floor f's commenter is sample user f % 5.
  const Row rows[] = {
      {0, "漫画迷", ""},                 // floor 25
      {1, "\"夜猫子\"", "vip_status_blue"},     // floor 24, type 2
      {2, "<画师>小林", ""},             // floor 23
      {3, "Tom & Jerry", "vip_status_blue"},  // floor 22, type 220
      {4, "追更小队", "vip_status_yellow"},   // floor 21, type 0
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    auto cell = shownCell(r.row);
    ASSERT_NE(cell, nullptr);
    auto name = in<UIButton>(cell, DravoCommentViewController::kNameTag);
    EXPECT_EQ(titleOf(name), r.name);
    auto badge = in<UIImageView>(cell, DravoCommentViewController::kBadgeTag);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->isHidden(), r.badge.empty());
    if (!r.badge.empty()) {
      EXPECT_EQ(badge->image(), theme.imageNamed(r.badge));
    }
  }
  // Markup in a comment is shown as it stands.
  auto cell = shownCell(2);
  auto text = in<UILabel>(cell, DravoCommentViewController::kTextTag);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "第23楼：<b>加粗</b>不会变粗 &amp; 实体照原样");
  EXPECT_EQ(list->commentListView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).size.height,
            DravoCommentViewController::calculateCellHeight(list->commentArray()[2]));

  ASSERT_TRUE(until([&] { return !received("/avatar/2001000103.jpg").empty(); }));
  idle();
  for (const auto& entry : Json::parse(dravoGet("/test/dravo_requests"))) {
    const std::string path = entry.value("path", "");
    if (path.rfind("/avatar/", 0) != 0) continue;
    EXPECT_EQ(entry.value("target", "").find('?'), std::string::npos) << path;
    for (const auto& header : entry["headers"]) {
      const std::string name = header[0].get<std::string>();
      EXPECT_NE(name, "client-uid") << path;
      EXPECT_NE(name, "client-token") << path;
      EXPECT_EQ(header[1].get<std::string>().find("tok-"), std::string::npos) << path << " " << name;
    }
  }
  auto avatar = in<UIButton>(shownCell(3), DravoCommentViewController::kAvatarTag);
  ASSERT_NE(avatar, nullptr);
  // The picture is decoded on a worker and handed over after the request ends.
  EXPECT_TRUE(until([&] {
    const auto image = avatar->imageForState(UIControlStateNormal);
    return image && image != theme.imageNamed("user_icon_bg");
  }));
}

// A tap on the avatar or the name opens the commenter's page, escaped as one
// path segment, in the in-app browser, after the login gate.
// Rows align as the comic comment list's: the name starts at the left edge
// of the comment text, whatever its length, and a verified badge sits on
// the avatar's corner rather than at the far right.
TEST_F(DravoCommentListTest, NamesStartAtTheLeftAndTheBadgeSitsOnTheAvatar) {
  logIn();
  openList(kPostWith25);
  for (long row : {1L, 3L, 4L}) {  // verified commenters with names of different lengths
    SCOPED_TRACE(row);
    auto cell = shownCell(row);
    ASSERT_NE(cell, nullptr);
    cell->layoutIfNeeded();
    auto name = in<UIButton>(cell, DravoCommentViewController::kNameTag);
    auto text = in<UILabel>(cell, DravoCommentViewController::kTextTag);
    auto avatar = in<UIButton>(cell, DravoCommentViewController::kAvatarTag);
    auto badge = in<UIImageView>(cell, DravoCommentViewController::kBadgeTag);
    ASSERT_TRUE(name && text && avatar && badge);
    name->layoutIfNeeded();
    const CGRect title = name->titleLabel()->convertRectToView(name->titleLabel()->bounds(), cell);
    EXPECT_NEAR(title.origin.x, text->frame().origin.x, 1.0);
    ASSERT_FALSE(badge->isHidden());
    const CGRect b = badge->frame();
    const CGRect a = avatar->frame();
    const double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    EXPECT_TRUE(cx > a.origin.x && cx < a.origin.x + a.size.width && cy > a.origin.y && cy < a.origin.y + a.size.height)
        << "the badge's centre lies on the avatar";
    EXPECT_LE(b.origin.x + b.size.width, name->frame().origin.x);
  }
}

TEST_F(DravoCommentListTest, TheCommenterPageOpensEscapedInTheInAppBrowser) {
  logIn();
  openList(kPostWith2);
  struct Case {
    Json id;
    std::string segment;  // "" nothing opens
    int tag;
  };
  const Case cases[] = {
      {2001000101, "2001000101", DravoCommentViewController::kAvatarTag},
      {"2001000102", "2001000102", DravoCommentViewController::kNameTag},
      {"a/b", "a%2Fb", DravoCommentViewController::kAvatarTag},
      {"x?y=1#z", "x%3Fy%3D1%23z", DravoCommentViewController::kNameTag},
      {"100%", "100%25", DravoCommentViewController::kAvatarTag},
      {"../admin", "..%2Fadmin", DravoCommentViewController::kNameTag},
      {"", "", DravoCommentViewController::kAvatarTag},
      {nullptr, "", DravoCommentViewController::kNameTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.dump());
    auto cell = shownCell(0);
    ASSERT_NE(cell, nullptr);
    Json user{{"name", "名字"}, {"profile_image_url", ""}};
    if (!c.id.is_null()) user["id"] = c.id;
    list->parseCell(cell, Json{{"text", "文字"}, {"user", user}});
    tap(in<UIView>(cell, c.tag));
    auto shown = std::dynamic_pointer_cast<UIBGNavigationController>(listNav->presentedViewController());
    if (c.segment.empty()) {
      EXPECT_EQ(shown, nullptr);
      continue;
    }
    ASSERT_NE(shown, nullptr);
    auto browser = std::dynamic_pointer_cast<WebViewController>(shown->viewControllers().front());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->url(), "http://" + dravoHost() + "/u/" + c.segment);
    EXPECT_EQ(browser->navTitle(), "UserHomePage");
    listNav->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    UIDriver::wait(1);
  }
  EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size(), 0u);
}

TEST_F(DravoCommentListTest, LoggedOutTheCommenterPageWaitsForTheLoginGate) {
  logIn();
  openList(kPostWith2);
  logOut();
  auto cell = shownCell(0);
  tap(in<UIView>(cell, DravoCommentViewController::kNameTag));
  EXPECT_EQ(loginPagesShown, 1);
  EXPECT_EQ(listNav->presentedViewController(), nullptr);
  cancelLogin();
  UIDriver::finishAnimations();
  EXPECT_EQ(listNav->presentedViewController(), nullptr);

  tap(in<UIView>(cell, DravoCommentViewController::kAvatarTag));
  EXPECT_EQ(loginPagesShown, 2);
  finishLogin();
  UIDriver::finishAnimations();
  auto shown = std::dynamic_pointer_cast<UIBGNavigationController>(listNav->presentedViewController());
  ASSERT_NE(shown, nullptr);
  auto browser = std::dynamic_pointer_cast<WebViewController>(shown->viewControllers().front());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->url(), "http://" + dravoHost() + "/u/2001000101");
}

// From the list: "我要评论", typed text, the check box, send; the demo
// receives a comment and a repost with the same text, and the list reloads
// from the first page with the new comment first.
TEST_F(DravoCommentListTest, ACommentFromTheListReachesTheServiceAndReloadsTheList) {
  logIn();
  openList(kPostWith25);
  scrollToNextPage();
  ASSERT_EQ(list->currtCount(), 20);
  auto button = list->commentButton();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(titleOf(button), "我要评论");
  tap(button);
  auto nav = std::dynamic_pointer_cast<UIBGNavigationController>(listNav->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto screen = std::dynamic_pointer_cast<DravoWriteCommentViewController>(nav->viewControllers().front());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->dravoId(), kPostWith25);
  EXPECT_TRUE(screen->textView()->isFirstResponder());
  EXPECT_FALSE(screen->sendButton()->isEnabled());

  ASSERT_TRUE(UIDriver::typeText("新评论 & <i>试试</i>"));
  EXPECT_TRUE(screen->sendButton()->isEnabled());
  tap(screen->selectBtn());
  EXPECT_TRUE(screen->selectBtn()->isSelected());
  tap(screen->sendButton());
  ASSERT_TRUE(until([&] { return !received("/2/statuses/repost.json").empty() && !screen->dravoReq()->isConnected(); }));
  idle();
  waitForList();

  const std::string sent = "新评论 & <i>试试</i>" + NSLocalizedString("From");
  const auto comments = received("/2/comments/create.json");
  const auto reposts = received("/2/statuses/repost.json");
  ASSERT_EQ(comments.size(), 1u);
  ASSERT_EQ(reposts.size(), 1u);
  EXPECT_EQ(comments[0].value("method", ""), "POST");
  EXPECT_EQ(queryNames(comments[0]), (std::vector<std::string>{"id", "comment", "access_token"}));
  EXPECT_EQ(queryValue(comments[0], "comment"), sent);
  EXPECT_EQ(queryNames(reposts[0]), (std::vector<std::string>{"id", "status", "access_token"}));
  EXPECT_EQ(queryValue(reposts[0], "status"), sent);
  EXPECT_EQ(queryValue(reposts[0], "id"), kPostWith25);

  // The list asked page 1 again and shows the new comment first.
  const auto pages = commentRequests();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(queryValue(pages[2], "page"), "1");
  EXPECT_EQ(list->currtCount(), 10);
  ASSERT_EQ(list->commentArray().size(), 10u);
  EXPECT_EQ(list->commentArray()[0].value("text", ""), sent);
  EXPECT_EQ(list->totalCount(), 26);
  auto text = in<UILabel>(shownCell(0), DravoCommentViewController::kTextTag);
  EXPECT_EQ(text ? text->text() : "", sent);

  // The writing screen closes 0.3 s after the answer.
  UIDriver::wait(DravoWritingViewController::kCloseDelaySeconds + 0.05);
  UIDriver::finishAnimations();
  EXPECT_EQ(listNav->presentedViewController(), nullptr);
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("DravoCommentSucess"));
}

TEST_F(DravoCommentListTest, TheBackButtonClosesTheListAndItsRequestLetsGo) {
  logIn();
  list = DravoCommentViewController::initWithDravoId(kPostWith25);
  listNav = UIBGNavigationController::initWithRootViewController(list);
  host->presentModalViewController(listNav, false);
  UIDriver::finishAnimations();
  auto request = list->dravoReq();
  ASSERT_NE(request, nullptr);
  tap(list->backButton());
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // A delegate that outlives the list shows whether the list lets go of its
  // request on the way out (the list's own would merely expire).
  auto standIn = std::make_shared<KoluDravoRequestDelegate>();
  request->setDelegate(standIn);
  std::weak_ptr<DravoCommentViewController> gone = list;
  list.reset();
  listNav.reset();
  idle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(request->delegate(), nullptr);
}

}  // namespace
