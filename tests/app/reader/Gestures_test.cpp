// The page view's gestures through the real touch path: the tap zones, the
// double tap, pinches, swipes, drags of a zoomed page and taps on buttons.

#include <cmath>

#include "ReaderTestSupport.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UIButton.h"

namespace {

// Sends touches to the page view and checks the page index, zoom and menu state they leave behind.
// Tests start from openMiddlePage at index 1, so a move either way has a page to land on. After a
// touch, time has to run on before state is read: a single tap counts only once the double tap has
// failed, and a page turned to is decoded off the main thread. Pages of 320 x 460 fill the window
// exactly; 640 x 800 ones are fitted at half size for the zoom and drag tests.
class GesturesTest : public ReaderTest {
 protected:
  // Opens page 2 of a three-page downloaded chapter in page mode; each page
  // is w x h, fitted into the 320 x 460 window.
  void openMiddlePage(int w, int h) {
    NSUserDefaults::standardUserDefaults().setInteger(0, "comicReadMode");
    Json pages = Json::array();
    std::vector<Data> images;
    for (int i = 0; i < 3; ++i) {
      pages.push_back(Json{{"mobileImgWidth", w}, {"mobileImgHeight", h}});
      images.push_back(pagePng(w, h));
    }
    const std::string folder = writeChapterFolder(pages, images);
    makeView(1);
    view->setBookId("b1");
    view->setChapterId("c1");
    view->showLocalComicContent(folder);
    ASSERT_TRUE(waitForShownOrAlert());
    // The wait before this also ends on an alert, so the image is what shows that the chapter
    // opened.
    ASSERT_NE(view->currtImage(), nullptr);
  }
  // A single tap, then long enough for the double tap to fail.
  void tapAt(CGPoint p) {
    UIDriver::tap(view, p);
    UIDriver::wait(0.5);
    ASSERT_TRUE(waitForDecodedPage());
  }
  // Finishing the animations lets imageFrame give the final zoomed frame. No decode is awaited,
  // since a zoom keeps the same page.
  void doubleTapAt(CGPoint p) {
    UIDriver::doubleTap(view, p);
    UIDriver::wait(0.1);
    UIDriver::finishAnimations();
  }
  // The wait of tapAt for pans and pinches, which may also end in a page turn.
  void settleGesture() {
    UIDriver::wait(0.5);
    ASSERT_TRUE(waitForDecodedPage());
  }
  CGRect imageFrame() const { return view->myImgView()->frame(); }
};

TEST_F(GesturesTest, TapZonesMoveBackwardForwardOrToggleTheMenu) {
  openMiddlePage(320, 460);
  struct Case {
    CGPoint at;
    const char* effect;  // "backward", "forward", "menu"
  };
  // At mid-height x = 160 is the menu, but x = 200 goes backward near the top and forward near the
  // bottom; x = 40 and x = 300 keep their direction at the heights tried.
  const std::vector<Case> cases = {
      {{40, 230}, "backward"}, {{160, 230}, "menu"},    {{300, 230}, "forward"}, {{200, 50}, "backward"},
      {{300, 50}, "forward"},  {{200, 420}, "forward"}, {{40, 420}, "backward"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    recorder->clear();
    const bool menuHidden = view->hideMenu();
    tapAt(c.at);
    const std::string effect = c.effect;
    if (effect == "menu") {
      EXPECT_EQ(view->displayPageIndex(), 1);
      EXPECT_EQ(view->hideMenu(), !menuHidden);
      EXPECT_TRUE(recorder->has(menuHidden ? "showMenu:YES" : "showMenu:NO"));
      tapAt(c.at);  // hidden again
      EXPECT_TRUE(view->hideMenu());
    } else {
      EXPECT_EQ(view->displayPageIndex(), effect == "backward" ? 0 : 2);
      // jumpPage counts from 1, so this returns to index 1 for the next case.
      view->jumpPage(2);
      ASSERT_TRUE(waitForDecodedPage());
    }
  }
}

TEST_F(GesturesTest, ShownMenuPausesAutoplayAndAForwardTapDoesNotMove) {
  openMiddlePage(320, 460);
  view->autoPlay();
  // Both taps together take about a second, short of the default 3-second interval, so the timer
  // cannot turn the page here.
  tapAt({160, 230});
  ASSERT_FALSE(view->hideMenu());
  // 1 is paused; 0 is stopped and 2 playing.
  EXPECT_EQ(view->autoPlayMode(), 1);
  tapAt({300, 230});
  EXPECT_EQ(view->displayPageIndex(), 1) << "paused autoplay: a forward tap does not move";
}

TEST_F(GesturesTest, DoubleTapZoomsTwiceKeepingTheTappedEdgeThenReturns) {
  openMiddlePage(640, 800);  // fitted 320 x 400, 30 points from the top
  const CGRect fitted = view->pageRect();
  ASSERT_DOUBLE_EQ(fitted.size.width, 320);
  // At 640 wide with its right edge at 320, the page starts at x = -320; a tap in the centre gives
  // -160.
  doubleTapAt({319, 230});
  EXPECT_NEAR(imageFrame().size.width, 640, 0.01);
  EXPECT_NEAR(CGRectGetMaxX(imageFrame()), 320, 1.0) << "the page's right edge stays at the window's";
  EXPECT_NEAR(imageFrame().origin.y + imageFrame().size.height / 2, 230, 0.01);
  EXPECT_EQ(view->displayPageIndex(), 1);
  doubleTapAt({160, 230});
  EXPECT_NEAR(imageFrame().origin.x, fitted.origin.x, 0.01);
  EXPECT_NEAR(imageFrame().origin.y, fitted.origin.y, 0.01);
  EXPECT_NEAR(imageFrame().size.width, fitted.size.width, 0.01);
}

TEST_F(GesturesTest, PinchesSpringBackInsideOneToTwoTimesTheFittedSize) {
  openMiddlePage(640, 800);
  struct Case {
    double from, to, width;
  };
  // The scales are 2.6, held to 2 (640 wide), 0.7, raised to 1 (320), and 1.5, kept as it is
  // (480).
  for (const Case& c : std::vector<Case>{{100, 260, 640}, {200, 140, 320}, {100, 150, 480}}) {
    SCOPED_TRACE(c.to / c.from);
    UIDriver::pinch(view, {160, 230}, c.from, c.to);
    settleGesture();
    EXPECT_NEAR(view->paintRect().size.width, c.width, 0.5);
    EXPECT_NEAR(imageFrame().size.width, c.width, 0.5);
    EXPECT_FALSE(view->isPinching());
    EXPECT_EQ(view->displayPageIndex(), 1);
    // The factor applies to the current size: after the first case 320 / 640 = 0.5 brings the page
    // back to fitted.
    view->zoomInImage(view->pageRect().size.width / view->paintRect().size.width);
    UIDriver::finishAnimations();
  }
}

TEST_F(GesturesTest, SwipesTurnThePageOnlyBeyondSixtyPoints) {
  openMiddlePage(320, 460);
  UIDriver::pan(view, {200, 230}, {150, 230});
  settleGesture();
  EXPECT_EQ(view->displayPageIndex(), 1) << "50 points";
  UIDriver::pan(view, {200, 230}, {130, 230});
  settleGesture();
  EXPECT_EQ(view->displayPageIndex(), 2) << "70 points to the left: forward";
  UIDriver::pan(view, {100, 230}, {170, 230});
  settleGesture();
  EXPECT_EQ(view->displayPageIndex(), 1) << "70 points to the right: backward";
}

TEST_F(GesturesTest, ZoomedPageDraggedPastItsLeftEdgeMovesBackOrSnapsBack) {
  openMiddlePage(640, 800);
  doubleTapAt({160, 230});  // 640 wide, from x = -160
  ASSERT_NEAR(imageFrame().origin.x, -160, 0.01);
  // The left edge 40 points inside the window: it snaps back to the edge.
  UIDriver::pan(view, {100, 230}, {300, 230});
  settleGesture();
  EXPECT_EQ(view->displayPageIndex(), 1);
  // Still zoomed and now flush with the window's left edge, which is where the next drag starts.
  EXPECT_NEAR(imageFrame().origin.x, 0, 0.01);
  // From x = 0, 80 points inside: backward.
  UIDriver::pan(view, {100, 230}, {180, 230});
  settleGesture();
  EXPECT_EQ(view->displayPageIndex(), 0);
}

TEST_F(GesturesTest, ForwardTapOnAZoomedPageReturnsToTheFittedSizeThenMoves) {
  openMiddlePage(640, 800);
  doubleTapAt({160, 230});
  ASSERT_NEAR(view->paintRect().size.width, 640, 0.01);
  // Keeps the next tap apart from the double tap, so that it counts as a single one.
  UIDriver::wait(0.5);
  UIDriver::tap(view, CGPoint{300, 230});
  UIDriver::wait(0.5);
  EXPECT_EQ(view->displayPageIndex(), 2);
  UIDriver::finishAnimations();
  EXPECT_NEAR(view->paintRect().size.width, 320, 0.01);
  EXPECT_DOUBLE_EQ(view->myDuration(), CartoonPlayView::kDisplayDuration);
}

TEST_F(GesturesTest, TapOnAButtonIsNotTakenByThePageView) {
  openMiddlePage(320, 460);
  // Covers x 260 to 320 and y 200 to 260, inside the forward zone, so an unclaimed tap at its
  // centre would turn the page.
  auto button = UIButton::create(CGRectMake(260, 200, 60, 60));
  int pressed = 0;
  button->addTarget(this, [&](UIControl&, const std::shared_ptr<UIEvent>&) { ++pressed; }, UIControlEventTouchUpInside);
  view->addSubview(button);
  tapAt({290, 230});
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(view->displayPageIndex(), 1);
  doubleTapAt({290, 230});
  EXPECT_NEAR(view->paintRect().size.width, view->pageRect().size.width, 0.01) << "no zoom either";
}

}  // namespace
