// The launch and the dispatch of pushes and invoke URLs, against the demo
// service: which channel shows, which screen opens on which presenter, and
// what the notice-extra request sent.

#include <gtest/gtest.h>

#include <algorithm>

#include "ShellTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreViewController.h"
#include "common/WebViewController.h"
#include "community/microblog/DravoBoutiqueViewController.h"
#include "reader/CartoonViewController.h"
#include "ui/UIImageView.h"
#include "widgets/ProgressHUD.h"

namespace {

class LaunchTest : public ShellTest {
 protected:
  // The navigation controller the root navigation controller's screen presents now.
  UIBGNavigationController::Ptr presentedNav() const {
    auto nav = delegate->navController();
    for (UIViewController::Ptr at = nav; at; at = at->presentedViewController()) {
      if (at != nav) {
        if (auto presented = std::dynamic_pointer_cast<UIBGNavigationController>(at)) return presented;
      }
    }
    return nullptr;
  }
  template <class T>
  std::shared_ptr<T> presentedRoot() const {
    auto nav = presentedNav();
    return nav && !nav->viewControllers().empty() ? std::dynamic_pointer_cast<T>(nav->viewControllers().front())
                                                  : nullptr;
  }
  bool invoke(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    EXPECT_TRUE(parsed.has_value()) << url;
    const bool answer = UIApplication::sharedApplication()->handleIncomingURL(*parsed, "com.example.page");
    UIDriver::finishAnimations();
    return answer;
  }
  void push(const Json& pkaps) {
    UIApplication::sharedApplication()->receiveRemoteNotification(Json{{"pkaps", pkaps}, {"aps", {{"alert", "x"}}}});
    UIDriver::finishAnimations();
  }
  // Waits for the notice-extra answer and the screen it opens.
  void waitForNoticeExtra(std::size_t count = 1) {
    ASSERT_TRUE(waitForRequests("/apis/client/getNoticeExtra", count));
    clock.runUntil([&] { return !delegate->HUD() || !delegate->HUD()->isShowing(); }, 10);
    UIDriver::finishAnimations();
  }
};

TEST_F(LaunchTest, LaunchShowsTheStoreChannelAloneWithItsButtonSelected) {
  launch(Json::object(), false);
  auto main = root();
  ASSERT_TRUE(main);
  // The launch image covers the whole window, in front of the root screen, while it fades.
  auto launchImage = std::dynamic_pointer_cast<UIImageView>(main->launchImageView());
  ASSERT_TRUE(launchImage) << "the launch image showed";
  EXPECT_EQ(launchImage->superview(), delegate->window());
  EXPECT_EQ(launchImage->frame(), delegate->window()->bounds());
  EXPECT_FALSE(launchImage->isHidden());
  ASSERT_TRUE(launchImage->image());
  EXPECT_EQ(launchImage->image()->size(), UIImage::imageNamed("Default.png")->size());
  const auto& shown = delegate->window()->subviews();
  EXPECT_GT(std::find(shown.begin(), shown.end(), launchImage), std::find(shown.begin(), shown.end(), delegate->navController()->view()));
  UIDriver::finishAnimations();
  EXPECT_FALSE(launchImage->superview()) << "it left the window when it had faded";
  launchImage.reset();
  EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), delegate->window());
  EXPECT_TRUE(delegate->navController()->isNavigationBarHidden());
  EXPECT_EQ(selectedChannel(), 2);
  EXPECT_TRUE(main->bottomNavBarVC()->bookStoreBtn()->isSelected());
  EXPECT_FALSE(main->bottomNavBarVC()->bookshelfBtn()->isSelected());
  ASSERT_TRUE(main->heldNavWithChannelType(2));
  EXPECT_TRUE(main->channelScreen<BookStoreViewController>(MainViewController::BookStore));
  EXPECT_EQ(main->heldNavWithChannelType(2)->view()->superview(), main->view());
  for (int other : {0, 1, 3, 4}) EXPECT_FALSE(main->heldNavWithChannelType(other)) << other;
  // The channel sits above the 48-point bar, which is in front.
  EXPECT_DOUBLE_EQ(main->heldNavWithChannelType(2)->view()->frame().size.height, main->view()->bounds().size.height - 48);
  EXPECT_EQ(main->view()->subviews().back(), main->bottomNavBarVC()->view());
  // The launch image covered the window and is gone after its animation.
  EXPECT_FALSE(main->launchImageView());
  EXPECT_EQ(delegate->clickType(), 9);
}

TEST_F(LaunchTest, APushWithClickTypeSevenLaunchesOnTheBoutique) {
  launch(Json{{UIApplicationLaunchOptionsRemoteNotificationKey, {{"pkaps", {{"ct", 7}}}}}});
  EXPECT_EQ(selectedChannel(), 1);
  EXPECT_TRUE(root()->channelScreen<DravoBoutiqueViewController>(MainViewController::DravoBoutique));
  EXPECT_EQ(delegate->clickType(), 7);
}

TEST_F(LaunchTest, PushesOfChannelTypesSelectTheirChannelAndOthersTheShelf) {
  struct Case {
    Json pkaps;
    int channel;
    int storeColumn;  // -1: not selected
  };
  const Case cases[] = {
      {{{"ct", 6}}, 0, -1},  {{{"ct", 7}}, 1, -1},  {{{"ct", 8}}, 3, -1}, {{{"ct", 9}}, 2, -1},
      {{{"ct", 10}}, 2, 0},  {{{"ct", 11}}, 2, 1},  {{{"ct", 12}}, 2, 3}, {{{"ct", 13}}, 2, 2},
      {{{"ct", 14}}, 0, -1}, {Json::object(), 0, -1}, {{{"ct", 0}}, 0, -1},
      // A click type that is no whole int counts as missing.
      {{{"ct", 7.5}}, 0, -1}, {{{"ct", 1e300}}, 0, -1}, {{{"ct", 4294967303.0}}, 0, -1},
  };
  launch();
  UIApplication::sharedApplication()->enterBackground();
  for (const auto& c : cases) {
    // Start each case from the store with a modal screen open.
    root()->bottomNavBarVC()->setSelectedIndex(2);
    delegate->navController()->presentModalViewController(
        UIBGNavigationController::initWithRootViewController(std::make_shared<SummaryViewController>()), false);
    push(c.pkaps);
    EXPECT_EQ(selectedChannel(), c.channel) << c.pkaps.dump();
    EXPECT_FALSE(delegate->navController()->presentedViewController()) << c.pkaps.dump();
    if (c.storeColumn >= 0) {
      EXPECT_EQ(root()->channelScreen<BookStoreViewController>(MainViewController::BookStore)->selectedMenuPosition(), c.storeColumn) << c.pkaps.dump();
    }
  }
  // Without "od" and "cn" the order is 1 and the title empty.
  push({{"ct", 6}, {"id", 12}});
  EXPECT_EQ(delegate->clickOrder(), 1);
  EXPECT_EQ(delegate->clickName(), "");
  EXPECT_EQ(delegate->clickId(), "12");
  // An id or order that is a fraction or out of range counts as missing.
  push({{"ct", 6}, {"id", 12.5}, {"od", 3e10}});
  EXPECT_EQ(delegate->clickId(), "");
  EXPECT_EQ(delegate->clickOrder(), 1);
  push({{"ct", 6}, {"id", 1e20}, {"od", 2.5}});
  EXPECT_EQ(delegate->clickId(), "");
  EXPECT_EQ(delegate->clickOrder(), 1);
}

TEST_F(LaunchTest, APushWhileActiveIsIgnored) {
  launch();
  ASSERT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationStateActive);
  delegate->didReceiveRemoteNotification(*UIApplication::sharedApplication(), Json{{"pkaps", {{"ct", 6}}}});
  EXPECT_EQ(selectedChannel(), 2);
}

TEST_F(LaunchTest, InvokeURLsAnswerAndOpenByTheirEdgeCases) {
  struct Case {
    std::string query;
    bool answer;
    std::string opened;  // "", "column", "summary", "web", or "channel:N"
  };
  const Case cases[] = {
      {"", false, ""},
      {"clicktype=", false, ""},
      {"clicktype=0", false, ""},
      {"clicktype=14", false, ""},
      {"clicktype=abc", false, ""},
      {"clicktype=1", false, ""},
      {"clicktype=1&cataid=&clickname=x", false, ""},
      {"clicktype=1&cataid=42&clickname=%E7%83%AD%E8%A1%80", true, "column"},
      {"clicktype=2", false, ""},
      {"clicktype=2&comicid=1001&comicname=Tale", true, "summary"},
      {"clicktype=3", false, ""},
      {"clicktype=4", false, ""},
      {"clicktype=4&url=http%3A%2F%2Fexample.com%2Fa&clickname=Page", true, "web"},
      {"clicktype=5", true, ""},
      {"clicktype=5&url=javascript%3Aalert(1)", true, ""},
      {"clicktype=6", true, "channel:0"},
      {"clicktype=7", true, "channel:1"},
      {"clicktype=8", true, "channel:3"},
      {"clicktype=9", true, "channel:2"},
      {"clicktype=12", true, "channel:2"},
      {"clicktype=7abc", true, "channel:1"},
  };
  launch();
  for (const auto& c : cases) {
    root()->bottomNavBarVC()->setSelectedIndex(4);
    // A screen pushed and one presented: both go before anything else.
    delegate->navController()->pushViewController(std::make_shared<SummaryViewController>(), false);
    delegate->navController()->presentModalViewController(
        UIBGNavigationController::initWithRootViewController(std::make_shared<CartoonViewController>()), false);
    EXPECT_EQ(invoke("kl-invoke://open?" + c.query), c.answer) << c.query;
    EXPECT_EQ(delegate->navController()->viewControllers().size(), 1u) << c.query;
    std::string opened;
    if (presentedRoot<BookStoreCustomColumnController>()) opened = "column";
    else if (presentedRoot<SummaryViewController>()) opened = "summary";
    else if (presentedRoot<WebViewController>()) opened = "web";
    else if (presentedNav()) opened = "other";
    else if (selectedChannel() != 4) opened = "channel:" + std::to_string(selectedChannel());
    EXPECT_EQ(opened, c.opened) << c.query;
    if (opened == "column") {
      EXPECT_EQ(presentedRoot<BookStoreCustomColumnController>()->cateId(), "42");
      EXPECT_EQ(presentedRoot<BookStoreCustomColumnController>()->columnTitle(), "热血");
    }
    if (opened == "summary") {
      EXPECT_EQ(presentedRoot<SummaryViewController>()->bookId(), "1001");
      EXPECT_EQ(presentedRoot<SummaryViewController>()->order(), 1);  // no "clickorder"
    }
    if (presentedNav()) delegate->navController()->dismissModalViewControllerAnimated(false);
  }
  // Type 5 opened nothing that is not a web address.
  for (const auto& url : UIApplication::sharedApplication()->openedURLs()) EXPECT_EQ(url.rfind("javascript", 0), std::string::npos);
  // Any other scheme answers YES and does nothing.
  root()->bottomNavBarVC()->setSelectedIndex(4);
  EXPECT_TRUE(invoke("otherapp://x?clicktype=6"));
  EXPECT_EQ(selectedChannel(), 4);
}

TEST_F(LaunchTest, InvokeTypeFiveOpensOnlyWebAddressesAsTheyStand) {
  launch();
  const std::string target = service->url(DemoRole::Web, "/notice/7");
  EXPECT_TRUE(invoke("kl-invoke://open?clicktype=5&url=" + NSURL::percentEscape(target, "!*'();:@&=+$,/?%#[]")));
  const auto& opened = UIApplication::sharedApplication()->openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), target);  // no login query, unchanged
  const std::size_t before = opened.size();
  EXPECT_TRUE(invoke("kl-invoke://open?clicktype=5&url=file%3A%2F%2F%2Fetc%2Fpasswd"));
  EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size(), before);
}

TEST_F(LaunchTest, InvokeTypeThreeEndsInTheReaderOverTheDetailPage) {
  launch();
  // Answered at once, before the notice extra (which may land within the
  // same turn, so its overlay is checked where the service holds it).
  EXPECT_TRUE(invoke("kl-invoke://open?clicktype=3&chapterid=100101"));
  waitForNoticeExtra();
  const Json sent = requestsTo("/apis/client/getNoticeExtra").back();
  EXPECT_EQ(formField(sent, "ct"), "3");
  EXPECT_EQ(formField(sent, "id"), "100101");
  bool referer = false;
  for (const auto& header : sent["headers"]) referer |= header[0] == "referer" && header[1] == service->host(DemoRole::Api);
  EXPECT_TRUE(referer);

  // The new navigation controller holds the detail page and, above it, the reader.
  auto nav = presentedNav();
  ASSERT_TRUE(nav);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(nav->viewControllers()[0]);
  auto reader = std::dynamic_pointer_cast<CartoonViewController>(nav->viewControllers()[1]);
  ASSERT_TRUE(summary && reader);
  EXPECT_FALSE(summary->bookId().empty());
  EXPECT_EQ(reader->props()["bookId"], summary->bookId());
  EXPECT_EQ(reader->props()["chapterId"], "100101");
  EXPECT_EQ(reader->props()["pageNo"], "1");
  EXPECT_EQ(reader->props()["recent"], false);
  EXPECT_TRUE(reader->isOnline());
  EXPECT_TRUE(reader->isFromStore());
  EXPECT_NE(reader->props()["jsonUrl"].get<std::string>().find("/comic/desc/"), std::string::npos);
  // Leaving the reader shows the detail page.
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(nav->topViewController(), summary);
}

TEST_F(LaunchTest, PushTargetsOpenFromTheNoticeExtraWithTheirOwnClickType) {
  launch();
  UIApplication::sharedApplication()->enterBackground();
  push({{"ct", 2}, {"id", 1001}, {"od", 2}});
  waitForNoticeExtra(1);
  auto summary = presentedRoot<SummaryViewController>();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), "1001");
  EXPECT_FALSE(summary->bookName().empty());
  EXPECT_EQ(summary->order(), 2);
  EXPECT_EQ(presentedNav()->presentingViewController(), delegate->navController());  // by the root

  // A second request while the first is held: the first is cancelled, its
  // overlay goes, and the answer is read as type 4.
  setSwitch("shell_hold", "1");
  push({{"ct", 2}, {"id", 1001}});
  ASSERT_TRUE(waitForRequests("/apis/client/getNoticeExtra", 2));
  auto firstHUD = delegate->HUD();
  ASSERT_TRUE(firstHUD);
  push({{"ct", 4}, {"id", 9}, {"cn", "活动"}});
  ASSERT_TRUE(waitForRequests("/apis/client/getNoticeExtra", 3));
  UIDriver::finishAnimations();
  EXPECT_FALSE(firstHUD->superview());
  setSwitch("shell_hold", "");
  waitForNoticeExtra(3);
  settle();
  UIDriver::finishAnimations();
  auto web = presentedRoot<WebViewController>();
  ASSERT_TRUE(web);
  EXPECT_EQ(web->navTitle(), "活动");
  EXPECT_NE(web->url().value_or("").find("/notice/9"), std::string::npos);
  EXPECT_FALSE(delegate->HUD());
  EXPECT_TRUE(ProgressHUD::allHUDsForView(root()->view()).empty());

  // Type 5 gets the login query and opens outside the program.
  push({{"ct", 5}, {"id", 3}});
  waitForNoticeExtra(4);
  const auto& opened = UIApplication::sharedApplication()->openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_NE(opened.back().find("/notice/3"), std::string::npos);
}

TEST_F(LaunchTest, AFailedOrBrokenNoticeExtraOpensNothingAndSaysSo) {
  launch();
  UIApplication::sharedApplication()->enterBackground();
  for (const char* status : {"502", "200x"}) {
    // "200x": an answer with an HTML body.
    setSwitch("shell_status", std::string(status) == "200x" ? "200" : status);
    BottomStatusBar::shared()->resetForTesting();
    push({{"ct", 2}, {"id", 1001}});
    waitForNoticeExtra(status == std::string("502") ? 1 : 2);
    settle();
    EXPECT_FALSE(presentedNav()) << status;
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarError) << status;
    EXPECT_FALSE(delegate->HUD()) << status;
  }
}

}  // namespace
