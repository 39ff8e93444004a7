// The bookshelf channel screen in the launched program, driven through the
// touch path: the drop-down menu, the login gate in front of Recently Read,
// relayed swipes, logout, the edit and sync buttons and the shelf's 600 s
// re-synchronisation around editing. Also the screenshots of the open menu.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../../ScreenshotSupport.h"
#include "RecentlyReadTestSupport.h"
#include "QuoralSDK/Additions/UIView+Addtions.h"
#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "host/HostRenderer.h"
#include "shell/UIBGNavigationController.h"

namespace {

// Drives the shelf channel through taps, swipes and a controlled clock, then reads the result back
// from the views, the login state and the analytics log. The moment of a check matters: some look
// at the state straight after a tap, others only after animations or a sync have been run to their
// end.
class BookshelfChannelTest : public ShelfChannelTest {
 protected:
  bool waitingForLogin() const { return AppContext::sharedContext()->hasWaitingLoginBlock(); }
  bool isSpinning() const { return screen->refreshBtn()->layer()->animationForKey(BookshelfViewController::kSpinKey) != nullptr; }
  // The re-synchronisation is looked up by its target and method name, so it is found only if it
  // was scheduled on this shelf manager under "requestRemoteData".
  bool resyncPending() { return DelayedPerform::hasPending(shelf().get(), "requestRemoteData"); }
  void waitForSync() { ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); })); }
  // Puts a catalogue comic on the account's shelf at the service.
  void putOnAccountShelf(const std::string& uid, const std::string& comicId) {
    // The request goes straight to the service, past the client's shelf, so the comic shows up on
    // the device only with a later sync.
    ASSERT_TRUE(service_->get(DemoRole::Api, "/qz/bookshelf_action/" + uid + "/" + comicId + "/0/appiphone/" +
                                                 Utils::getIphoneUDID())
                    .ok());
  }
  std::string arrowImage() const { return screen->navTitleImageVw()->imageName(); }
  std::string title() const { return screen->navTitleLabel()->text(); }
};

TEST_F(BookshelfChannelTest, TheTitleOpensTheMenuWhichOnlyATapOutsideItCloses) {
  launch();
  auto bar = delegate->viewController()->bottomNavBarVC();
  UIDriver::tap(screen->navTitleVw());
  UIDriver::finishAnimations();
  ASSERT_TRUE(screen->isNavPopup());
  // The menu hangs in the window, not in the screen's view; otherwise switching that view's
  // touches off would make the menu deaf as well.
  EXPECT_EQ(screen->navPopupVw()->superview(), window);
  EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
  EXPECT_FALSE(bar->view()->isUserInteractionEnabled());
  EXPECT_EQ(arrowImage(), "navitem_more_corner_selected");
  // The menu hangs below the title.
  const CGRect menu = UIViewAddtions::frameRelativeToView(*screen->navPopupVw(), nullptr);
  const CGRect titleFrame = UIViewAddtions::frameRelativeToView(*screen->navTitleVw(), nullptr);
  EXPECT_NEAR(menu.origin.y, CGRectGetMaxY(titleFrame), 1);

  shootDayAndNight(screenshotFolder(home()), "shelf-channel-menu");

  // Inside the menu, between its entries: it stays.
  UIDriver::tap(screen->navPopupVw(), CGPointMake(70, 54));
  UIDriver::finishAnimations();
  EXPECT_TRUE(screen->isNavPopup());
  // Anywhere else: it closes and the screen takes touches again.
  UIDriver::tap(window, CGPointMake(160, 300));
  UIDriver::finishAnimations();
  EXPECT_FALSE(screen->isNavPopup());
  EXPECT_FALSE(screen->navPopupVw()->superview());
  EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
  EXPECT_TRUE(bar->view()->isUserInteractionEnabled());
  EXPECT_EQ(arrowImage(), "navitem_more_corner");
  // The title closes it as well.
  UIDriver::tap(screen->navTitleVw());
  UIDriver::finishAnimations();
  ASSERT_TRUE(screen->isNavPopup());
  UIDriver::tap(screen->navTitleVw());
  UIDriver::finishAnimations();
  EXPECT_FALSE(screen->isNavPopup());
}

TEST_F(BookshelfChannelTest, AChannelLeftWithItsMenuOpenGivesTheBottomBarItsTouchesBack) {
  launch();
  auto root = delegate->viewController();
  auto bar = root->bottomNavBarVC();
  UIDriver::tap(screen->navTitleVw());
  UIDriver::finishAnimations();
  ASSERT_TRUE(screen->isNavPopup());
  ASSERT_FALSE(bar->view()->isUserInteractionEnabled());
  // A link opened from elsewhere shows the store while the menu is open.
  auto link = NSURL::URLWithString("kl-invoke://open?clicktype=9");
  ASSERT_TRUE(UIApplication::sharedApplication()->handleIncomingURL(*link, "com.example.page"));
  UIDriver::finishAnimations();
  ASSERT_EQ(bar->selectedIndex(), 2);
  // An open menu has the bottom bar switched off. Leaving the channel by a link skips the closing
  // tap, so the change of channel itself has to close the menu and switch the bar on, or no
  // channel button would answer again.
  EXPECT_FALSE(screen->isNavPopup());
  EXPECT_FALSE(screen->navPopupVw()->superview());
  EXPECT_TRUE(bar->view()->isUserInteractionEnabled());
  // The shelf's button answers a finger again, and so does its menu.
  UIDriver::tap(bar->bookshelfBtn());
  UIDriver::finishAnimations();
  EXPECT_EQ(bar->selectedIndex(), 0);
  UIDriver::tap(screen->navTitleVw());
  UIDriver::finishAnimations();
  EXPECT_TRUE(screen->isNavPopup());
}

TEST_F(BookshelfChannelTest, RecentlyReadWhileLoggedOutAsksForALoginAfterTheMenuClosedAndSwitchesOnlyAfterOne) {
  launch();
  // Stops right after the tap on the entry, without finishing animations, so that callers can see
  // the state before the delayed login request.
  auto openEntry = [&] {
    UIDriver::tap(screen->navTitleVw());
    UIDriver::finishAnimations();
    UIDriver::tap(screen->recentlyReadBtn());
  };
  openEntry();
  EXPECT_FALSE(screen->isNavPopup());
  EXPECT_FALSE(window->isUserInteractionEnabled());
  // Two waits bracket the delay: no login request after 0.25 s, one after 0.35 s. The window takes
  // touches again by then.
  UIDriver::wait(0.25);
  EXPECT_FALSE(waitingForLogin());
  UIDriver::wait(0.1);
  EXPECT_TRUE(waitingForLogin());
  EXPECT_TRUE(window->isUserInteractionEnabled());
  cancelPendingLogin();
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 0) << "a cancelled login switches nothing";
  EXPECT_EQ(title(), NSLocalizedString("MyBookshelf"));

  openEntry();
  UIDriver::wait(0.35);
  ASSERT_TRUE(waitingForLogin());
  finishPendingLogin("2001000001");
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 1);
  EXPECT_EQ(title(), NSLocalizedString("RecentlyRead"));
  EXPECT_TRUE(screen->recentlyReadBtn()->isSelected());
  EXPECT_FALSE(screen->myBookshelfBtn()->isSelected());
  EXPECT_TRUE(screen->refreshBtn()->isHidden()) << "no sync button on Recently Read";
  EXPECT_TRUE(screen->myBookshelfVC()->view()->isHidden());
  const auto events = analyticsEvents();
  // Both taps count, the one whose login was cancelled and the one that went through, so the event
  // belongs to the tap and not to the switch.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Click_RecentlyRead"), 2);

  // Switching to the page already shown changes nothing.
  screen->switchToRecentlyReadView();
  // No running animation shows that the repeated switch started no transition; the title alone
  // would look the same after a needless one.
  EXPECT_EQ(CAAnimation::runningAnimationCount(), 0u);
  EXPECT_EQ(title(), NSLocalizedString("RecentlyRead"));

  // A logout brings My Shelf back with its sync button.
  AppContext::sharedContext()->userLogoutAndWaitResult();
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 0);
  EXPECT_EQ(title(), NSLocalizedString("MyBookshelf"));
  EXPECT_FALSE(screen->refreshBtn()->isHidden());
  // Being unhidden is not enough: a button left faded out would be invisible, so its alpha is
  // checked too.
  EXPECT_DOUBLE_EQ(screen->refreshBtn()->alpha(), 1);
  EXPECT_FALSE(screen->myBookshelfVC()->view()->isHidden());
  EXPECT_TRUE(screen->recentlyReadVC()->view()->isHidden());
  screen->switchToBookshelfView();
  EXPECT_EQ(CAAnimation::runningAnimationCount(), 0u);
}

TEST_F(BookshelfChannelTest, SwipesSwitchPagesOnlyForALoggedInUser) {
  launch();
  auto root = delegate->viewController()->view();
  UIDriver::swipe(root, UISwipeGestureRecognizerDirectionLeft);
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 0);
  EXPECT_FALSE(waitingForLogin()) << "a swipe never asks for a login";

  loginThroughContext("2001000001");
  UIDriver::finishAnimations();
  UIDriver::swipe(root, UISwipeGestureRecognizerDirectionLeft);
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 1);
  UIDriver::swipe(root, UISwipeGestureRecognizerDirectionRight);
  UIDriver::finishAnimations();
  EXPECT_EQ(screen->navType(), 0);
}

TEST_F(BookshelfChannelTest, TheEditButtonFollowsTheVisiblePageAndTheSyncButtonSpinsForALoggedInUser) {
  launch();
  loginThroughContext("4004");
  waitForSync();
  EXPECT_FALSE(screen->editBtn()->isEnabled()) << "an empty shelf has nothing to edit";

  // The comic is added after the login's sync has ended, so only the sync started by the button
  // can bring it.
  putOnAccountShelf("4004", "1001");
  UIDriver::tap(screen->refreshBtn());
  // These checks come before the clock runs on; waitForSync() would finish the sync and stop the
  // spin.
  ASSERT_TRUE(shelf()->isSyncing());
  EXPECT_TRUE(isSpinning());
  EXPECT_FALSE(screen->refreshBtn()->isEnabled());
  waitForSync();
  EXPECT_FALSE(isSpinning());
  EXPECT_TRUE(screen->refreshBtn()->isEnabled());
  EXPECT_TRUE(screen->editBtn()->isEnabled()) << "the sync brought a comic";
  const auto events = analyticsEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Click_SynBookshelf"), 1);

  // Recently Read without history: nothing to edit; with some, editable.
  openRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  EXPECT_FALSE(screen->editBtn()->isEnabled());
  addNumberedHistory("4004", 1, 2);
  screen->performRefreshContent();
  ASSERT_TRUE(waitForAnswer());
  EXPECT_TRUE(screen->editBtn()->isEnabled());
  UIDriver::tap(screen->editBtn());
  EXPECT_TRUE(recent->isInEditing());
  UIDriver::tap(screen->editBtn());
  EXPECT_FALSE(recent->isInEditing());
}

TEST_F(BookshelfChannelTest, SyncWhileLoggedOutAsksForALoginAndSyncsEvenAfterACancelWithoutSpinning) {
  launch();
  // The start-up sync must be over, or isSyncing() below could be true without the tap having
  // caused it.
  waitForSync();
  UIDriver::tap(screen->refreshBtn());
  EXPECT_TRUE(waitingForLogin());
  EXPECT_FALSE(shelf()->isSyncing());
  cancelPendingLogin();
  // No time passes between the cancel and this check, so the cancelled login itself lets the sync
  // go ahead.
  EXPECT_TRUE(shelf()->isSyncing()) << "the device's shelf is synchronised all the same";
  EXPECT_FALSE(isSpinning());
  EXPECT_TRUE(screen->refreshBtn()->isEnabled());
  waitForSync();
}

TEST_F(BookshelfChannelTest, EditingMyShelfHoldsTheResyncWhichEachWayOfLeavingArmsAgain) {
  launch();
  // The comic is on the account before the login, so the login's sync fills the shelf; the test
  // needs a cover to edit.
  putOnAccountShelf("5005", "1002");
  loginThroughContext("5005");
  waitForSync();
  UIDriver::finishAnimations();
  ASSERT_FALSE(screen->myBookshelfVC()->bookshelfView()->isBookCoverEmpty());
  ASSERT_TRUE(resyncPending());
  auto bar = delegate->viewController()->bottomNavBarVC();
  struct Way {
    const char* name;
    std::function<void()> leave;
  };
  const std::vector<Way> ways = {
      {"edit button", [&] { UIDriver::tap(screen->editBtn()); }},
      {"channel change", [&] { bar->setSelectedIndex(2); }},
      {"background",
       [&] { NSNotificationCenter::defaultCenter().postNotificationName(AppDidEnterBackgroundNotificationKey); }},
  };
  auto grid = screen->myBookshelfVC()->bookshelfView();
  for (const auto& way : ways) {
    // After the channel change the bar still stands on index 2, so the round that follows goes
    // back to the shelf first.
    if (bar->selectedIndex() != 0) bar->setSelectedIndex(0);
    UIDriver::finishAnimations();
    UIDriver::tap(screen->editBtn());
    ASSERT_TRUE(grid->isEditingMode()) << way.name;
    EXPECT_TRUE(screen->editBtn()->isSelected());
    EXPECT_FALSE(screen->refreshBtn()->isEnabled());
    // Entering edit mode cancels the scheduled sync, so the timer cannot start one that changes
    // the shelf under the user's selection.
    EXPECT_FALSE(resyncPending()) << way.name;
    way.leave();
    UIDriver::finishAnimations();
    EXPECT_FALSE(grid->isEditingMode()) << way.name;
    EXPECT_FALSE(screen->editBtn()->isSelected()) << way.name;
    EXPECT_TRUE(screen->refreshBtn()->isEnabled()) << way.name;
    EXPECT_TRUE(resyncPending()) << way.name;
  }
}

// Runs on a screen of its own, not on the launched program, because the screen has to be destroyed
// between the tap and the delayed login request.
TEST_F(RecentlyReadTest, TheWindowTakesTouchesAgainWhenTheScreenWentBeforeTheDelayedLogin) {
  auto screen = BookshelfViewController::create();
  window->setRootViewController(UIBGNavigationController::initWithRootViewController(screen));
  UIDriver::finishAnimations();
  screen->dropDownMenuAnimated();
  ASSERT_TRUE(screen->gestureInMainWindow());
  // Counted while the menu is open, so the number includes the recogniser the screen put on the
  // window; one less is due after the screen has gone.
  const std::size_t recognisers = window->gestureRecognizers().size();
  screen->onRecentlyReadButtonTap();
  EXPECT_FALSE(window->isUserInteractionEnabled());
  std::weak_ptr<BookshelfViewController> gone = screen;
  window->setRootViewController(nullptr);
  screen.reset();
  UIDriver::finishAnimations();
  // Both owners, the window and the local pointer, were let go. If something else kept the screen
  // alive, the checks below would say nothing about a vanished screen.
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(window->gestureRecognizers().size(), recognisers - 1) << "its tap recogniser left the window";
  UIDriver::wait(0.3);
  // The tap switched the window's touches off and the screen that did it no longer exists, so the
  // delayed step must work without it. A window left off would take no touch again. No login is
  // requested for a screen that is gone.
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_FALSE(AppContext::sharedContext()->hasWaitingLoginBlock());
}

}  // namespace
