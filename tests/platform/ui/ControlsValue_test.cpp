// Value controls: switch, slider, page control, activity indicator.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIPageControl.h"
#include "ui/UISlider.h"
#include "ui/UISwitch.h"

namespace {

// Sets and touches small value controls and checks the resulting state and how often they send
// value changed. Each test makes its own control and counts events through a closure added as a
// target, so what the program sets and what the user does can be told apart.
class ControlsValueTest : public KLTest {};

TEST_F(ControlsValueTest, SwitchFlipsOnTapOnlyAndReportsValueChanged) {
  auto sw = UISwitch::create();
  int changes = 0;
  sw->addTarget(nullptr, std::function<void()>([&] { ++changes; }), UIControlEventValueChanged);
  // A value set by the program sends no event, even when animated; the tap below turns the switch
  // off again and sends one.
  sw->setOn(true, true);
  EXPECT_EQ(changes, 0);
  sw->simulateTap();
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsValueTest, SliderClampsAndSendsContinuouslyOrOnRelease) {
  auto slider = UISlider::create(CGRectMake(0, 0, 223, 23));
  slider->setMinimumValue(1);
  slider->setMaximumValue(10);
  // Clamped to the upper limit, so the limits have to be set before the value.
  slider->setValue(50);
  EXPECT_EQ(slider->value(), 10);
  // Back to the lower end before the handler is added, so the slide to 7 has a way to travel and
  // sends several events on it.
  slider->setValue(1);
  int changes = 0;
  slider->addTarget(nullptr, std::function<void()>([&] { ++changes; }), UIControlEventValueChanged);
  slider->simulateSlide(7);
  EXPECT_NEAR(slider->value(), 7, 0.01);
  EXPECT_GT(changes, 1);

  changes = 0;
  // Now the value still follows the finger to 3, but a single event comes at the end.
  slider->setContinuous(false);
  slider->simulateSlide(3);
  EXPECT_NEAR(slider->value(), 3, 0.01);
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsValueTest, PageControlDotsAndSinglePageHiding) {
  auto pc = UIPageControl::create(CGRectMake(0, 0, 100, 36));
  pc->setHidesForSinglePage(true);
  pc->setNumberOfPages(1);
  EXPECT_TRUE(pc->isHidden());
  pc->setNumberOfPages(3);
  EXPECT_FALSE(pc->isHidden());
  EXPECT_EQ(pc->dots().size(), 3u);
  // Pages count from 0, so with three pages the value is held at 2.
  pc->setCurrentPage(7);
  EXPECT_EQ(pc->currentPage(), 2);
  int changes = 0;
  pc->addTarget(nullptr, std::function<void()>([&] { ++changes; }), UIControlEventValueChanged);
  // The control is 100 wide and x 10 lies left of its middle at 50, so the page goes from 2 to 1.
  pc->trackTouchDown({10, 18});
  pc->trackTouchUp({10, 18});  // left half: back one page
  EXPECT_EQ(pc->currentPage(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsValueTest, ActivityIndicatorHidesWhenStopped) {
  auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  // Switched off before stopping, since hiding is decided by this flag when the animation stops;
  // it is on at first, as the hidden new spinner shows.
  spinner->setHidesWhenStopped(false);
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_EQ(spinner->frame().size, CGSizeMake(20, 20));
}

}  // namespace
