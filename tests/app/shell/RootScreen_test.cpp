// The root screen, its bottom bar and the navigation controller, driven
// through the touch path: bar taps and their reports, re-tap refresh,
// badges, swipes, memory warnings, the back button, modal transitions and
// the orientation rule.

#include <algorithm>

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "ShellTestSupport.h"
#include "catalogue/store/BookStoreViewController.h"
#include "community/plaza/PlazaViewController.h"
#include "library/shelf/BookshelfViewController.h"
#include "library/shelf/ShelfScreenHooks.h"
#include "reader/CartoonViewController.h"
#include "shell/SettingViewController.h"
#include "ui/CAAnimation.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationItem.h"

namespace {

// Fixture for tests that launch the whole shell and then act on the root screen through simulated
// touches. Results are read from the view tree, the recorded service requests and the analytics
// events.
class RootScreenTest : public ShellTest {
 protected:
  BottomNavigateBarViewController::Ptr bar() const { return root()->bottomNavBarVC(); }
  // Finishes the animations after the tap, so that checks on selection and on the view tree see
  // the final state.
  void tapChannel(int index) {
    UIDriver::tap(bar()->buttonAtIndex(index));
    UIDriver::finishAnimations();
  }
  // Collects the "tags" field of the channel reports in the order the service recorded them, which
  // need not be the order of the taps.
  std::vector<std::string> hitTags() const {
    std::vector<std::string> tags;
    for (const auto& entry : requestsTo("/index.php/phclient/setPhclientHot")) tags.push_back(formField(entry, "tags"));
    return tags;
  }
};

TEST_F(RootScreenTest, BarTapsReportTheirTagEventAndRatingKeyAndCodeSwitchesOnlyTheTag) {
  launch();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setJson(Json::object(), AwardStarControlKey);  // counting visits after an upgrade
  defaults.setInteger(0, AppNewSkinCountKey);
  int changes = 0;
  auto observer = NSNotificationCenter::defaultCenter().addObserver(
      MainChannelDidChangedNotificationKey, [&](const NSNotification&) { ++changes; });
  // The launch shows channel 2, so it comes last here. Tapping it first would be a re-tap, which
  // posts no change, and the count of 5 below would not be reached.
  for (int index : {0, 1, 3, 4, 2}) {
    tapChannel(index);
    EXPECT_EQ(selectedChannel(), index);
    for (int other = 0; other < 5; ++other) EXPECT_EQ(bar()->buttonAtIndex(other)->isSelected(), other == index);
    EXPECT_EQ(root()->heldNavWithChannelType(index)->view()->superview(), root()->view());
  }
  EXPECT_EQ(changes, 5);
  ASSERT_TRUE(waitForRequests("/index.php/phclient/setPhclientHot", 5));
  // Sent in tap order; they may arrive in any order.
  auto tags = hitTags();
  std::sort(tags.begin(), tags.end());
  // The reported tag is the channel index plus one, so the five taps give "1" to "5". The switch
  // by click type 8 further down shows channel 3 and reports "4".
  EXPECT_EQ(tags, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  const Json first = requestsTo("/index.php/phclient/setPhclientHot")[0];
  EXPECT_EQ(formNames(first), (std::vector<std::string>{"uid", "phone_mark", "tags", "source"}));
  EXPECT_EQ(formField(first, "uid"), "0");
  auto events = analyticsEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"Nav_Bookshelf", "Nav_Dravo", "Nav_Plaza", "Nav_Setting", "Nav_Bookstore"}));
  const Json visited = defaults.jsonForKey(AwardStarControlKey);
  // Three of the five channels have a rating key: the shelf, the boutique and the store. Visits to
  // the plaza and the settings leave no entry.
  EXPECT_EQ(visited.size(), 3u);
  for (const char* key : {AwardStarBookShelfKey, AwardStarDravoBoutiqueKey, AwardStarBookStoreKey})
    EXPECT_TRUE(visited.contains(key)) << key;

  // A switch made in code: the report only.
  root()->navigateByClickType(8);
  UIDriver::finishAnimations();
  ASSERT_TRUE(waitForRequests("/index.php/phclient/setPhclientHot", 6));
  EXPECT_EQ(hitTags().back(), "4");
  EXPECT_EQ(analyticsEvents().size(), events.size());
  // Neither operation acts on the other's values.
  root()->navigateByClickType(10);
  root()->locatedTabstripByClickType(9);
  EXPECT_EQ(selectedChannel(), 3);
  // An index no channel has changes nothing and reports nothing.
  for (int index : {-1, 5}) bar()->setSelectedIndex(index);
  // Gives a stray report time to arrive, so that the count of 6 (five taps and one switch in code)
  // proves that the invalid indexes sent nothing.
  settle();
  EXPECT_EQ(selectedChannel(), 3);
  EXPECT_EQ(hitTags().size(), 6u);
}

TEST_F(RootScreenTest, ReTappingTheShownChannelRefreshesItsTopScreenWithoutAnimation) {
  launch();
  int changes = 0;
  auto observer = NSNotificationCenter::defaultCenter().addObserver(
      MainChannelDidChangedNotificationKey, [&](const NSNotification&) { ++changes; });
  // The store is the channel shown at launch, so the first tap on its button is already a re-tap.
  // It refreshes the screen and posts no channel change.
  auto store = root()->channelScreen<BookStoreViewController>(MainViewController::BookStore);
  UIDriver::finishAnimations();
  UIDriver::tap(bar()->bookStoreBtn());
  EXPECT_EQ(store->refreshCount(), 1);
  EXPECT_EQ(changes, 0);
  // Neither the button's fade nor a channel change runs (covers that arrive
  // meanwhile may fade in on their own).
  for (const auto& view : {UIView::Ptr(bar()->bookStoreBtn()), root()->bookStoreNC()->view(), root()->view()})
    EXPECT_TRUE(view->layer()->animationKeys().empty());
  ASSERT_TRUE(waitForRequests("/index.php/phclient/setPhclientHot", 1));  // reported all the same

  // With a screen pushed, the top screen is asked; one without a refresh is left alone.
  auto pushed = std::make_shared<SettingViewController>();
  // The pushed settings screen now receives the re-tap in place of the store, so the store's count
  // stays at 1. It is popped again before click type 10, which needs the store on top to raise the
  // count to 2.
  root()->bookStoreNC()->pushViewController(pushed, false);
  UIDriver::tap(bar()->bookStoreBtn());
  EXPECT_EQ(store->refreshCount(), 1);
  root()->bookStoreNC()->popViewControllerAnimated(false);
  // Click type 10 on the shown store refreshes it and selects the first column.
  root()->locatedTabstripByClickType(10);
  EXPECT_EQ(store->refreshCount(), 2);
  EXPECT_EQ(store->selectedMenuPosition(), 0);
}

TEST_F(RootScreenTest, BadgesByCase) {
  launch();
  // Returns 1 for a visible badge and 0 for a hidden or absent one. More than one view with the
  // tag gives -1, so a badge that was added twice fails the test instead of passing as shown.
  auto badge = [](const UIButton::Ptr& button, int tag) -> int {
    int shown = 0, views = 0;
    for (const auto& sub : button->subviews()) {
      if (sub->tag() != tag) continue;
      ++views;
      if (!sub->isHidden()) ++shown;
    }
    return views > 1 ? -1 : shown;  // -1: more than one badge view
  };
  struct ShelfCase {
    int count;
    int shown;
  };
  // The count 3 comes twice to check that an update reuses the badge view. Zero hides the badge,
  // while -1 still shows it.
  for (const auto& c : {ShelfCase{3, 1}, ShelfCase{3, 1}, ShelfCase{0, 0}, ShelfCase{-1, 1}}) {
    // Through the hook the shelf's data layer uses.
    ShelfScreenHooks::updateBadge()->notifyBookshelfUpdatedWithCount(c.count);
    EXPECT_EQ(badge(bar()->bookshelfBtn(), BottomNavigateBarViewController::kShelfBadgeTag), c.shown) << c.count;
  }
  // Tapping the bookshelf clears its badge.
  tapChannel(0);
  EXPECT_EQ(badge(bar()->bookshelfBtn(), BottomNavigateBarViewController::kShelfBadgeTag), 0);

  struct SettingCase {
    int feedback;
    int skin;
    bool reminderSet;
    int shown;
  };
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The settings badge shows if there are feedback replies, a new skin, or no stored choice about
  // update reminders. In the first row both counts are 0 and the missing choice alone shows it; in
  // the second the choice exists and the badge goes.
  for (const auto& c : {SettingCase{0, 0, false, 1}, SettingCase{0, 0, true, 0}, SettingCase{2, 0, true, 1},
                        SettingCase{0, 1, true, 1}}) {
    QKConfig::setIntegerValue(c.feedback, FeedBackRespKey);
    defaults.setInteger(c.skin, AppNewSkinCountKey);
    // The stored value is false on purpose: what matters is that the key exists, not which choice
    // it holds.
    if (c.reminderSet) defaults.setBool(false, AppNotificationOfBookUpdateKey);
    else defaults.removeObjectForKey(AppNotificationOfBookUpdateKey);
    // The values above are written straight to the stores, so the notification is what makes the
    // bar work out its badge again.
    NSNotificationCenter::defaultCenter().postNotificationName(NotiKeyFeedBackCountChanged);
    EXPECT_EQ(badge(bar()->moreButton(), BottomNavigateBarViewController::kSettingBadgeTag), c.shown)
        << c.feedback << c.skin << c.reminderSet;
  }
  // The shelf button comes first in the tree: tag 100 finds it, not the settings badge.
  EXPECT_EQ(bar()->view()->viewWithTag(100), bar()->bookshelfBtn());

  // Feedback replies count only while a feedback is pending.
  QKConfig::setIntegerValue(0, FeedBackRespKey);
  // Two replies are announced twice. The first time no feedback is pending and the count stays 0;
  // once the pending flag is set, the same notification raises it to 2.
  const Json replies = {{AnalyticsNewRepliesKey, Json::array({"a", "b"})}};
  NSNotificationCenter::defaultCenter().postNotificationName(AnalyticsFeedbackCheckFinishedNotification, nullptr, replies);
  EXPECT_EQ(QKConfig::readIntegerWithKey(FeedBackRespKey, 0), 0);
  defaults.setBool(true, FeedBackPendingKey);
  NSNotificationCenter::defaultCenter().postNotificationName(AnalyticsFeedbackCheckFinishedNotification, nullptr, replies);
  EXPECT_EQ(QKConfig::readIntegerWithKey(FeedBackRespKey, 0), 2);
  EXPECT_EQ(badge(bar()->moreButton(), BottomNavigateBarViewController::kSettingBadgeTag), 1);
}

TEST_F(RootScreenTest, SwipesReachTheShownChannel) {
  launch();
  // Low on the screen, below the store's banner, which takes sideways strokes
  // as its own. (The column slide ignores touches while it runs: each ends first.)
  for (auto direction : {UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionLeft,
                         UISwipeGestureRecognizerDirectionRight}) {
    UIDriver::swipeFrom(root()->view(), CGPointMake(160, 400), direction);
    UIDriver::finishAnimations();
  }
  EXPECT_EQ(root()->channelScreen<BookStoreViewController>(MainViewController::BookStore)->leftSwipes(), 2);
  EXPECT_EQ(root()->channelScreen<BookStoreViewController>(MainViewController::BookStore)->rightSwipes(), 1);
  tapChannel(0);
  // The shelf is shown now, so this swipe belongs to it. The store's right count must stay at 1,
  // which shows that a hidden channel gets no swipes.
  UIDriver::swipe(root()->view(), UISwipeGestureRecognizerDirectionRight);
  EXPECT_EQ(root()->channelScreen<BookshelfViewController>(MainViewController::Bookshelf)->navType(), 0) << "already on My Shelf";
  EXPECT_EQ(root()->channelScreen<BookStoreViewController>(MainViewController::BookStore)->rightSwipes(), 1);
}

TEST_F(RootScreenTest, AMemoryWarningOnThePlazaFreesTheOtherChannels) {
  launch();
  // Together with the store from the launch, these taps load all five channels. The plaza comes
  // last so that it is the one shown when the warning arrives.
  for (int index : {0, 1, 4, 3}) tapChannel(index);
  // A weak pointer, because a strong one would keep the shelf alive. Its expiry shows that the
  // screen was really destroyed and not just dropped by the root screen.
  std::weak_ptr<BookshelfViewController> oldShelf = root()->channelScreen<BookshelfViewController>(MainViewController::Bookshelf);
  auto plaza = root()->channelScreen<PlazaViewController>(MainViewController::Plaza);
  UIApplication::sharedApplication()->receiveMemoryWarning();
  for (int channel : {0, 1, 2, 4}) {
    EXPECT_FALSE(root()->heldNavWithChannelType(channel)) << channel;
    EXPECT_FALSE(root()->controllerWithChannelType(channel)) << channel;
  }
  EXPECT_EQ(root()->channelScreen<PlazaViewController>(MainViewController::Plaza), plaza);
  EXPECT_TRUE(oldShelf.expired());
  // A freed channel must come back when it is chosen: the tap builds a new shelf and puts its view
  // into the root view.
  tapChannel(0);
  ASSERT_TRUE(root()->channelScreen<BookshelfViewController>(MainViewController::Bookshelf));
  EXPECT_EQ(root()->heldNavWithChannelType(0)->view()->superview(), root()->view());
}

TEST_F(RootScreenTest, EveryScreenFromTheSecondOnHasABackButtonThatPops) {
  launch();
  auto nav = root()->bookStoreNC();
  EXPECT_FALSE(root()->channelScreen<BookStoreViewController>(MainViewController::BookStore)->navigationItem()->leftBarButtonItem());
  auto second = std::make_shared<SettingViewController>();
  auto third = std::make_shared<SettingViewController>();
  nav->pushViewController(second, false);
  nav->pushViewController(third, false);
  int blockRuns = 0;
  // The block runs in addition to the pop and does not replace it: after one tap it has run once
  // and the stack is one screen shorter, with the second screen on top.
  nav->setOnBackButtonTapBlock([&](UIBGNavigationController&) { ++blockRuns; });
  for (const auto& screen : {second, third}) {
    auto item = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    EXPECT_EQ(item->customView()->frame().size.width, 69);
    EXPECT_EQ(item->customView()->frame().size.height, 40);
  }
  UIDriver::finishAnimations();
  UIDriver::tap(third->navigationItem()->leftBarButtonItem()->customView());
  UIDriver::finishAnimations();
  EXPECT_EQ(blockRuns, 1);
  EXPECT_EQ(nav->topViewController(), second);
}

TEST_F(RootScreenTest, OrientationRuleByTopScreen) {
  launch();
  auto nav = root()->bookStoreNC();
  const unsigned portraitOnly = UIInterfaceOrientationMaskPortrait;
  const unsigned allButUpsideDown = UIInterfaceOrientationMaskAllButUpsideDown;
  EXPECT_EQ(nav->supportedInterfaceOrientations(), portraitOnly);
  EXPECT_FALSE(nav->shouldAutorotate());
  auto reader = CartoonViewController::create();
  ASSERT_TRUE(reader);
  // create gives null while another reader exists, so callers must check the result, as the line
  // above does.
  EXPECT_FALSE(CartoonViewController::create()) << "one reader at a time";
  nav->pushViewController(reader, false);
  struct Case {
    bool locked;
    int lockedIn;
    UIInterfaceOrientation asked;
    bool allowed;
  };
  // Unlocked, the reader turns to all orientations but upside down, and lockedIn has no effect.
  // Locked, it accepts the orientation it is locked in: with LandscapeLeft held, both
  // LandscapeRight and Portrait are refused.
  const Case cases[] = {
      {false, 1, UIInterfaceOrientationPortrait, true},
      {false, 1, UIInterfaceOrientationLandscapeLeft, true},
      {false, 1, UIInterfaceOrientationLandscapeRight, true},
      {false, 1, UIInterfaceOrientationPortraitUpsideDown, false},
      {true, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeLeft, true},
      {true, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight, false},
      {true, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait, false},
      {true, UIInterfaceOrientationPortrait, UIInterfaceOrientationPortraitUpsideDown, false},
  };
  for (const auto& c : cases) {
    reader->setLockScreen(c.locked);
    reader->setMyInterFaceOrientation(c.lockedIn);
    EXPECT_EQ(nav->shouldAutorotateToInterfaceOrientation(c.asked), c.allowed) << c.locked << " " << c.asked;
    EXPECT_EQ(nav->shouldAutorotate(), !c.locked);
    // The mask stays the same even when the reader is locked. The lock works through
    // shouldAutorotate and the check of the single orientation.
    EXPECT_EQ(nav->supportedInterfaceOrientations(), allButUpsideDown);
  }
  // With the reader gone, the store is on top and the rule returns to portrait alone, so the
  // reader's wider rule must not outlast it.
  nav->popViewControllerAnimated(false);
  for (auto o : {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight,
                 UIInterfaceOrientationPortraitUpsideDown})
    EXPECT_FALSE(nav->shouldAutorotateToInterfaceOrientation(o)) << o;
  EXPECT_TRUE(nav->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
  // The application delegate permits every orientation for the window, so the limits tested above
  // come from the navigation controller.
  EXPECT_EQ(UIApplication::sharedApplication()->delegate()->supportedInterfaceOrientationsForWindow(
                *UIApplication::sharedApplication(), delegate->window()),
            static_cast<unsigned>(UIInterfaceOrientationMaskAll));
}

TEST_F(RootScreenTest, AnimatedModalTransitionsRunOneAtATimeAndEachScreenAppearsOnce) {
  launch();
  // Counts how often the screen is told that it will appear. A transition that reported twice
  // would leave 2 here instead of 1.
  struct Counting : public StatisticsViewController {
    void viewWillAppear(bool animated) override {
      StatisticsViewController::viewWillAppear(animated);
      ++appearances;
    }
    int appearances = 0;
  };
  auto first = std::make_shared<Counting>();
  auto second = std::make_shared<Counting>();
  auto nav = delegate->navController();
  const double start = clock.now();
  nav->presentModalViewController(UIBGNavigationController::initWithRootViewController(first), true);
  EXPECT_TRUE(ModalAnimationFlag::isSet());
  // The second waits for the first one's 0.75 s, then animates.
  first->presentModalViewController(UIBGNavigationController::initWithRootViewController(second), true);
  // Presenting the second screen moves the clock on until the first transition is over, so at
  // least 0.75 seconds have passed on return. The 1e-9 allows for floating-point rounding.
  EXPECT_GE(clock.now() - start, 0.75 - 1e-9);
  UIDriver::finishAnimations();
  // Another second of clock time lets a late, repeated appearance show up before the counts are
  // read.
  UIDriver::wait(1);
  EXPECT_EQ(first->appearances, 1);
  EXPECT_EQ(second->appearances, 1);
  EXPECT_FALSE(ModalAnimationFlag::isSet());
}

}  // namespace
