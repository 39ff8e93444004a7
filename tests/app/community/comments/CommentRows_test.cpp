// The comment list's row rules as tables: heights from the measured texts,
// the badge rule and the menu's items; and the rows of the sample comic as
// shown (plain text, badges, reply views in their panel).

#include "CommentTestSupport.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/WebViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UILabel.h"

namespace {

// Three table tests call the static row rules of CommentViewController with bare JSON; the fixture
// tests then open the list and read texts, badges and frames out of its cells by view tag.
// Expected heights are measured at run time instead of being written down as numbers, so this
// helper has to use the same font, width and line breaking as the rows. The list must be opened
// before cells or comments are read, and a service mode must be set before that, because opening
// fetches the first page.
double measured(const std::string& text, double width) {
  // The height limit is far beyond these texts, so only the width constrains them and the result
  // is the full wrapped height.
  return NSStringDrawing::sizeWithFont(text, UIFont::systemFontOfSize(14), CGSizeMake(width, 99999),
                                       NSLineBreakByWordWrapping)
      .height;
}

const std::string kLong =
    "从第一话追到现在，画风越来越细腻，分镜也越来越有电影感。希望作者保重身体，慢慢画，我们都会等的。";

TEST(CommentRowRules, HeightsFollowTheMeasuredTexts) {
  // A comment's text is laid out 240 points wide and a reply's 194, so the same text has to be
  // measured once for each place.
  const double one = measured("好看", 240);
  const double longText = measured(kLong, 240);
  ASSERT_GT(longText, one);  // the long text wraps
  const double replyShort = measured("同感", 194);
  const double replyLong = measured(kLong, 194);
  struct Case {
    const char* name;
    Json comment;
    double height;
  };
  // Without replies a row is its text plus 45, and an empty reply list counts as none. With
  // replies it is the text plus 44, then each reply's text plus 38, then 11: two replies add 44 +
  // 38 + 38 + 11 = 131 points to the three text heights.
  const Case cases[] = {
      {"one line, no replies", Json{{"content", "好看"}}, one + 45},
      {"wrapped, no replies", Json{{"content", kLong}}, longText + 45},
      {"an empty reply list", Json{{"content", "好看"}, {"reply_list", Json::array()}}, one + 45},
      {"no text shows and measures [图片]", Json::object(), measured("[图片]", 240) + 45},
      {"HTML is measured as its plain text", Json{{"content", "<b>好看</b>"}}, one + 45},
      {"two replies",
       Json{{"content", "好看"}, {"reply_list", Json::array({Json{{"content", "同感"}}, Json{{"content", kLong}}})}},
       one + 44 + (replyShort + 38) + (replyLong + 38) + 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(CommentViewController::rowHeight(c.comment), c.height);
  }
  EXPECT_DOUBLE_EQ(CommentViewController::replyHeight(Json{{"content", kLong}}), replyLong + 38);
}

TEST(CommentRowRules, TheBadgeFollowsVerifiedThenVip) {
  struct Case {
    Json item;
    const char* badge;
  };
  // When the verified key is present it settles the badge, even as false or null, and is_vip is
  // read only without it. A true value gives blue for type 220, and yellow for type 0 or no type.
  // Without the key, is_vip 1 earns the VIP badge and 2 earns none.
  const Case cases[] = {
      {Json{{"verified", true}, {"verified_type", 220}}, "vip_status_blue"},
      {Json{{"verified", true}, {"verified_type", 0}}, "vip_status_yellow"},
      {Json{{"verified", true}}, "vip_status_yellow"},
      {Json{{"verified", false}, {"is_vip", 1}}, ""},  // the key alone decides: no VIP badge
      {Json{{"verified", nullptr}, {"is_vip", 1}}, ""},
      {Json{{"is_vip", 1}}, "piktor_vip"},
      {Json{{"is_vip", 2}}, ""},
      {Json::object(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.dump());
    EXPECT_EQ(CommentViewController::badgeImageName(c.item), c.badge);
  }
}

TEST(CommentRowRules, MenuItemsFollowOwnerDeletedAndDeleting) {
  using Titles = std::vector<std::string>;
  // The ids are JSON numbers while the id being deleted is passed as a string, so 7 has to match
  // "7".
  const Json own{{"comment_id", 7}, {"kolu_user_id", "u1"}};
  const Json other{{"comment_id", 8}, {"kolu_user_id", "u2"}};
  const Json ownClosed{{"comment_id", 9}, {"kolu_user_id", "u1"}, {"is_delete", 1}};
  struct Case {
    const char* name;
    Json item;
    bool reply;
    // An empty string stands for a logged-out reader and must match no owner.
    std::string user;
    std::optional<std::string> deleting;
    Titles titles;
  };
  // Copy is in every menu. Reply needs a comment that is neither marked is_delete nor being
  // deleted right now. Delete needs the reader's own item, and is_delete takes it away from a
  // comment but not from a reply. A delete running on another comment changes nothing.
  const Case cases[] = {
      {"own comment", own, false, "u1", std::nullopt, {"回复", "复制", "删除"}},
      {"someone else's", other, false, "u1", std::nullopt, {"回复", "复制"}},
      {"logged out", own, false, "", std::nullopt, {"回复", "复制"}},
      {"is_delete, own", ownClosed, false, "u1", std::nullopt, {"复制"}},
      {"being deleted", own, false, "u1", std::string("7"), {"复制", "删除"}},
      {"another being deleted", own, false, "u1", std::string("8"), {"回复", "复制", "删除"}},
      {"own reply", own, true, "u1", std::nullopt, {"复制", "删除"}},
      {"a reply's is_delete is not read", ownClosed, true, "u1", std::nullopt, {"复制", "删除"}},
      {"someone else's reply", other, true, "u1", std::nullopt, {"复制"}},
      {"reply, logged out", own, true, "", std::nullopt, {"复制"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Titles titles;
    for (const auto& item : CommentViewController::menuItemsFor(c.item, c.reply, c.user, c.deleting))
      titles.push_back(item.title());
    // Whole vectors are compared, so the order of the items counts as well as their presence.
    EXPECT_EQ(titles, c.titles);
  }
}

// The rule tables above need no fixture. Googletest does not let TEST and TEST_F share a suite
// name, so the tests on a live list have a suite of their own.
class CommentRowsTest : public CommentTest {};

// Floor 25 (row 0) has HTML in its text and two replies, floor 23 (row 2)
// no text; names carry entities; both verified types and VIP users show.
TEST_F(CommentRowsTest, SampleRowsShowPlainTextBadgesAndReplies) {
  openList(kComicWith25);
  auto& theme = ThemeManager::sharedInstance();
  auto cell = shownCell(0);
  ASSERT_NE(cell, nullptr);
  auto text = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(CommentViewController::kContentTag));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), NSStringHTML::stringByConvertingHTMLToPlainText("<p>这一话<b>太燃了</b>！</p>"));
  EXPECT_EQ(text->text().find('<'), std::string::npos);
  // The measured text height is the base for everything below it: the label is 2 points taller,
  // and the reply container and its panel are placed at fixed distances from it.
  const double T = measured(text->text(), 240);
  EXPECT_DOUBLE_EQ(text->frame().size.height, T + 2);
  auto time = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(CommentViewController::kTimeTag));
  EXPECT_NE(time->text().find(" 第25楼"), std::string::npos);

  auto container = cell->viewWithTag(CommentViewController::kReplyContainerTag);
  auto panel = cell->viewWithTag(CommentViewController::kReplyPanelTag);
  ASSERT_TRUE(container && panel);
  // Both reply views must exist before they are indexed below.
  ASSERT_EQ(container->subviews().size(), 2u);
  const double R = CommentViewController::replyHeight(list->comments()[0]["reply_list"][0]) +
                   CommentViewController::replyHeight(list->comments()[0]["reply_list"][1]);
  EXPECT_EQ(container->frame(), CGRectMake(60, T + 44, 245, R));
  // The panel surrounds the container: 9 points above it and 3 on the left, right and bottom. With
  // the row height of T + 44 + R + 11, that leaves 8 points under the panel.
  EXPECT_EQ(panel->frame(), CGRectMake(57, T + 35, 251, R + 12));
  EXPECT_FALSE(container->isHidden());
  auto second = container->subviews()[1];
  EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(second->viewWithTag(CommentViewController::kContentTag))->text(),
            NSStringHTML::stringByConvertingHTMLToPlainText("<i>下一话</i>什么时候出？"));
  auto secondName = std::dynamic_pointer_cast<UIButton>(second->viewWithTag(CommentViewController::kNicknameTag));
  EXPECT_EQ(secondName->titleForState(UIControlStateNormal).value_or(""), "Tom & Jerry");
  // A reply's badge has its own tag, separate from the kBadgeTag used for the comment's badge
  // further down.
  auto secondBadge = std::dynamic_pointer_cast<UIImageView>(second->viewWithTag(CommentViewController::kReplyBadgeTag));
  EXPECT_FALSE(secondBadge->isHidden());
  EXPECT_EQ(secondBadge->image(), theme.imageNamed("vip_status_blue"));

  struct Row {
    long row;
    std::string text;
    std::string name;
    std::string badge;
  };
  // Floors count down from the newest comment, so row n holds floor 25 - n: row 4 is floor 21.
  const Row rows[] = {
      {1, "我自己的书评 & 感想", "KoluReader", ""},
      {2, "[图片]", "\"夜猫子\"", ""},            // verified false with is_vip: hidden
      {3, "从第一话追到现在，画风越来越细腻，分镜也越来越有电影感。希望作者保重身体，慢慢画，我们都会等的。",
       "<画师>小林", "piktor_vip"},
      {4, "第21楼：坐等更新", "Tom & Jerry", "vip_status_blue"},
      {5, "这条书评已被删除", "追更小队", "vip_status_yellow"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    auto c = shownCell(r.row);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(c->viewWithTag(CommentViewController::kContentTag))->text(), r.text);
    EXPECT_EQ(std::dynamic_pointer_cast<UIButton>(c->viewWithTag(CommentViewController::kNicknameTag))
                  ->titleForState(UIControlStateNormal)
                  .value_or(""),
              r.name);
    auto badge = std::dynamic_pointer_cast<UIImageView>(c->viewWithTag(CommentViewController::kBadgeTag));
    EXPECT_EQ(badge->isHidden(), r.badge.empty());
    if (!r.badge.empty()) {
      EXPECT_EQ(badge->image(), theme.imageNamed(r.badge));
    }
    // Rows 1, 2, 4 and 5 must hide their reply container; row 3 is not checked for it.
    if (r.row != 3) {
      EXPECT_TRUE(c->viewWithTag(CommentViewController::kReplyContainerTag)->isHidden());
    }
  }
}

// A comment with 5,000 replies still holds them all in its row, but only
// the replies near what shows have views, on opening and after scrolling;
// scrolling down brings the last replies in, each at its place.
TEST_F(CommentRowsTest, AThousandsOfRepliesCommentBuildsViewsOnlyNearWhatShows) {
  setSwitch("comment_list_mode", "many_replies");
  // The list is presented without openList so that the wait for the first page can have its own,
  // longer limit.
  presentList(kComicWith25);
  // Measuring 5,000 texts takes a while on a loaded machine.
  ASSERT_TRUE(clock.runUntil([&] { return !list->isRequesting(); }, 60));
  settle();
  ASSERT_FALSE(list->comments().empty());
  const Json& replies = list->comments()[0]["reply_list"];
  ASSERT_EQ(replies.size(), 5000u);
  // Running sums of the reply heights: tops[i] is where reply i starts inside the container, and
  // the last entry, tops[5000], is the height of all the replies together.
  std::vector<double> tops{0};
  for (const auto& reply : replies) tops.push_back(tops.back() + CommentViewController::replyHeight(reply));
  constexpr std::size_t kMostViews = 60;  // three screens of the shortest replies

  auto table = list->commentListView();
  // Looks the cell up again on each call, because scrolling changes which reply views exist. A row
  // without a cell counts as having none.
  auto replyViews = [&] {
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    auto container = cell ? cell->viewWithTag(CommentViewController::kReplyContainerTag) : nullptr;
    return container ? container->subviews() : std::vector<std::shared_ptr<UIView>>{};
  };
  auto textOf = [](const std::shared_ptr<UIView>& view) {
    auto label = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(CommentViewController::kContentTag));
    return label ? label->text() : std::string();
  };
  // A reply counts as shown only when one view has both its exact top and its text, so a view at
  // the right place with another reply's text does not pass. Every third reply has the longer
  // text: index 2 is the third reply and gets it, while index 4999 gives 1 modulo 3 and has the
  // short one.
  auto shows = [&](std::size_t index) {
    for (const auto& view : replyViews()) {
      if (view->frame().origin.y == tops[index] && textOf(view) == "第" + std::to_string(index + 1) + "条回复" +
                                                                   (index % 3 == 2 ? "：同感，这一话的分镜和节奏都很好，期待下一话" : ""))
        return true;
    }
    return false;
  };

  auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  ASSERT_NE(cell, nullptr);
  // The container keeps the height of all 5,000 replies although few have views; otherwise the row
  // could not be scrolled to its end.
  EXPECT_EQ(cell->viewWithTag(CommentViewController::kReplyContainerTag)->frame().size.height, tops.back());
  EXPECT_LE(replyViews().size(), kMostViews);
  EXPECT_TRUE(shows(0));
  EXPECT_TRUE(shows(1));

  // Near the end of the row, then on with the finger to its last reply.
  const CGRect row = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  const double height = table->bounds().size.height;
  // Puts the bottom of the visible area 200 points above the end of the row. The drag of 240 that
  // follows is enough to cover the rest.
  table->setContentOffset(CGPointMake(0, row.origin.y + row.size.height - height - 200));
  table->layoutIfNeeded();
  scrollUp(240);
  UIDriver::finishAnimations();
  EXPECT_LE(replyViews().size(), kMostViews);
  // Indexes start at zero, so this is reply number 5000.
  EXPECT_TRUE(shows(4999));
  EXPECT_TRUE(shows(4990));
  EXPECT_FALSE(shows(0)) << "far above: dropped";

  // Back to the top: the first replies show again.
  table->setContentOffset(CGPointMake(0, 0));
  table->layoutIfNeeded();
  EXPECT_LE(replyViews().size(), kMostViews);
  // The first reply's view was dropped further down, so it has to be built again at its old place.
  EXPECT_TRUE(shows(0));
}

// Creation times far past any calendar (numbers up to 1e308 and a long digit
// string) show as dates at the calendar's ends, and the list goes on paging.
TEST_F(CommentRowsTest, CreationTimesPastAnyCalendarShowAsDatesAndTheListGoesOn) {
  setSwitch("comment_list_mode", "far_times");
  openList(kComicWith25);
  ASSERT_EQ(list->comments().size(), 10u);
  // A missing label gives a text that no expectation matches, so the comparison fails instead of a
  // null pointer being followed.
  auto timeOf = [](const std::shared_ptr<UIView>& view) {
    auto label = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(CommentViewController::kTimeTag));
    return label ? label->text() : std::string("(none)");
  };
  // In turn: 6e15, the largest 64-bit integer, 1e308, a 32-digit string, -1e308.
  auto first = shownCell(0);
  ASSERT_NE(first, nullptr);
  // A comment's time is followed by its floor; a reply's time, checked below, stands alone.
  EXPECT_EQ(timeOf(first), "12-31 23:59 第25楼");
  auto replies = first->viewWithTag(CommentViewController::kReplyContainerTag);
  ASSERT_TRUE(replies && replies->subviews().size() == 2u);
  EXPECT_EQ(timeOf(replies->subviews()[0]), "12-31 23:59");
  EXPECT_EQ(timeOf(replies->subviews()[1]), "12-31 23:59");
  // Row 2 is clamped to the first minute and the others to the last. In C++, converting a double
  // such as 1e308 to an integer type that cannot hold it is undefined, so a time must be limited
  // before any such conversion.
  const struct {
    long row;
    const char* time;
  } rows[] = {{1, "12-31 23:59 第24楼"},
              {2, "01-01 00:00 第23楼"},  // before the calendar: its first minute
              {3, "12-31 23:59 第22楼"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    auto cell = shownCell(r.row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(timeOf(cell), r.time);
  }
  scrollToNextPage();
  // One request from opening and one from this scroll: rows with extreme times must not stop the
  // next ten comments from being added.
  EXPECT_EQ(pageRequests().size(), 2u);
  EXPECT_EQ(list->comments().size(), 20u);
}

// The commenter's page opens only after a login, only in the in-app
// browser, with the id escaped as one segment.
TEST_F(CommentRowsTest, AnAvatarTapAsksForALoginThenOpensTheUserPageInTheBrowser) {
  // Unescaped, the slash would start another path segment and the question mark would begin a
  // query, so the address would name a different page.
  EXPECT_EQ(CommentViewController::userPageURL("a/b?c"),
            "http://" + NSBundle::mainBundle().buildSetting("KLDravoWebHost") + "/u/a%2Fb%3Fc");
  openList(kComicWith25);
  auto cell = shownCell(0);
  UIDriver::tap(cell->viewWithTag(CommentViewController::kAvatarTag));
  UIDriver::finishAnimations();
  EXPECT_EQ(loginPagesShown, 1);
  // While the login is pending, the user page must not be on screen yet.
  EXPECT_EQ(listNav->presentedViewController(), nullptr);
  EXPECT_FALSE(UIMenuController::sharedMenuController().isMenuVisible());  // the avatar is not the row
  // Finishing the login has to carry out the waiting tap by itself; the avatar is not tapped a
  // second time.
  finishLogin();
  UIDriver::finishAnimations();
  // The browser arrives inside a navigation controller, so its type is checked on the top view
  // controller.
  auto presented = std::dynamic_pointer_cast<UINavigationController>(listNav->presentedViewController());
  ASSERT_NE(presented, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<WebViewController>(presented->topViewController()), nullptr);
}

TEST_F(CommentRowsTest, TheShareButtonHandsTheComicToTheShareSheet) {
  openList(kComicWith25);
  // The image address and the description are set on the list before the tap, and the sheet must
  // repeat both unchanged.
  list->setShareImgUrl("http://example.invalid/c.jpg");
  list->setDescription("简介");
  UIDriver::tap(list->shareBtn());
  UIDriver::finishAnimations();
  auto sheet = list->sharePlatformList();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isShown());
  EXPECT_EQ(sheet->sourcePage(), 5);
  EXPECT_EQ(sheet->comicId(), kComicWith25);
  EXPECT_EQ(sheet->authorId(), "91001");
  EXPECT_EQ(sheet->chapterId(), kChapter);
  EXPECT_EQ(sheet->comicName(), "星河&旅人");
  EXPECT_EQ(sheet->description(), "简介");
  EXPECT_EQ(sheet->shareImgUrl(), "http://example.invalid/c.jpg");
  // The sheet must refer back to the list that opened it.
  EXPECT_EQ(sheet->prevVC(), list);
  sheet->hide();
  UIDriver::finishAnimations();
  const auto events = analyticsEvents();
  // Stops the test here if nothing was recorded, since front() on an empty vector is undefined.
  // The share event must also be the first one recorded.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (std::pair<std::string, std::string>{"Com_Shared", "点击分享"}));
}

}  // namespace
