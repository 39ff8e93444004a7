// Page display: fitting, steps, frames, fill layers, read modes and the
// rotation relayout, on chapters opened from a download folder; and the
// headless shots of a whole page and of one frame.

#include <cmath>
#include <functional>

#include "ReaderTestSupport.h"
#include "foundation/Dispatch.h"
#include "foundation/NSUserDefaults.h"
#include "host/HostRenderer.h"

namespace {

// Wide enough for expected values written with three decimals, such as -306.667 for two thirds of
// 460, and far below a point on the screen.
constexpr double kEps = 0.01;

// Both arguments are copied into locals first, so each is evaluated once even when it is a call.
// The do/while makes the macro one statement, and #actual names the failing rectangle. The checks
// are EXPECT, so one wrong edge still lets the other three be reported.
#define EXPECT_RECT_NEAR(actual, expected)                              \
  do {                                                                  \
    const CGRect a_ = (actual), e_ = (expected);                        \
    EXPECT_NEAR(a_.origin.x, e_.origin.x, kEps) << #actual;             \
    EXPECT_NEAR(a_.origin.y, e_.origin.y, kEps) << #actual;             \
    EXPECT_NEAR(a_.size.width, e_.size.width, kEps) << #actual;         \
    EXPECT_NEAR(a_.size.height, e_.size.height, kEps) << #actual;       \
  } while (0)

// Null gives false instead of a crash. Exact comparison works here because the colours compared
// have components of 0 or 1 (255 in a description arrives as 1). Alpha is not compared.
bool isColor(const UIColor::Ptr& c, double r, double g, double b) {
  return c && c->red() == r && c->green() == g && c->blue() == b;
}

// The helpers and the recorder are public because the check lambdas in the case table are not
// members of the fixture, yet call them through a PageDisplayTest reference.
class PageDisplayTest : public ReaderTest {
 public:
  using ReaderTest::recorder;
  // Opens a one-page downloaded chapter with a page image of w x h in the
  // user's read mode (0 page, 1 frame, 2 mixed) and finishes the animations.
  void openPage(int w, int h, Json frames, const std::string& background, int mode) {
    // The mode is stored before the view is made, so it is in place whenever the view comes to
    // read it.
    NSUserDefaults::standardUserDefaults().setInteger(mode, "comicReadMode");
    const Json page{{"frameNum", frames.size()},
                    {"background", background},
                    {"mobileImgWidth", w},
                    {"mobileImgHeight", h},
                    {"frame", frames}};
    // The counter gives every opening a folder name of its own (c1, c2 and so on), so a later case
    // in the same test cannot pick up pages from an earlier one.
    const std::string folder = writeChapterFolder(Json::array({page}), {pagePng(w, h)}, "c" + std::to_string(++opened_));
    makeView();
    view->showLocalComicContent(folder);
    // The wait also ends on an alert, so the image check below is what tells a shown page from a
    // failed opening. A failed ASSERT returns from this helper alone; a caller that goes on must
    // look at HasFatalFailure itself.
    ASSERT_TRUE(waitForShownOrAlert());
    ASSERT_NE(view->currtImage(), nullptr);
  }
  int drawState() const { return view->pageList()[0].drawState; }
  CGRect imageFrame() const { return view->myImgView()->frame(); }
  // Steps forward (or back) and returns the page's top edge.
  double step(bool forward) {
    // Direction and step mode are set before the draw call, which makes the move. The animations
    // are finished before the page rectangle is read, so the result belongs to a page at rest.
    view->setStepForward(forward);
    view->setStepMode(true);
    view->drawCartoonPage();
    UIDriver::finishAnimations();
    return view->pageRect().origin.y;
  }

  int opened_ = 0;
};

// One row of the display table: a page to open and the checks to run on it. The expected numbers
// in the rows count on a view of 320 x 460 points.
struct DisplayCase {
  const char* name;
  int w, h;
  Json frames;
  int mode;  // the user's choice
  // Gets the fixture as well as the view, since drawState, imageFrame, step and the recorder
  // belong to the fixture.
  std::function<void(PageDisplayTest&, CartoonPlayView&)> check;
};

TEST_F(PageDisplayTest, PagesArriveInTheWayTheirModeAndShapeAsk) {
  // The upper half of the page as its single frame, in green, so that its colour differs from the
  // red that every page in this table has.
  const Json oneFrame = Json::array({Json{{"rect", "0,0,1,0.5"}, {"background", "0,1,0"}}});
  // On a page of 320 x 460 the first frame is 0.3125 * 320 = 100 wide and 0.108696 * 460 = 50
  // high.
  const Json smallFrame =
      Json::array({Json{{"rect", "0,0,0.3125,0.108696"}, {"background", "0,0,1"}}, Json{{"rect", "0,0.5,1,0.5"}}});
  const std::vector<DisplayCase> cases = {
      {"portrait page fitted to the height, centred across", 640, 960, Json::array(), 0,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         // Height decides the scale: 460 / 960 is about 0.479, which makes the page 306.67 wide
         // and leaves 6.67 on either side. The left layer has to cover exactly that margin, while
         // the top layer has no height.
         const double s = 460.0 / 960;
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake((320 - 640 * s) / 2, 0, 640 * s, 460));
         EXPECT_RECT_NEAR(t.imageFrame(), v.pageRect());
         EXPECT_RECT_NEAR(v.leftLayer()->frame(), CGRectMake(0, 0, (320 - 640 * s) / 2, 460));
         EXPECT_RECT_NEAR(v.topLayer()->frame(), CGRectMake(0, 0, 320, 0));
         EXPECT_EQ(v.myImgView()->alpha(), 1);
       }},
      {"landscape page fitted to the width, centred down", 960, 640, Json::array(), 0,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         // Width decides the scale: 320 / 960 = 1/3, so the page is 213.33 high and bands of
         // 123.33 remain above and below it.
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake(0, (460 - 640 / 3.0) / 2, 320, 640 / 3.0));
         EXPECT_RECT_NEAR(v.topLayer()->frame(), CGRectMake(0, 0, 320, (460 - 640 / 3.0) / 2));
         EXPECT_RECT_NEAR(v.bottomLayer()->frame(), CGRectMake(0, 460 - (460 - 640 / 3.0) / 2, 320, (460 - 640 / 3.0) / 2));
         EXPECT_EQ(t.drawState(), PageDrawStateWhole);
       }},
      {"tall page in frame mode steps down to its bottom and back", 300, 2400, Json::array(), 1,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         EXPECT_TRUE(v.stepMode());
         EXPECT_EQ(t.drawState(), PageDrawStateSteps);
         // Fitted to the width, not the height: 2400 * 320 / 300 = 2560.
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake(0, 0, 320, 2560));
         EXPECT_RECT_NEAR(t.imageFrame(), CGRectMake(0, 0, 320, 2560));
         std::vector<double> tops;
         for (int i = 0; i < 8; ++i) tops.push_back(t.step(true));
         // A step is two thirds of the window height, 460 * 2 / 3 = 306.667. The seventh would
         // reach -2146.667, but the top edge stops at 460 - 2560 = -2100, where the bottom edges
         // meet. An eighth step changes nothing.
         const std::vector<double> down = {-306.667, -613.333, -920, -1226.667, -1533.333, -1840, -2100, -2100};
         for (std::size_t i = 0; i < down.size(); ++i) EXPECT_NEAR(tops[i], down[i], kEps) << i;
         EXPECT_NEAR(t.imageFrame().origin.y, -2100, kEps);  // bottom edge on the window's
         std::vector<double> back;
         for (int i = 0; i < 8; ++i) back.push_back(t.step(false));
         // Steps back are counted from the bottom position, not from the tops passed on the way
         // down. After six of them the top edge is at -260; a full seventh would give 46.667, so
         // it is cut to 0.
         EXPECT_NEAR(back[0], -2100 + 306.667, kEps);
         EXPECT_NEAR(back[6], 0, kEps);  // the last step aligns the top edge
         EXPECT_NEAR(back[7], 0, kEps);
       }},
      {"tall page in page mode is only fitted", 300, 2400, Json::array(), 0,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         EXPECT_FALSE(v.stepMode());
         // The whole height is fitted into the window: 300 * 460 / 2400 = 57.5 wide.
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake((320 - 57.5) / 2, 0, 57.5, 460));
         // Even an explicit request for a step leaves a page alone that was opened in page mode.
         t.step(true);
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake((320 - 57.5) / 2, 0, 57.5, 460));
         EXPECT_EQ(t.drawState(), PageDrawStateWhole);
       }},
      {"one-frame page in frame mode arrives as its frame", 640, 960, oneFrame, 1,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         EXPECT_FALSE(v.pageFlag());
         EXPECT_EQ(t.drawState(), PageDrawStateFrames);
         // Green is the frame's own colour; red here would mean that the layers still took the
         // page's.
         EXPECT_TRUE(isColor(v.topLayer()->backgroundColor(), 0, 1, 0));
       }},
      {"one-frame page in mixed mode arrives whole", 640, 960, oneFrame, 2,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         EXPECT_TRUE(v.pageFlag());
         EXPECT_EQ(t.drawState(), PageDrawStateWhole);
       }},
      {"a 100 x 50 frame is scaled 3.2 and centred, bands in its colour", 320, 460, smallFrame, 1,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         EXPECT_FALSE(v.pageFlag());
         // The frame of 100 x 50 could grow 320 / 100 = 3.2 times across and 460 / 50 = 9.2 times
         // down. The smaller factor wins, so that the frame stays wholly visible.
         const CGAffineTransform m = v.myImgView()->transform();
         EXPECT_NEAR(m.a, 3.2, 1e-3);
         EXPECT_NEAR(m.d, 3.2, 1e-3);
         // The image view is moved until the frame's centre lies on the window's centre. Across,
         // the scaled image is 1024 wide with its centre at 512, and the frame's centre is at 3.2
         // * 50 = 160, so the view's centre goes to 160 + 512 - 160 = 512. Down, the same sum
         // gives 230 + 736 - 80 = 886.
         EXPECT_NEAR(v.myImgView()->center().x, 160 + 1024 / 2.0 - 3.2 * 50, 0.05);
         EXPECT_NEAR(v.myImgView()->center().y, 230 + 460 * 3.2 / 2 - 3.2 * 25, 0.05);
         // The scaled frame is 160 high, which leaves (460 - 160) / 2 = 150 above and below, the
         // lower band starting at 310. Across it fills the window, so the left layer has no width.
         EXPECT_RECT_NEAR(v.topLayer()->frame(), CGRectMake(0, 0, 320, 150));
         EXPECT_RECT_NEAR(v.bottomLayer()->frame(), CGRectMake(0, 310, 320, 150));
         EXPECT_RECT_NEAR(v.leftLayer()->frame(), CGRectMake(0, 150, 0, 160));
         EXPECT_TRUE(isColor(v.topLayer()->backgroundColor(), 0, 0, 1));
         EXPECT_TRUE(isColor(v.bottomLayer()->backgroundColor(), 0, 0, 1));
         EXPECT_TRUE(isColor(v.backgroundColor(), 1, 0, 0));  // the page's own colour behind
         EXPECT_TRUE(isColor(t.recorder->lastBgColor, 1, 0, 0));
         // Expected true although the frame covers 160 of the 460 points in height.
         EXPECT_TRUE(v.frameFillsWindow());
         // 5 changes nothing; 0 shows the whole page at once.
         v.setReadMode(5);
         EXPECT_EQ(v.myReadMode(), CartoonReadModeFrame);
         EXPECT_FALSE(v.pageFlag());
         v.setReadMode(0);
         UIDriver::finishAnimations();
         EXPECT_EQ(v.myReadMode(), CartoonReadModePage);
         EXPECT_TRUE(v.pageFlag());
         EXPECT_EQ(v.currFrameIndex(), 0);
         EXPECT_RECT_NEAR(v.pageRect(), CGRectMake(0, 0, 320, 460));
         EXPECT_RECT_NEAR(t.imageFrame(), CGRectMake(0, 0, 320, 460));
         // With the whole page back, the layers change from the frame's blue to the page's red.
         EXPECT_TRUE(isColor(v.topLayer()->backgroundColor(), 1, 0, 0));
       }},
      {"a frame without width or height shows the whole page", 320, 460,
       Json::array({Json{{"rect", "0.5,0.5,0,0"}}, Json{{"rect", "0,0,1,0.5"}}}), 1,
       [](PageDisplayTest& t, CartoonPlayView& v) {
         // The page still counts as shown by frames. With no width or height there is nothing to
         // derive a scale from, so the transform stays at 1 and the whole page is painted.
         EXPECT_FALSE(v.pageFlag());
         EXPECT_NEAR(v.myImgView()->transform().a, 1, 1e-9);
         EXPECT_RECT_NEAR(t.imageFrame(), CGRectMake(0, 0, 320, 460));
         EXPECT_RECT_NEAR(v.paintRect(), CGRectMake(0, 0, 320, 460));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage(c.w, c.h, c.frames, "255,0,0", c.mode);
    // A failed ASSERT inside openPage ends that helper but not this loop, and the checks below
    // would then use a view without an image.
    if (HasFatalFailure()) return;
    c.check(*this, *view);
    view->removeFromSuperview();
  }
}

TEST_F(PageDisplayTest, TurningTheDeviceInStepsKeepsTheFractionAboveTheTop) {
  openPage(300, 2400, Json::array(), "0,0,0", 1);
  for (int i = 0; i < 3; ++i) step(true);
  // The top edge is at -920 of a height of 2560, a fraction of -0.359375. At 480 wide the page is
  // 2400 * 480 / 300 = 3840 high, so the same fraction puts the top at -1380.
  const double fraction = view->pageRect().origin.y / view->pageRect().size.height;
  ASSERT_NEAR(view->pageRect().origin.y, -920, kEps);

  view->viewRotationFromInterfaceOrientation(3);
  UIDriver::finishAnimations();
  EXPECT_EQ(view->winSize(), (CGSize{480, 300}));
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 480, 300));
  EXPECT_RECT_NEAR(view->pageRect(), CGRectMake(0, fraction * 3840, 480, 3840));
  EXPECT_RECT_NEAR(imageFrame(), view->pageRect());
  EXPECT_FALSE(view->isRotating());
  // The shadow has to move to the new right edge; at its portrait place it would lie across the
  // wider page.
  EXPECT_EQ(view->endShadowView()->frame().origin.x, 480);

  view->viewRotationFromInterfaceOrientation(1);
  UIDriver::finishAnimations();
  // The way back uses the same fraction, -0.359375 * 2560 = -920, so a turn there and back leaves
  // no drift.
  EXPECT_RECT_NEAR(view->pageRect(), CGRectMake(0, -920, 320, 2560));
  // The page keeps stepping from there.
  EXPECT_NEAR(step(true), -1226.667, kEps);
}

TEST_F(PageDisplayTest, PagesAreDecodedJustLargeEnoughForTheirWayOfShowing) {
  // A 1600 x 2400 JPEG shown whole in 320 x 460 at scale 2 needs 613 pixels
  // across: DCT scaling by 1/2 gives 800 (3/8 would give 600, too few).
  struct Case {
    const char* name;
    int mode;
    Json frames;
    int pixelWidth;
    int inFrameMode;  // after a change from page mode to frame mode (0: none made)
  };
  // A quarter of 1600 is 400 pixels, while the frame is shown 320 points or 640 pixels wide. Even
  // the full image has fewer than that, so no reduced decode will do.
  const Json quarterFrame = Json::array({Json{{"rect", "0,0,0.25,0.1"}}, Json{{"rect", "0,0,1,1"}}});
  const std::vector<Case> cases = {
      {"page mode", 0, Json::array(), 800, 800},  // no frames: whole and steps need no more
      {"page mode, then a frame of a quarter of the width", 0, quarterFrame, 800, 1600},
      {"frame mode, a frame of a quarter of the width", 1, quarterFrame, 1600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NSUserDefaults::standardUserDefaults().setInteger(c.mode, "comicReadMode");
    const Json page{{"frameNum", c.frames.size()}, {"mobileImgWidth", 1600}, {"mobileImgHeight", 2400}, {"frame", c.frames}};
    makeView();
    // The case names differ, so they serve as folder names too.
    view->showLocalComicContent(writeChapterFolder(Json::array({page}), {pageJpeg(1600, 2400)}, c.name));
    ASSERT_TRUE(waitForShownOrAlert());
    ASSERT_NE(view->currtImage(), nullptr);
    EXPECT_EQ(view->currtImage()->pixelWidth(), c.pixelWidth);
    EXPECT_EQ(view->currtImage()->size(), (CGSize{1600, 2400}));  // geometry in the file's pixels
    if (c.inFrameMode) {
      // Frames show the page larger: a change of mode decodes it again, on
      // a worker, and the sharper image replaces the one shown.
      const int mainDecodes = CartoonPlayView::mainThreadDecodeCount();
      view->setReadMode(1);
      // The worker has to finish before the clock is drained: drained earlier, it could miss the
      // result that the worker hands back.
      Dispatch::waitGlobalIdle();
      clock.drain();
      EXPECT_EQ(view->currtImage()->pixelWidth(), c.inFrameMode);
      EXPECT_EQ(view->myImgView()->image(), view->currtImage());
      EXPECT_EQ(view->currtImage()->size(), (CGSize{1600, 2400}));
      // An unchanged count shows that the second decode did not hold up the main thread.
      EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), mainDecodes);
    }
    view->removeFromSuperview();
  }
}

// ---- Headless shots ----

class PageShotTest : public PageDisplayTest {
 protected:
  // Renders the key window to a file and reads the picture back from it, so the checks see what
  // was written. Null when the file cannot be loaded, which callers must test before they take
  // pixels.
  CGImageRef shoot(const std::string& name) {
    const std::string path = std::string(KL_BINARY_DIR) + "/screens/reader/" + name + ".png";
    auto status = HostRenderer::renderKeyWindowToPNG(path);
    EXPECT_TRUE(status.ok());
    auto image = UIImage::imageWithContentsOfFile(path);
    return image ? image->CGImage() : nullptr;
  }
  // The pixel under a window point.
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    // The shot has two pixels to a point, so window point (160, 100) is pixel (320, 200).
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
};

TEST_F(PageShotTest, WholePageAndOneFrameWithItsFillLayers) {
  // Page mode: a 640 x 960 page fitted whole, margins in its colour (blue).
  openPage(640, 960, Json::array(), "0,0,1", 0);
  auto whole = shoot("page-whole");
  ASSERT_NE(whole, nullptr);
  // The margin is 6.67 points wide, so x = 2 lies well inside it.
  EXPECT_EQ(at(whole, 2, 250), (RGBA8{0, 0, 255, 255}));      // left margin (window y = 20 + view y)
  // The page is scaled by 460 / 960 and its bands are a third of it, 320 image pixels each. View y
  // 80 is image y 167, in the first band; view y 400 is about 835, in the last.
  EXPECT_EQ(at(whole, 160, 20 + 80), (RGBA8{0xE0, 0xC0, 0x80, 255}));  // first band of the page
  EXPECT_EQ(at(whole, 160, 20 + 400), (RGBA8{0xC0, 0xE0, 0x80, 255}));  // last band
  view->removeFromSuperview();

  // Frame mode: the middle band as a frame, bands above and below in the
  // frame's colour (red).
  const Json frames = Json::array({Json{{"rect", "0,0.3333,1,0.3333"}, {"background", "255,0,0"}},
                                   Json{{"rect", "0,0,1,1"}, {"background", "0,0,0"}}});
  openPage(640, 960, frames, "0,0,1", 1);
  auto frame = shoot("page-frame");
  ASSERT_NE(frame, nullptr);
  // Scaled by 320 / 640 = 0.5 the frame is 160 points high, which leaves 150 above and below. The
  // samples are taken in the middle of either band and in the middle of the window, away from the
  // edges.
  const double band = (460 - 320.0 / 640 * 320) / 2;  // the frame is 640 x 320 image points
  EXPECT_EQ(at(frame, 160, 20 + band / 2), (RGBA8{255, 0, 0, 255}));
  EXPECT_EQ(at(frame, 160, 20 + 460 - band / 2), (RGBA8{255, 0, 0, 255}));
  EXPECT_EQ(at(frame, 160, 20 + 230), (RGBA8{0x80, 0xC0, 0xE0, 255}));  // the frame: the middle band
}

}  // namespace
