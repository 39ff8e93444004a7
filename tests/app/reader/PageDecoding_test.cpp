// Pages moved to are decoded off the main thread: a turn back, a slider
// jump, a page not decoded ahead. The page shown before stays until the
// image is back, the window keeps turning meanwhile, and the decode of a
// page the user has already left is dropped.

#include <functional>

#include "OutsideBounds.h"
#include "ReaderTestSupport.h"
#include "foundation/Dispatch.h"
#include "foundation/NSUserDefaults.h"
#include "host/HostRenderer.h"

namespace {

// The demo service's 8192 x 8192 PNG: grey bands 512 rows high, black
// first, a few kilobytes on disk and seconds to decode at full size.
constexpr int kHugeSide = 8192;
constexpr uint32_t kSmallPageColour = 0xE0C080;

class PageDecodingTest : public ReaderTest {
 protected:
  // A four-page downloaded chapter in page mode: page 1 (from 0) is the
  // huge PNG, the others small pages of one colour. Opened at `startPage`.
  void openChapter(int startPage) {
    if (!service) startService();
    auto huge = service->get(DemoRole::Web, "/test/picture.png?w=" + std::to_string(kHugeSide) +
                                                "&h=" + std::to_string(kHugeSide));
    ASSERT_TRUE(huge.ok());
    NSUserDefaults::standardUserDefaults().setInteger(0, "comicReadMode");
    Json pages = Json::array();
    std::vector<Data> images;
    for (int i = 0; i < 4; ++i) {
      const bool isHuge = i == 1;
      pages.push_back(Json{{"mobileImgWidth", isHuge ? kHugeSide : 320}, {"mobileImgHeight", isHuge ? kHugeSide : 460}});
      images.push_back(isHuge ? Data(huge->body.begin(), huge->body.end()) : pagePng(320, 460, {kSmallPageColour}));
    }
    makeView(startPage);
    view->setBookId("b1");
    view->setChapterId("c1");
    view->showLocalComicContent(writeChapterFolder(pages, images));
    ASSERT_TRUE(waitForShownOrAlert());
    ASSERT_NE(view->currtImage(), nullptr);
    // Whatever the opening decoded ahead is done and handed over.
    Dispatch::waitGlobalIdle();
    clock.drain();
  }
  // A tap in the backward or forward zone, through the touch path.
 public:
  // The double tap gives up 0.35 s after the lift and the single tap
  // moves; `after` is the time let pass from the lift.
  void tapZone(bool forward, double after = 0.5) {
    UIDriver::tap(view, CGPoint{forward ? 300.0 : 40.0, 230});
    UIDriver::wait(after);
  }

 protected:
  // The shown window's pixel at a point of the page view.
  RGBA8 shownPixel(double x, double y) {
    // One file per test: ctest runs the tests side by side.
    const std::string path = std::string(KL_BINARY_DIR) + "/screens/reader/page-decoding-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    EXPECT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
    auto shot = UIImage::imageWithContentsOfFile(path);
    if (!shot) return RGBA8{};
    return shot->CGImage()->pixelAt(static_cast<int>(x * 2), static_cast<int>((20 + y) * 2));
  }
  // The huge page fitted whole: 320 x 320 from y 70, bands 20 points high.
  void expectHugePageShown() {
    EXPECT_EQ(view->displayPageIndex(), 1);
    ASSERT_NE(view->currtImage(), nullptr);
    EXPECT_EQ(view->currtImage()->size(), (CGSize{kHugeSide, kHugeSide}));
    EXPECT_EQ(shownPixel(160, 80), (RGBA8{0, 0, 0, 255})) << "the first band";
    EXPECT_EQ(shownPixel(160, 100), (RGBA8{255, 255, 255, 255})) << "the second band";
  }
  void expectSmallPageShown(int index) {
    EXPECT_EQ(view->displayPageIndex(), index);
    ASSERT_NE(view->currtImage(), nullptr);
    EXPECT_EQ(view->currtImage()->size(), (CGSize{320, 460}));
    EXPECT_EQ(shownPixel(160, 230), (RGBA8{0xE0, 0xC0, 0x80, 255}));
  }
};

struct MoveToHugePage {
  const char* name;
  int startPage;
  std::function<void(PageDecodingTest&, CartoonPlayView&)> move;
};

TEST_F(PageDecodingTest, APageMovedToIsDecodedOffTheMainThreadAndThenShown) {
  const std::vector<MoveToHugePage> cases = {
      // Page 3 is decoded ahead of page 2, not page 1.
      {"a tap back", 2, [](PageDecodingTest& t, CartoonPlayView&) { t.tapZone(false); }},
      // The last page has nothing ahead.
      {"a slider jump", 3, [](PageDecodingTest&, CartoonPlayView& v) { v.jumpPage(2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openChapter(c.startPage);
    if (HasFatalFailure()) return;
    const int mainDecodes = CartoonPlayView::mainThreadDecodeCount();
    OutsideBounds::reset();
    c.move(*this, *view);
    EXPECT_EQ(view->displayPageIndex(), 1) << "the move is made at once";
    ASSERT_TRUE(waitForDecodedPage());
    EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), mainDecodes);
    EXPECT_LT(OutsideBounds::longestMainThreadStretch(), OutsideBounds::kMaxMainThreadStretchSeconds);
    expectHugePageShown();
    EXPECT_TRUE(view->readPageDic().contains("1"));
    EXPECT_EQ(view->myHud(), nullptr) << "no waiting view is left";
    view.reset();
  }
}

TEST_F(PageDecodingTest, TheDecodeOfAPageAlreadyLeftIsDropped) {
  struct Case {
    const char* name;
    int startPage;
    std::function<void(PageDecodingTest&, CartoonPlayView&)> moves;
    int shown;
  };
  const std::vector<Case> cases = {
      // The second tap lands before a slow decode puts up the waiting view,
      // which would take the touch.
      {"back to the huge page and forward again before it is decoded", 2,
       [](PageDecodingTest& t, CartoonPlayView&) {
         t.tapZone(false, 0.36);
         t.tapZone(true);
       },
       2},
      {"a jump to the huge page, then a jump on", 3,
       [](PageDecodingTest&, CartoonPlayView& v) {
         v.jumpPage(2);
         v.jumpPage(1);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openChapter(c.startPage);
    if (HasFatalFailure()) return;
    const int mainDecodes = CartoonPlayView::mainThreadDecodeCount();
    c.moves(*this, *view);
    // Every decode has come back to the main thread, the huge one too.
    Dispatch::waitGlobalIdle();
    clock.drain();
    UIDriver::finishAnimations();
    EXPECT_FALSE(view->isDecodingPage());
    expectSmallPageShown(c.shown);
    EXPECT_FALSE(view->readPageDic().contains("1")) << "the page left was never shown";
    EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), mainDecodes);
    view.reset();
  }
}

}  // namespace
