// Pictures far larger than any screen: a PNG of 8192 x 8192 pixels, a few
// kilobytes on the wire, as a chapter page and as a remote picture. The
// window must keep turning, memory must stay bounded, the picture shows
// and the screen still answers taps.

#include "../reader/ReaderServiceTest.h"
#include "HostileReplyTable.h"
#include "OutsideBounds.h"
#include "net/RemoteImageLoader.h"

namespace {

constexpr int kHugeSide = 8192;

class HostileBigPictureTest : public ReaderServiceTest {
 protected:
  std::string hugePictureUrl() const {
    return service->url(DemoRole::Web, "/test/picture.png?w=" + std::to_string(kHugeSide) +
                                           "&h=" + std::to_string(kHugeSide));
  }
  void expectWithinBounds() {
    EXPECT_LT(OutsideBounds::longestMainThreadStretch(), OutsideBounds::kMaxMainThreadStretchSeconds);
    EXPECT_LT(OutsideBounds::peakResidentBytes(), OutsideBounds::kMaxResidentBytes);
  }
};

TEST_F(HostileBigPictureTest, AHugePngPageShowsWithoutHoldingTheWindowAndTheReaderStillTurns) {
  HostileReplies::setRewrite(*service, "/comic/desc/",
                             {"value", "/page/0/mobileImgUrl", Json(hugePictureUrl()).dump(), 0, "8192 x 8192 PNG page"});
  OutsideBounds::reset();
  openOnline("100101", 0);
  EXPECT_GE(std::stoul("0" + HostileReplies::serviceGet(*service, "/test/rewrite/applied")), 1u);
  ASSERT_NE(view->currtImage(), nullptr);
  // Shown at the file's size in points, from far fewer pixels.
  EXPECT_EQ(view->currtImage()->size(), (CGSize{kHugeSide, kHugeSide}));
  EXPECT_LT(view->currtImage()->pixelWidth(), kHugeSide / 2);
  ASSERT_NE(view->myImgView(), nullptr);
  expectWithinBounds();

  // A tap on the forward zone turns to the next page.
  UIDriver::tap(view, CGPoint{300, 230});
  UIDriver::wait(0.5);
  UIDriver::finishAnimations();
  EXPECT_TRUE(waitFor([&] { return view->displayPageIndex() == 1 && view->currtImage() != nullptr; }));
  EXPECT_TRUE(HostileReplies::runLoopTurns());
  HostileReplies::serviceGet(*service, "/test/rewrite/clear");
}

TEST_F(HostileBigPictureTest, AHugeRemotePictureComesBackReducedOffTheMainThread) {
  auto& loader = RemoteImageLoader::shared();
  loader.clearMemory();
  loader.clearDisk();
  const std::string url = hugePictureUrl();
  for (const bool fromDisk : {false, true}) {
    SCOPED_TRACE(fromDisk ? "from the disk cache" : "from the network");
    loader.clearMemory();
    OutsideBounds::reset();
    UIImage::Ptr image;
    bool failed = false;
    loader.downloadWithURL(
        url, nullptr, RemoteImageRetryFailed, [&](const UIImage::Ptr& done, bool) { image = done; },
        [&](const Error&) { failed = true; });
    ASSERT_TRUE(waitFor([&] { return image || failed; }));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{kHugeSide, kHugeSide}));
    EXPECT_LE(std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()), RemoteImageLoader::kMaxDecodedPixels);
    EXPECT_EQ(loader.imageFromMemoryCache(url), image) << "small enough for the memory cache";
    expectWithinBounds();
  }
}

}  // namespace
