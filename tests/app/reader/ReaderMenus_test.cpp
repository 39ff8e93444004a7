// The reader's bars through the touch path: what works while the loading
// screen shows, the 3-second auto-hide and the centre tap, the page slider
// holding the menus, brightness, the comment button and the orientation
// lock.

#include <fstream>

#include "ReaderScreenTest.h"
#include "reader/CartoonSettingViewController.h"
#include "community/comments/CommentViewController.h"
#include "graphics/NSStringDrawing.h"
#include "community/share/SharePlatformListViewController.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"

namespace {

class ReaderMenusTest : public ReaderScreenTest {
 protected:
  // The top bar stands for both bars here.
  static bool shown(const CartoonViewController::Ptr& reader) { return !reader->myTopView()->isHidden(); }
  // A tap in the middle of the reader's view.
  static void tapCentre(const CartoonViewController::Ptr& reader) {
    UIDriver::tap(reader->view());
    UIDriver::wait(0.4);  // a single tap waits for the double tap to fail
    UIDriver::finishAnimations();
  }
  // Analytics events written so far, as "id" or "id:label".
  static std::vector<std::string> analyticsEvents() {
    std::vector<std::string> events;
    // If no log has been written yet, the stream fails to open, the loop does not run and the list
    // is empty.
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      // With exceptions switched off, a broken line gives a discarded value. That is no object, so
      // the next line skips it and the reading goes on.
      const Json entry = Json::parse(line, nullptr, false);
      if (!entry.is_object() || entry.value("type", "") != "event") continue;
      const std::string label = entry.value("label", "");
      // An event without a label, or with an empty one, is listed by its id alone, without the
      // colon.
      events.push_back(entry.value("id", "") + (label.empty() ? "" : ":" + label));
    }
    return events;
  }
  static std::string commentTitle(const CartoonViewController::Ptr& reader) {
    return reader->myCommentBtn()->titleForState(UIControlStateNormal).value_or("");
  }
};

TEST_F(ReaderMenusTest, WhileTheLoadingScreenShowsOnlyBackAndHelpWork) {
  // The test needs the loading screen to stay up to its end, so the request for the description
  // goes to a listener that must leave it unanswered. Declared before the reader, it also outlives
  // the local reader pointer.
  SilentListener silent;
  auto reader = openOnline(props({{"jsonUrl", silent.url()}}));
  ASSERT_TRUE(reader && reader->comicViewCtrl());
  // The menus show when the reader opens, so the first tap hides them and the second brings them
  // back.
  tapCentre(reader);
  EXPECT_FALSE(shown(reader)) << "a centre tap on the loading screen toggles the menus";
  tapCentre(reader);
  ASSERT_TRUE(shown(reader));

  // Each button is tapped although it is disabled. The checks after the loop then show that no tap
  // had an effect: no lock, no brightness or play state, no share sheet.
  for (const auto& button : {reader->myLockScreenBtn(), reader->myBrightBtn(), reader->myPlayBtn(),
                             reader->myShareBtn(), reader->mySetupBtn()}) {
    EXPECT_FALSE(button->isEnabled());
    UIDriver::tap(button);
  }
  EXPECT_FALSE(reader->lockScreen());
  EXPECT_FALSE(reader->myBrightBtn()->isSelected());
  EXPECT_FALSE(reader->myPlayBtn()->isSelected());
  EXPECT_EQ(reader->sharePlatformList(), nullptr);
  EXPECT_FALSE(reader->playSlider()->isUserInteractionEnabled());

  UIDriver::tap(reader->myHelpBtn());
  ASSERT_TRUE(reader->helpViewController());
  UIDriver::tap(reader->helpViewController()->view());
  UIDriver::finishAnimations();
  EXPECT_EQ(reader->helpViewController(), nullptr);

  // The help has hidden the bars, so they are brought back before the back button is tapped.
  reader->showMenu(true);
  UIDriver::finishAnimations();
  UIDriver::tap(reader->myDirBtn());
  UIDriver::finishAnimations();
  EXPECT_EQ(nav->topViewController(), rootScreen);
}

TEST_F(ReaderMenusTest, MenusHideThreeSecondsAfterShowingAndACentreTapBringsThemBack) {
  auto reader = openAndShow();
  ASSERT_TRUE(reader && shown(reader));
  EXPECT_TRUE(reader->myLockScreenBtn()->isEnabled()) << "pages arrived: the controls work";
  // The two waits lie on either side of the limit: at 2.9 seconds the menus must still show, and
  // at 3.1 they must be gone.
  UIDriver::wait(2.9);
  UIDriver::finishAnimations();
  EXPECT_TRUE(shown(reader));
  UIDriver::wait(0.2);
  UIDriver::finishAnimations();
  EXPECT_FALSE(shown(reader));
  EXPECT_TRUE(reader->cartoonPlayView()->hideMenu());
  // A hidden top bar also stands its own height above the view, ready to slide down again.
  EXPECT_EQ(reader->myTopView()->frame().origin.y, -reader->myTopView()->frame().size.height);

  tapCentre(reader);
  EXPECT_TRUE(shown(reader));
  EXPECT_FALSE(reader->cartoonPlayView()->hideMenu());
  EXPECT_EQ(reader->myTopView()->frame().origin.y, 0);
  // The bottom bar is back in place when its lower edge meets the lower edge of the view.
  EXPECT_EQ(CGRectGetMaxY(reader->myBtmView()->frame()), reader->view()->frame().size.height);
}

TEST_F(ReaderMenusTest, CentreTapsAnswerFromTheMomentTheFirstPageShows) {
  // Opened at the start and at a later page: from the first page on, with
  // the menus just shown and their auto-hide still pending, every centre tap
  // toggles them, as it does after a page turn.
  for (const Json& opening : {props(), props({{"pageNo", "5"}})}) {
    SCOPED_TRACE(opening.value("pageNo", "1"));
    auto reader = openOnline(opening);
    ASSERT_TRUE(reader);
    // The first page counts as showing once the loading screen is gone, an image is set and the
    // page is no longer loading. The taps start at that moment, with no further waiting.
    ASSERT_TRUE(waitFor([&] {
      auto page = reader->cartoonPlayView();
      return !reader->comicViewCtrl() && page && page->currtImage() && !page->isLoading();
    }));
    ASSERT_TRUE(shown(reader)) << "the menus show with the first page";
    // Starts as true because the menus have just been seen to show; each tap then turns it over,
    // so the four taps expect hidden, shown, hidden, shown.
    bool expected = true;
    for (int tap = 0; tap < 4; ++tap) {
      UIDriver::tap(reader->view());
      // At 0.8 seconds a tap, the auto-hide that follows a show has no time to run before the next
      // check, so a change is due to the tap itself.
      UIDriver::wait(0.8);  // the double tap's window, then the 0.3 s slide
      expected = !expected;
      EXPECT_EQ(shown(reader), expected) << "tap " << tap;
      // The page view keeps its own flag for the menus, and it must agree with the bars after
      // every tap.
      EXPECT_EQ(reader->cartoonPlayView()->hideMenu(), !expected) << "tap " << tap;
    }
    reader.reset();
    closeEverything();
    resetNavigation();
  }
}

TEST_F(ReaderMenusTest, DraggingThePageSliderHoldsTheMenusAndReleasingAtTheLeftEndOpensPageOne) {
  auto reader = openAndShow(props({{"pageNo", "5"}}));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->myPageLabel()->text(), "5/10");
  auto slider = reader->playSlider();
  ASSERT_TRUE(slider);

  // The thumb's centre is in the slider's coordinates, while the touches need those of the window,
  // so every point is converted.
  CGPoint at = slider->thumb()->center();
  auto touches = UIDriver::touchDown(window, {UIDriver::toWindow(slider, at)});
  for (int i = 1; i <= 20; ++i) {
    UIDriver::wait(0.25);  // five seconds of dragging in all
    // Each step goes 10 points to the left and stops at -30, beyond the slider's left end, so the
    // finger finishes outside the track.
    at.x = std::max(-30.0, at.x - 10);
    UIDriver::touchMove(touches, {UIDriver::toWindow(slider, at)});
  }
  UIDriver::finishAnimations();
  EXPECT_TRUE(shown(reader)) << "the menus stay while the slider is dragged";
  // The label follows the finger: it already reads page 1 while the touch is still down.
  EXPECT_EQ(reader->myPageLabel()->text(), "1/10");
  UIDriver::touchUp(touches);
  UIDriver::finishAnimations();
  EXPECT_EQ(reader->currtPage(), 1) << "the far left is page 1, not 0";
  EXPECT_EQ(slider->value(), 1);
  // The slider and currtPage count from 1 and the page view from 0, so page 1 is index 0.
  EXPECT_EQ(reader->cartoonPlayView()->displayPageIndex(), 0);
  // Timed from the release: still showing after 2.9 seconds, gone after 3.1. The five seconds of
  // dragging do not count.
  UIDriver::wait(2.9);
  UIDriver::finishAnimations();
  EXPECT_TRUE(shown(reader));
  UIDriver::wait(0.2);
  UIDriver::finishAnimations();
  EXPECT_FALSE(shown(reader)) << "the auto-hide starts again on release";
}

TEST_F(ReaderMenusTest, BrightnessDimsThePageAndIsKeptForTheNextReader) {
  auto reader = openAndShow();
  ASSERT_TRUE(reader);
  // The overlay's alpha is 1 less the slider's value: 1 gives a clear overlay, and 0.3 gives 0.7.
  EXPECT_EQ(reader->brightnessOverlay()->alpha(), 0) << "nothing stored: a clear overlay";
  EXPECT_FLOAT_EQ(reader->myBrightSlider()->value(), 1);
  // The button swaps the bar's contents, with the brightness slider taking the place of the player
  // controls.
  UIDriver::tap(reader->myBrightBtn());
  EXPECT_TRUE(reader->myBrightBtn()->isSelected());
  EXPECT_TRUE(reader->myPlayerView()->isHidden());
  EXPECT_FALSE(reader->myBrightSlider()->isHidden());
  reader->myBrightSlider()->simulateSlide(0);
  // Sliding to 0 stops at 0.3, the lowest value, so the page can never go fully black.
  EXPECT_FLOAT_EQ(reader->myBrightSlider()->value(), 0.3f);
  EXPECT_NEAR(reader->brightnessOverlay()->alpha(), 0.7, 1e-6) << "the lowest position is the darkest";
  // The overlay lies above everything in the reader, so it has to let touches through to the page
  // and the bars.
  EXPECT_FALSE(reader->brightnessOverlay()->isUserInteractionEnabled());
  EXPECT_EQ(reader->view()->subviews().back(), reader->brightnessOverlay()) << "it dims both bars too";

  // The first reader must be gone altogether before the next can open; the brightness it left is
  // then read back from storage.
  ASSERT_TRUE(leave(reader));
  reader.reset();
  clock.drain();
  auto next = openAndShow();
  ASSERT_TRUE(next);
  EXPECT_NEAR(next->brightnessOverlay()->alpha(), 0.7, 1e-6);
  EXPECT_NEAR(next->myBrightSlider()->value(), 0.3, 1e-6);
}

TEST_F(ReaderMenusTest, CommentButtonShowsTheCountOfItsOwnComicOnly) {
  setSwitch("comment_count_mode", "error");  // the service's own count stays out
  struct Case {
    // Json, so that a count can be given both as a number and as text; both must lead to the same
    // title.
    Json count;
    const char* title;
  };
  // A count of 0 gets the title that invites a first review; any other count in the table goes in
  // front of the word for reviews.
  const Case cases[] = {{0, "写书评"}, {"0", "写书评"}, {12, "12书评"}, {"12", "12书评"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count.dump());
    auto reader = openOnline(props({{"commentCount", c.count}}));
    ASSERT_TRUE(reader);
    EXPECT_EQ(commentTitle(reader), c.title);
    EXPECT_FALSE(reader->myCommentBtn()->isHidden());
    reader->showMenu(true);  // cancels the reader's delayed messages, not the slide-in
    // Gives the slide-in time to start and end, so that the frame read below is the final one.
    UIDriver::wait(1);
    UIDriver::finishAnimations();
    const CGRect frame = reader->myCommentBtn()->frame();
    EXPECT_EQ(CGRectGetMaxX(frame), reader->myTopView()->frame().size.width - 14) << "slid in to its place";
    reader.reset();
    closeEverything();
    resetNavigation();
  }

  auto reader = openOnline(props());
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->myCommentBtn()->isHidden()) << "no count yet";
  // Posts what the rest of the app would post when a count changes; the reader gets it only
  // through the notification centre.
  auto post = [](Json info) {
    NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr, std::move(info));
  };
  post({{"bookId", "1002"}, {"newCount", 40}});
  EXPECT_TRUE(reader->myCommentBtn()->isHidden()) << "another comic's count";
  // "newCount" replaces the count and "addCount" is added to it: 7, then 7 + 2 = 9.
  post({{"bookId", "1001"}, {"newCount", 7}});
  EXPECT_EQ(commentTitle(reader), "7书评");
  post({{"bookId", "1001"}, {"addCount", 2}});
  EXPECT_EQ(commentTitle(reader), "9书评");
  // 9 - 20 would be -11. The button then shows the same title as for a count of 0, not a negative
  // number.
  post({{"bookId", "1001"}, {"addCount", -20}});
  EXPECT_EQ(commentTitle(reader), "写书评");
}

// A count that arrives while the button slides in (the service's answer
// after the one handed over) shows whole once the button stands.
TEST_F(ReaderMenusTest, ACountArrivingDuringTheSlideInShowsWhole) {
  setSwitch("comment_count_mode", "error");
  // Starts with one digit, so the title that arrives later is wider and the button has to grow
  // while it is moving.
  auto reader = openOnline(props({{"commentCount", 6}}));
  ASSERT_TRUE(reader);
  UIDriver::wait(0.3);  // mid-way through the slide-in
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                              Json{{"bookId", "1001"}, {"newCount", 52}});
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  auto button = reader->myCommentBtn();
  EXPECT_EQ(commentTitle(reader), "52书评");
  // Brings the label's frame up to date before it is measured.
  button->layoutIfNeeded();
  const double textWidth = NSStringDrawing::sizeWithFont("52书评", button->titleLabel()->font()).width;
  // The label must be at least as wide as the text, or the title would be cut short. The 0.01
  // allows for rounding.
  EXPECT_GE(button->titleLabel()->frame().size.width + 0.01, textWidth);
  // The right edge keeps its place 14 points from the end of the bar, so the wider title makes the
  // button grow to the left.
  EXPECT_EQ(CGRectGetMaxX(button->frame()), reader->myTopView()->frame().size.width - 14);
}

TEST_F(ReaderMenusTest, LockedInLandscapeTheReaderStaysThereUntilUnlocked) {
  auto reader = openAndShow();
  ASSERT_TRUE(reader);
  auto& device = UIDevice::currentDevice();
  auto app = UIApplication::sharedApplication();
  // Turns the device, makes the controllers take up the new orientation and lets the rotation end,
  // so each check sees the final state.
  const auto turn = [&](UIDeviceOrientation orientation) {
    device.setOrientation(orientation);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
  };
  // Device left gives interface right, as the two are mirrored in UIKit.
  turn(UIDeviceOrientationLandscapeLeft);
  ASSERT_EQ(app->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
  EXPECT_EQ(reader->myInterFaceOrientation(), UIInterfaceOrientationLandscapeRight);
  // The view is 300 points high, as the status bar takes 20 of the screen's 320. The brightness
  // overlay has the full 320.
  EXPECT_EQ(reader->view()->frame(), CGRectMake(0, 0, 480, 300));
  EXPECT_EQ(reader->brightnessOverlay()->frame(), CGRectMake(0, 0, 480, 320));

  // The menus may have hidden themselves by now, and the lock button has to be on screen to be
  // tapped.
  reader->showMenu(true);
  UIDriver::finishAnimations();
  UIDriver::tap(reader->myLockScreenBtn());
  ASSERT_TRUE(reader->lockScreen());
  EXPECT_TRUE(reader->myLockScreenBtn()->isSelected());
  turn(UIDeviceOrientationPortrait);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationLandscapeRight) << "locked";
  // The other landscape is refused as well as portrait, so the lock holds one exact orientation
  // and not landscape in general.
  turn(UIDeviceOrientationLandscapeRight);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationLandscapeRight) << "locked to the one it was in";

  reader->showMenu(true);
  UIDriver::finishAnimations();
  UIDriver::tap(reader->myLockScreenBtn());
  ASSERT_FALSE(reader->lockScreen());
  // Unlocking lets the next turn through. The view is back at 320 by 460, again 20 points short of
  // the screen.
  turn(UIDeviceOrientationPortrait);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_EQ(reader->view()->frame(), CGRectMake(0, 0, 320, 460));
  turn(UIDeviceOrientationPortraitUpsideDown);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationPortrait) << "never upside down";
  turn(UIDeviceOrientationLandscapeRight);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationLandscapeLeft);
}

// Goes through the buttons one screen at a time, closing each screen before the next tap, and
// reads the analytics log once at the end.
TEST_F(ReaderMenusTest, BarButtonsOpenTheirScreensAndReportTheirEvents) {
  setSwitch("comment_count_mode", "error");
  auto reader = openAndShow(props({{"commentCount", 12},
                                   {"authorId", "9001"},
                                   {"shareImgUrl", "http://img.example/c.jpg"},
                                   {"description", "少女驾驶旧货船"}}));
  ASSERT_TRUE(reader && waitForNoOverlay());
  // The lock button comes twice, to lock and then unlock, which gives both of its events and
  // leaves the reader unlocked. Share comes last because its sheet covers the other buttons.
  for (const auto& button : {reader->myLockScreenBtn(), reader->myLockScreenBtn(), reader->myBrightBtn(),
                             reader->myShareBtn()}) {
    // Shown again before each tap, so that no button is tapped while the bars are hidden.
    reader->showMenu(true);
    UIDriver::finishAnimations();
    UIDriver::tap(button);
  }
  // The reader hands out the sheet under a more general type; the cast also proves that the right
  // screen was opened.
  auto share = std::dynamic_pointer_cast<SharePlatformListViewController>(reader->sharePlatformList());
  ASSERT_TRUE(share);
  EXPECT_TRUE(share->isShown());
  EXPECT_EQ(share->sourcePage(), 3);
  EXPECT_EQ(share->prevVC(), reader);
  EXPECT_EQ(share->comicId(), "1001");
  EXPECT_EQ(share->chapterId(), "100101");
  EXPECT_EQ(share->authorId(), "9001");
  EXPECT_EQ(share->comicName(), "星河旅人");
  EXPECT_EQ(share->shareImgUrl(), "http://img.example/c.jpg");
  EXPECT_EQ(share->description(), "少女驾驶旧货船");
  // The sheet lies over the window: it goes before the next button.
  share->hide();
  UIDriver::finishAnimations();
  EXPECT_FALSE(share->isShown());
  reader->showMenu(true);
  UIDriver::finishAnimations();
  UIDriver::tap(reader->mySetupBtn());
  UIDriver::finishAnimations();
  // The settings screen covers the reader until its back button closes it.
  auto settingsNav = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_TRUE(settingsNav);
  auto settings = std::dynamic_pointer_cast<CartoonSettingViewController>(settingsNav->topViewController());
  ASSERT_TRUE(settings);
  UIDriver::tap(settings->backBtn());
  UIDriver::finishAnimations();
  EXPECT_EQ(nav->presentedViewController(), nullptr);

  // The comment list covers the reader as a modal screen: the reader
  // reports its progress as it disappears.
  UIDriver::wait(1);
  reader->showMenu(true);
  UIDriver::finishAnimations();
  UIDriver::tap(reader->myCommentBtn());
  UIDriver::finishAnimations();
  auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_TRUE(presented);
  auto comments = std::dynamic_pointer_cast<CommentViewController>(presented->topViewController());
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->bookId(), "1001");
  EXPECT_EQ(comments->bookName(), "星河旅人");
  EXPECT_EQ(comments->lastReadChapterId(), "100101");
  EXPECT_FALSE(comments->isPerformWriteComment()) << "the button shows a count: the list is not empty";
  EXPECT_EQ(comments->authorId(), "9001");
  // The comment list alone makes the reader send its report here; the reader has not been left.
  // The request goes out later, hence the wait.
  ASSERT_TRUE(waitFor([&] { return !readerRequests("/index.php/phclient/index").empty(); }));

  const auto events = analyticsEvents();
  // Every event must be in the log, but neither the order nor further events matter.
  for (const char* expected : {"Comic_Lock:锁定", "Comic_Lock:解锁", "Comic_Light", "Comic_Shared:点击分享",
                               "Comic_Setting", "Comic_RComment", "Comic_Read_Time"}) {
    EXPECT_NE(std::find(events.begin(), events.end(), expected), events.end()) << expected;
  }
}

}  // namespace
