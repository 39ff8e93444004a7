// The boutique rows: the height rule (a table of items) with the heights
// kept in the records, filling cells as plain text, clearing a reused row
// for an item that cannot be shown, and the taps through the touch path:
// the picture viewers, the post's comments behind the login gate and the
// share sheet in repost mode.

#include "../../ScreenshotSupport.h"
#include "BoutiqueTestSupport.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "community/microblog/DravoPlayerViewController.h"
#include "community/microblog/GIFPlayViewController.h"
#include "foundation/TextEncoding.h"
#include "common/WebViewController.h"
#include "ui/UIApplication.h"
#include "ui/UILabel.h"

namespace {

using Controller = DravoBoutiqueViewController;

class BoutiqueRowsTest : public BoutiqueTest {
 protected:
  template <class T>
  static std::shared_ptr<T> tagged(const std::shared_ptr<UIView>& view, int tag) {
    return view ? std::dynamic_pointer_cast<T>(view->viewWithTag(tag)) : nullptr;
  }
  void setSwitchOnPictures(const std::string& name, const std::string& query) {
    ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/pictures/set?name=" + name + "&" + query).ok());
  }
  // Waits until the picture of `tag` in `parent` has loaded.
  bool pictureLoaded(const std::shared_ptr<UIView>& parent, int tag) {
    auto picture = tagged<DravoContentImageView>(parent, tag);
    return picture && until([&] { return picture->image() != nullptr; });
  }
};

double text(const std::string& content, const std::string& user = "", double width = Controller::kTextWidth) {
  return Controller::textHeight(content, user, width);
}

TEST(BoutiqueRowSizes, PictureSizeAndHeightRules) {
  struct Case {
    double w, h, allow;
    CGSize size;
    double height;
  };
  for (const auto& c : {
           Case{640, 480, 286, {286, 214.5}, 214.5},  // wider: scaled down
           Case{200, 150, 286, {286, 214.5}, 150},    // narrower: its own height
           Case{0, 150, 286, {286, 286}, 286},        // no width: square
           Case{100, 20, 286, {286, 57.2}, 50},       // never under 50
           Case{640, 480, 0, {640, 480}, 480},        // no allowed width
       }) {
    const CGSize size = Controller::calculateImageSize(c.w, c.h, c.allow);
    EXPECT_DOUBLE_EQ(size.width, c.size.width) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(size.height, c.size.height) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(Controller::calculateImageHeight(c.w, c.h, c.allow), c.height) << c.w << "x" << c.h;
  }
}

TEST_F(BoutiqueRowsTest, RowHeightsByItemAreStoredAndNeverMeasuredAgain) {
  const Json user = {{"name", "Tom &amp; Jerry"}, {"id", 1}};
  const std::string body = "一条有文字的精选，长到足够折成两行吗？也许还不够，再多写一些字让它折行。";
  auto post = [&](Json fields) {
    Json content = {{"user", user}};
    for (auto& [key, value] : fields.items()) content[key] = value;
    return content;
  };
  struct Case {
    const char* name;
    Json item;
    double height;
    double picture;  // stored "calculate_height" of the post, -1 none
    double repostPicture;
  };
  const Json repostWithPicture = {{"user", {{"name", "A&amp;B"}}}, {"text", "原帖"}, {"bmiddle_pic", "http://p/r.jpg"},
                                  {"bmiddle_pic_width", 640}, {"bmiddle_pic_height", 480}};
  const Json repostPlain = {{"user", {{"name", "原作者"}}}, {"text", "原帖"}};
  const std::vector<Case> cases = {
      {"nothing", {{"content", post({})}}, 104, -1, -1},
      {"text", {{"content", post({{"text", body}})}}, 104 + text(body) + 1, -1, -1},
      {"narrow", {{"content", post({{"bmiddle_pic", "http://p/a.jpg"}})}, {"bmiddle_pic_width", 200}, {"bmiddle_pic_height", 150}},
       104 + 160, 150, -1},
      {"wide", {{"content", post({{"bmiddle_pic", "http://p/a.jpg"}})}, {"bmiddle_pic_width", 640}, {"bmiddle_pic_height", 480}},
       104 + 224.5, 214.5, -1},
      {"thumbnail only", {{"content", post({{"bmiddle_pic", "http://p/a.jpg"}})}, {"thumbnail_pic_width", 150},
                          {"thumbnail_pic_height", 200}, {"bmiddle_pic_width", 640}},
       104 + 286.0 * 200 / 150 + 10, 286.0 * 200 / 150, -1},
      {"no sizes", {{"content", post({{"bmiddle_pic", "http://p/a.jpg"}})}}, 104 + 296, 286, -1},
      {"minimum", {{"content", post({{"bmiddle_pic", "http://p/a.jpg"}})}, {"bmiddle_pic_width", 286}, {"bmiddle_pic_height", 10}},
       104 + 60, 50, -1},
      {"repost with picture", {{"content", post({{"text", body}, {"retweeted_status", repostWithPicture}})}},
       104 + text(body) + 1 + 23 + text("原帖", "A&B", 266) + 1 + 201 + 10, -1, 201},
      {"repost without picture", {{"content", post({{"retweeted_status", repostPlain}})}},
       104 + 23 + text("原帖", "原作者", 266) + 1, -1, -1},
      {"repost without user", {{"content", post({{"retweeted_status", {{"text", "已删除"}}}})}}, 104, -1, -1},
      {"no content", {{"id", "1"}}, 104, -1, -1},
      {"no user", {{"content", {{"text", body}, {"bmiddle_pic", "http://p/a.jpg"}}}}, 104, -1, -1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Controller::calculateCellHeight(c.item), c.height, 1e-9);
    const Json& content = c.item.contains("content") ? c.item["content"] : Json::object();
    if (c.picture >= 0) {
      EXPECT_DOUBLE_EQ(content.value("calculate_height", -1.0), c.picture);
    }
    if (c.repostPicture >= 0) {
      EXPECT_DOUBLE_EQ(content["retweeted_status"].value("calculate_height", -1.0), c.repostPicture);
    }
  }

  // Through the screen: each item measured once, its height kept in it.
  openFeed();
  auto table = feed->tableView();
  for (const auto& item : feed->feedItems()) EXPECT_GT(item->value("custom_cell_height", 0.0), 0);
  const int measured = Controller::measureCount();
  table->reloadData();
  for (long row = 0; row < 10; ++row) shownRow(row);
  EXPECT_EQ(Controller::measureCount(), measured);
  // A positive stored height is taken as it is.
  (*feed->feedItems()[3])["custom_cell_height"] = 321.0;
  table->reloadData();
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)).size.height, 321);
  EXPECT_EQ(Controller::measureCount(), measured);
}

TEST_F(BoutiqueRowsTest, CellsShowNamesSourcesAndTextsAsPlainTextAndClearForItemsThatCannotShow) {
  setApiSwitch("boutique_mode", "odd");
  openFeed();
  // Row 2 is whole: author with HTML in the name, a source with markup.
  auto cell = shownRow(2);
  ASSERT_NE(cell, nullptr);
  auto name = tagged<UIButton>(cell, Controller::kNameTag);
  EXPECT_EQ(titleOf(name), "<b>画师</b>小林");
  EXPECT_EQ(tagged<UILabel>(cell, Controller::kSourceTag)->text(), "来自:KoluLumeta & 漫画");
  // The post without comments: its thread is empty.
  EXPECT_EQ(titleOf(tagged<UIButton>(cell, Controller::kCommentTag)), "  评论  0");
  EXPECT_EQ(titleOf(tagged<UIButton>(cell, Controller::kShareTag)), "  分享");
  EXPECT_FALSE(tagged<DravoContentImageView>(cell, Controller::kPictureTag)->isHidden());
  // Row 1 of the service's list: a text-only post by a verified author of type 0.
  auto textRow = shownRow(3);
  auto label = tagged<CoreTextLabel>(textRow, Controller::kTextTag);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->isHidden());

  // The same cell refilled for items without "content" or without a user
  // shows nothing of the earlier post.
  for (std::size_t odd : {0u, 1u}) {
    SCOPED_TRACE(odd);
    feed->parseItemToCell(cell, 2);
    feed->parseItemToCell(cell, odd);
    EXPECT_EQ(titleOf(tagged<UIButton>(cell, Controller::kNameTag)), "");
    EXPECT_EQ(tagged<UILabel>(cell, Controller::kSourceTag)->text(), "");
    EXPECT_TRUE(tagged<UIView>(cell, Controller::kVerifiedTag)->isHidden());
    EXPECT_TRUE(tagged<CoreTextLabel>(cell, Controller::kTextTag)->isHidden());
    EXPECT_TRUE(tagged<DravoContentImageView>(cell, Controller::kPictureTag)->isHidden());
    EXPECT_EQ(tagged<UIView>(cell, Controller::kRepostPanelTag), nullptr);
    EXPECT_TRUE(tagged<UIButton>(cell, Controller::kCommentTag)->isHidden());
    EXPECT_TRUE(tagged<UIButton>(cell, Controller::kShareTag)->isHidden());
  }
  EXPECT_EQ(tagged<UIButton>(shownRow(1), Controller::kNameTag)->titleForState(UIControlStateNormal).value_or(""), "");
}

TEST_F(BoutiqueRowsTest, BadgesByVerifiedType) {
  openFeed();
  // Authors cycle: row 0 verified type 220, row 1 type 0, row 2 not verified.
  struct Case {
    long row;
    const char* image;
  };
  for (const auto& c : {Case{0, "vip_status_blue"}, Case{1, "vip_status_yellow"}, Case{2, nullptr}}) {
    auto badge = tagged<UIImageView>(shownRow(c.row), Controller::kVerifiedTag);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->isHidden(), c.image == nullptr) << c.row;
    if (c.image) {
      EXPECT_EQ(badge->image(), ThemeManager::sharedInstance().imageNamed(c.image)) << c.row;
    }
  }
}

TEST_F(BoutiqueRowsTest, PictureTapsOpenTheStillOrTheGifViewerOnlyOnceLoaded) {
  setSwitchOnPictures("narrow.jpg", "status=500");
  openFeed();
  // Row 0: a still picture; once loaded its tap opens the still viewer.
  auto still = shownRow(0);
  ASSERT_TRUE(pictureLoaded(still, Controller::kPictureTag));
  tap(tagged<UIView>(still, Controller::kPictureTag));
  auto player = presentedRoot<DravoPlayerViewController>();
  ASSERT_NE(player, nullptr);
  feedNav->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  // Row 5: a ".gif" picture opens the GIF viewer with the picture as preview.
  auto gifRow = shownRow(5);
  ASSERT_TRUE(pictureLoaded(gifRow, Controller::kPictureTag));
  auto gifPicture = tagged<DravoContentImageView>(gifRow, Controller::kPictureTag);
  const auto preview = gifPicture->image();
  tap(gifPicture);
  auto gif = presentedRoot<GIFPlayViewController>();
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->imageURL(), service_->url(DemoRole::DravoOpenApi, "/pic/bmiddle/anim.gif"));
  EXPECT_EQ(gif->preImage(), preview);
  feedNav->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  idle();

  // Row 2: its picture never loads (the service answers 500): no viewer.
  auto failing = shownRow(2);
  auto broken = tagged<DravoContentImageView>(failing, Controller::kPictureTag);
  ASSERT_NE(broken, nullptr);
  ASSERT_FALSE(broken->isHidden());
  EXPECT_EQ(broken->image(), nullptr);
  tap(broken);
  EXPECT_EQ(presentedOverFeed(), nullptr);
}

TEST_F(BoutiqueRowsTest, CommentsAskForALoginThenOpenThePostsComments) {
  openFeed();
  auto cell = shownRow(0);
  tap(tagged<UIButton>(cell, Controller::kCommentTag));
  EXPECT_EQ(loginPagesShown, 1);
  EXPECT_EQ(presentedOverFeed(), nullptr);
  // A cancelled login opens nothing.
  cancelLogin();
  UIDriver::finishAnimations();
  EXPECT_EQ(presentedOverFeed(), nullptr);
  tap(tagged<UIButton>(cell, Controller::kCommentTag));
  EXPECT_EQ(loginPagesShown, 2);
  finishLogin();
  UIDriver::finishAnimations();
  auto comments = presentedRoot<DravoCommentViewController>();
  ASSERT_NE(comments, nullptr);
  EXPECT_EQ(comments->dravoId(), kPostWith25);
  ASSERT_TRUE(until([&] { return !received("/2/comments/show.json").empty(); }));
  EXPECT_EQ(queryValue(received("/2/comments/show.json")[0], "id"), kPostWith25);
}

TEST_F(BoutiqueRowsTest, ShareOnARepostOfARepostOpensTheSheetInRepostMode) {
  openFeed();
  ASSERT_TRUE(scrollToNextPage());
  const Json& item = *feed->feedItems()[10];
  const Json& post = item["content"];
  ASSERT_TRUE(post.contains("retweeted_status"));
  tap(tagged<UIButton>(shownRow(10, UITableViewScrollPositionBottom), Controller::kShareTag));
  auto sheet = feed->sharePlatformList();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isShown());
  EXPECT_EQ(sheet->sourcePage(), 3);
  EXPECT_TRUE(sheet->isToDistribute());
  const std::string full = "//@漫画君" + post["text"].get<std::string>();
  ASSERT_GT(TextEncoding::utf16Length(full), 110u);
  EXPECT_EQ(sheet->distributeContent(), TextEncoding::truncateUtf16(full, 110));
  // The emoji at the 110th unit is left out whole, never split.
  EXPECT_EQ(TextEncoding::utf16Length(sheet->distributeContent()), 109u);
  EXPECT_EQ(sheet->distributeContent().rfind("//@漫画君//@追更小队:", 0), 0u);
  EXPECT_EQ(sheet->authorId(), "漫画君");
  EXPECT_EQ(sheet->comicName(), item["share_content"].get<std::string>());
  EXPECT_EQ(sheet->dravoId(), post["idstr"].get<std::string>());
  EXPECT_EQ(sheet->description(), post["text"].get<std::string>());
  EXPECT_EQ(sheet->showCount(), 1);
  sheet->hide();
  UIDriver::finishAnimations();

  // A plain post: the screen name as author, no repost text, the default
  // title where "share_content" is missing (row 12).
  tap(tagged<UIButton>(shownRow(12, UITableViewScrollPositionBottom), Controller::kShareTag));
  EXPECT_EQ(feed->sharePlatformList(), sheet) << "one sheet, kept";
  EXPECT_EQ(sheet->distributeContent(), "");
  EXPECT_EQ(sheet->comicName(), Controller::kDefaultShareTitle);
  EXPECT_EQ(sheet->authorId(), "<b>画师</b>小林") << "as plain text";
}

}  // namespace

namespace {

TEST_F(BoutiqueRowsTest, TheAuthorsPageOpensOnlyInTheInAppBrowserWithItsIdAsOneSegment) {
  logIn();
  openFeed();
  auto cell = shownRow(0);
  tap(tagged<UIButton>(cell, Controller::kAvatarTag));
  auto browser = presentedRoot<WebViewController>();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->url(), "http://" + dravoHost() + "/u/2001000201");
  EXPECT_EQ(browser->navTitle(), "UserHomePage");
  EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty()) << "nothing leaves the program";
  feedNav->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  // The name button does the same; an id needing escapes stays one segment.
  (*feed->feedItems()[0])["content"]["user"]["id"] = "7/../x";
  tap(tagged<UIButton>(shownRow(0), Controller::kNameTag));
  browser = presentedRoot<WebViewController>();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->url(), "http://" + dravoHost() + "/u/7%2F..%2Fx");
}

// A post's comment count in the feed is its thread's: comments added to it
// show once the feed is refreshed with the button.
TEST_F(BoutiqueRowsTest, ThePostsCommentCountFollowsItsThread) {
  logIn();
  const std::string token = *AppContext::sharedContext()->koludravo()->accessToken();
  auto threadSize = [&] {
    const Json shown = Json::parse(dravoGet("/2/comments/show.json?access_token=" + token + "&id=" + kPostWith25),
                                   nullptr, false);
    return shown.is_object() ? shown.value("total_number", -1) : -1;
  };
  openFeed();
  ASSERT_EQ(feed->feedItems()[0]->value("content", Json::object()).value("idstr", ""), kPostWith25);
  const int before = threadSize();
  ASSERT_GE(before, 25);
  EXPECT_EQ(titleOf(tagged<UIButton>(shownRow(0), Controller::kCommentTag)), "  评论  " + std::to_string(before));

  for (int i = 1; i <= 4; ++i) {
    auto added = service_->post(DemoRole::DravoOpenApi,
                                "/2/comments/create.json?access_token=" + token + "&id=" + kPostWith25 +
                                    "&comment=%E7%AC%AC" + std::to_string(i),
                                "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(added.ok() && added->status == 200);
  }
  ASSERT_EQ(threadSize(), before + 4);
  UIDriver::tap(feed->refreshBtn());
  waitForFeed();
  EXPECT_EQ(titleOf(tagged<UIButton>(shownRow(0), Controller::kCommentTag)), "  评论  " + std::to_string(before + 4));
  shootDayAndNight(screenshotFolder(home()), "boutique-comment-count");
}

}  // namespace
