// The page slider: where the thumb, the played and the cached track go for
// each value, and what a drag reports (actions and notifications), also
// when the finger leaves the thumb.

#include "ReaderTestSupport.h"
#include "reader/CustomSlider.h"

namespace {

class CustomSliderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // 216 x 24 points; a 16-point thumb image makes a 36-point button, so
    // the reference width is 180.
    slider = CustomSlider::create(CGRectMake(50, 100, 216, 24));
    slider->setMaximumTrackImage(UIImage::imageWithCGImage(pagePicture(200, 6, {0x808080})));
    slider->setCacheImage(UIImage::imageWithCGImage(pagePicture(200, 6, {0xC0C0C0})));
    slider->setMinimumTrackImage(UIImage::imageWithCGImage(pagePicture(200, 6, {0xE86A3A})));
    slider->setThumbImage(UIImage::imageWithCGImage(pagePicture(16, 16, {0xFFFFFF})));
    slider->setMinValue(1);
    slider->setMaxValue(10);
    window->addSubview(slider);
    slider->setActionForValueChanged([this](CustomSlider& s) { changes.push_back(s.value()); });
    slider->setActionForTouchUp([this](CustomSlider& s) { touchUps.push_back(s.value()); });
    moveToken = NSNotificationCenter::defaultCenter().addObserver(NotifyPlaySliderMoveKey, [this](const NSNotification&) {
      events.push_back("move");
    });
    endToken = NSNotificationCenter::defaultCenter().addObserver(NotifyPlaySliderEndKey, [this](const NSNotification&) {
      events.push_back("end");
    });
  }

  CustomSlider::Ptr slider;
  std::vector<float> changes, touchUps;
  std::vector<std::string> events;
  ObserverToken moveToken, endToken;
};

TEST_F(CustomSliderTest, ValuesPlaceTheThumbAndTheTracks) {
  EXPECT_EQ(slider->thumb()->frame(), CGRectMake(-15, -6, 36, 36));
  EXPECT_EQ(slider->fullTrack()->frame(), CGRectMake(0, 9, 216, 6));
  struct Case {
    float value;
    double thumbLeft;
  };
  const Case cases[] = {{1, -15}, {10, 195}, {5.5f, 99}, {2, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    slider->setValue(c.value);
    EXPECT_EQ(slider->thumb()->frame().origin.x, c.thumbLeft);
    EXPECT_EQ(slider->playedTrack()->frame().size.width, c.thumbLeft + 18) << "the played track ends under the thumb";
  }
  slider->setCacheValue(10);
  EXPECT_EQ(slider->cacheTrack()->frame(), slider->fullTrack()->frame()) << "a full cache fills the track";
  slider->setCacheValue(5);
  EXPECT_EQ(slider->cacheTrack()->frame(), CGRectMake(0, 9, 108, 6));

  // Without a maximum nothing moves.
  slider->setValue(4);
  const CGRect thumb = slider->thumb()->frame();
  const CGRect cache = slider->cacheTrack()->frame();
  slider->setMaxValue(0);
  slider->setValue(3);
  slider->setCacheValue(2);
  EXPECT_EQ(slider->thumb()->frame(), thumb);
  EXPECT_EQ(slider->cacheTrack()->frame(), cache);
}

TEST_F(CustomSliderTest, DraggingReportsEveryMoveAndAFingerOffTheThumbKeepsEndingTheDrag) {
  slider->setValue(1);
  // The finger moves in small steps, as a real one does, so the thumb
  // keeps up with it.
  CGPoint at{3, 12};
  auto touches = UIDriver::touchDown(window, {UIDriver::toWindow(slider, at)});
  const auto moveTo = [&](CGPoint to, int steps) {
    const CGPoint from = at;
    for (int i = 1; i <= steps; ++i) {
      at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
      UIDriver::touchMove(touches, {UIDriver::toWindow(slider, at)});
    }
  };
  moveTo({260, 12}, 10);
  ASSERT_EQ(changes.size(), 10u);
  EXPECT_NEAR(changes.back(), 10, 1e-4) << "past the right end gives the maximum";
  EXPECT_EQ(events, std::vector<std::string>(10, "move"));
  EXPECT_TRUE(touchUps.empty());

  // The finger slides off the thumb and goes on moving there.
  events.clear();
  moveTo({200, 200}, 1);
  moveTo({-40, 220}, 1);
  ASSERT_EQ(touchUps.size(), 2u);
  EXPECT_NEAR(touchUps[1], 0, 1e-4) << "past the left end gives 0";
  EXPECT_EQ(events, (std::vector<std::string>{"end", "end"})) << "each touch-up is announced after it";
  UIDriver::touchUp(touches);
}

}  // namespace
