/*
 * Checks the badge, the animated image view and the table cell with a picker through what they
 * show: frames, rendered pixels, the current frame number and the responder state. The badge tests
 * need no time to pass, while playback and the picker's slide advance with the virtual clock. Each
 * test builds its own view, and only the picker cell is put into the window, since its input view
 * has to appear there.
 */
#include "WidgetsTestSupport.h"
#include "foundation/NSFileManager.h"
#include "graphics/CGContext.h"
#include "ui/CALayer.h"
#include "foundation/NSNotificationCenter.h"
#include "widgets/AnimatedGIFView.h"
#include "widgets/BadgeView.h"
#include "widgets/PickerInputTableViewCell.h"

namespace {
class ViewsTest : public WidgetsTest {};

TEST_F(ViewsTest, BadgeSizesToItsTextAndKeepsItsCentre) {
  auto badge = BadgeView::badgeWithString("3");
  EXPECT_DOUBLE_EQ(badge->frame().size.width, BadgeView::kMinimumSize) << "one digit: a circle";
  EXPECT_DOUBLE_EQ(badge->frame().size.height, BadgeView::kMinimumSize);
  badge->setCenter(CGPointMake(86, 10));
  // Longer text widens the badge about its centre, so the origin moves left while the centre set
  // above stays.
  badge->autoBadgeSizeWithString("1024");
  EXPECT_GT(badge->frame().size.width, BadgeView::kMinimumSize);
  EXPECT_DOUBLE_EQ(badge->center().x, 86);
  EXPECT_DOUBLE_EQ(badge->center().y, 10);
  EXPECT_EQ(badge->badgeText(), "1024");
}

TEST_F(ViewsTest, ShiningBadgeLightensOnlyTheUpperHalfOfItsFill) {
  // Draws a badge off screen at one pixel per point. The two renderings differ only in the shining
  // flag, so a difference between their pixels comes from the shine.
  auto render = [](bool shining) {
    auto badge = BadgeView::badgeWithString("");
    badge->setBadgeScaleFactor(2);
    badge->setBadgeShining(shining);
    auto context = CGContext::createImageContext(badge->bounds().size, false, 1);
    badge->layer()->renderInContext(context);
    return context->makeImage();
  };
  const auto plain = render(false), shining = render(true);
  const int w = plain->width(), h = plain->height();
  // The samples lie on the middle column at a quarter and three quarters of the height, well
  // inside the two halves and away from the line between them.
  const RGBA8 plainTop = plain->pixelAt(w / 2, h / 4), shineTop = shining->pixelAt(w / 2, h / 4);
  EXPECT_EQ(plainTop.r, shineTop.r) << "red stays saturated";
  EXPECT_GT(shineTop.g, plainTop.g + 40) << "the top of the fill is lighter";
  const RGBA8 plainLow = plain->pixelAt(w / 2, h * 3 / 4), shineLow = shining->pixelAt(w / 2, h * 3 / 4);
  EXPECT_EQ(plainLow.g, shineLow.g) << "the lower half is untouched";
  EXPECT_EQ(shining->pixelAt(0, 0).a, plain->pixelAt(0, 0).a) << "nothing outside the pill";
}

TEST_F(ViewsTest, GifViewPlaysFramesWithTheirDelaysAndKeepsTheBytes) {
  const auto bytes = *NSFileManager::defaultManager().contentsAtPath(std::string(KL_FIXTURES_DIR) +
                                                                     "/images/animated.gif");
  auto gif = AnimatedGIFView::create(CGRectMake(0, 0, 100, 100));
  ASSERT_TRUE(gif->setGIFData(bytes));
  EXPECT_EQ(gif->gifData(), bytes);
  ASSERT_GT(gif->frameCount(), 1u);
  EXPECT_TRUE(gif->isPlaying());
  EXPECT_EQ(gif->currentFrame(), 0u);
  auto first = gif->image();
  clock.advance(10);  // several loops
  gif->stopGIF();
  const auto stoppedAt = gif->currentFrame();
  // Playing on for ten seconds would move the frame number, so an unchanged one shows that
  // stopping took hold.
  clock.advance(10);
  EXPECT_EQ(gif->currentFrame(), stoppedAt);

  EXPECT_FALSE(gif->setGIFData(Data{'G', 'I', 'F', '8'})) << "undecodable bytes";
  EXPECT_EQ(gif->gifData(), bytes) << "a failed decode keeps what was shown";
}

TEST_F(ViewsTest, GifViewFramesAdvanceOnTime) {
  auto frameA = UIImage::placeholderImage({10, 10});
  auto frameB = UIImage::placeholderImage({10, 10});
  auto gif = AnimatedGIFView::create();
  // The 1.0 is the length of the whole loop, so each of the two frames lasts 0.5. The checks fall
  // at 0.45 (frame 0), 0.55 (frame 1) and 1.05 (frame 0 again).
  gif->setAnimatedImage(UIImage::animatedImageWithImages({frameA, frameB}, 1.0));
  ASSERT_EQ(gif->frameCount(), 2u);
  clock.advance(0.45);
  EXPECT_EQ(gif->currentFrame(), 0u);
  clock.advance(0.1);
  EXPECT_EQ(gif->currentFrame(), 1u);
  clock.advance(0.5);
  EXPECT_EQ(gif->currentFrame(), 0u) << "loops";
}

TEST_F(ViewsTest, PickerCellShowsItsPickerWhenSelectedAndPostsDoneOnResign) {
  auto cell = PickerInputTableViewCell::create(UITableViewCellStyleValue1, "picker");
  cell->setFrame(CGRectMake(0, 100, 320, 44));
  window->addSubview(cell);
  int done = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(PickerInputTableViewCellDone,
                                                                 [&](const NSNotification&) { ++done; });
  // Selecting the cell makes it first responder, and that brings its input view into the window;
  // the view then needs the slide's duration to reach the bottom edge at 480.
  cell->setSelected(true, true);
  EXPECT_TRUE(cell->isFirstResponder());
  EXPECT_EQ(cell->inputView()->superview(), window);
  clock.advance(PickerInputTableViewCell::kSlideDuration);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(cell->inputView()->frame()), 480);
  ASSERT_EQ(cell->toolbar()->items().size(), 2u);

  // The last toolbar item resigns the cell. The notification is expected at once, before the clock
  // moves, whereas the picker leaves the window only after sliding out.
  cell->toolbar()->items().back()->sendAction();  // Done
  EXPECT_FALSE(cell->isFirstResponder());
  EXPECT_EQ(done, 1);
  clock.advance(PickerInputTableViewCell::kSlideDuration);
  EXPECT_EQ(cell->inputView()->superview(), nullptr);
  EXPECT_FALSE(cell->resignFirstResponder() && done != 1) << "a second resign posts nothing";
  EXPECT_EQ(done, 1);
}
}  // namespace
