// Controls: target-action, button states, label sizing, image-view frames.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace {

class ControlsBasicTest : public KLTest {};

// The actions it hands out hold a pointer to it, so it must stay in place and outlive any control
// that may still call them.
struct Recorder {
  std::vector<std::string> calls;
  UIControl::Action record(const std::string& name) {
    // The name is captured by value because the argument is usually a temporary; the list of calls
    // is reached through this.
    return [this, name](UIControl&, const std::shared_ptr<UIEvent>&) { calls.push_back(name); };
  }
};

TEST_F(ControlsBasicTest, ControlEventsReachTheirTargetsAndRemovalStopsThem) {
  auto control = UIControl::create(CGRectMake(0, 0, 100, 40));
  Recorder rec;
  // Only the addresses matter: they serve as the identities under which registrations are added,
  // looked up and removed.
  int ownerA = 0, ownerB = 0;
  control->addTarget(&ownerA, rec.record("A.down"), UIControlEventTouchDown);
  control->addTarget(&ownerA, rec.record("A.up"), UIControlEventTouchUpInside | UIControlEventValueChanged);
  control->addTarget(&ownerB, rec.record("B.up"), UIControlEventTouchUpInside);

  control->simulateTap();
  // The tap sends touch-down before touch-up-inside, and targets of the same event run in the
  // order they were added. A.up runs once, though its registration also covers value-changed.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A.down", "A.up", "B.up"}));
  EXPECT_FALSE(control->isHighlighted());

  // Removing A's touch-up keeps A's value-changed part of the same registration.
  rec.calls.clear();
  // Only the named bit is taken out of the registration's mask. The tap therefore yields A.down
  // and B.up, and A.up appears last, from the value-changed event sent by hand.
  control->removeTarget(&ownerA, UIControlEventTouchUpInside);
  control->simulateTap();
  control->sendActionsForControlEvents(UIControlEventValueChanged);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A.down", "B.up", "A.up"}));
  EXPECT_EQ(control->allControlEventsForTarget(&ownerA), UIControlEventTouchDown | UIControlEventValueChanged);

  // A null owner removes everyone's registrations for the events.
  rec.calls.clear();
  // This null is a wildcard, whereas addTarget in the next test takes a null owner as an ordinary
  // registration.
  control->removeTarget(nullptr, UIControlEventAllEvents);
  control->simulateTap();
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(control->allTargets().empty());
}

// The control is 100 points wide and the margin is 70, so horizontally a tracked touch counts as
// inside up to x = 170. Hence 300 is outside while 150 is still inside.
TEST_F(ControlsBasicTest, TouchTrackingSendsInsideOutsideAndIgnoresDisabledControls) {
  auto control = UIControl::create(CGRectMake(0, 0, 100, 40));
  Recorder rec;
  control->addTarget(nullptr, rec.record("upInside"), UIControlEventTouchUpInside);
  control->addTarget(nullptr, rec.record("upOutside"), UIControlEventTouchUpOutside);
  control->addTarget(nullptr, rec.record("exit"), UIControlEventTouchDragExit);

  control->trackTouchDown({50, 20});
  EXPECT_TRUE(control->isHighlighted());
  control->trackTouchMoved({300, 20});  // beyond the 70-point margin
  EXPECT_FALSE(control->isHighlighted());
  // The exit was sent by the move, so lifting the finger adds only the outside event, and no
  // upInside is recorded.
  control->trackTouchUp({300, 20});
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"exit", "upOutside"}));

  // Within the margin still counts as inside.
  rec.calls.clear();
  control->trackTouchDown({50, 20});
  control->trackTouchUp({150, 20});
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"upInside"}));

  rec.calls.clear();
  // Disabling blocks the whole tap, and the state reports disabled alone.
  control->setEnabled(false);
  control->simulateTap();
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(control->state(), UIControlStateDisabled);
}

// Guards the sending loop against changes to the registrations it is walking through. The first
// action removes the second target while the event is still being delivered.
TEST_F(ControlsBasicTest, AnActionMayRemoveItselfAndOthersWhileSending) {
  auto control = UIControl::create(CGRectMake(0, 0, 10, 10));
  int a = 0, b = 0;
  int runs = 0;
  control->addTarget(&a, UIControl::Action([&](UIControl& sender, const std::shared_ptr<UIEvent>&) {
                       ++runs;
                       sender.removeTarget(&b);
                     }),
                     UIControlEventTouchUpInside);
  // Adding 100 rather than 1 makes a wrong call obvious: runs would be 101 if the removed target
  // were still reached.
  control->addTarget(&b, UIControl::Action([&](UIControl&, const std::shared_ptr<UIEvent>&) { runs += 100; }),
                     UIControlEventTouchUpInside);
  control->simulateTap();
  EXPECT_EQ(runs, 1);
}

// A value missing for the current state is looked up in a simpler state and finally in normal.
// Title and title colour fall back independently, as only the highlighted state gets a colour
// here.
TEST_F(ControlsBasicTest, ButtonValuesFallBackByState) {
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame(CGRectMake(0, 0, 120, 44));
  button->setTitle("normal", UIControlStateNormal);
  button->setTitle("selected", UIControlStateSelected);
  auto red = UIColor::redColor();
  button->setTitleColor(red, UIControlStateHighlighted);

  struct Case {
    bool selected, highlighted;
    const char* title;
  };
  // The last row has no highlighted title and so shows the normal one, even though a highlighted
  // colour is set.
  const Case cases[] = {
      {false, false, "normal"},
      {true, false, "selected"},
      {true, true, "selected"},  // highlighted|selected falls back to selected
      {false, true, "normal"},
  };
  for (const auto& c : cases) {
    button->setSelected(c.selected);
    button->setHighlighted(c.highlighted);
    // The flags print as two digits, selected first, so "10" names the selected, unhighlighted
    // row.
    EXPECT_EQ(button->currentTitle(), c.title) << c.selected << c.highlighted;
    // The label must follow each state change at once, without a layout pass in between.
    EXPECT_EQ(button->titleLabel()->text(), c.title);
  }
  button->setSelected(false);
  button->setHighlighted(true);
  EXPECT_TRUE(UIColor::isEqual(button->currentTitleColor(), red));
  button->setHighlighted(false);
  EXPECT_FALSE(UIColor::isEqual(button->currentTitleColor(), red));
}

// The insets leave a content area from x = 10 to 190. Left alignment puts the image at its start,
// and vertical centring gives (50 - 20) / 2 = 15.
TEST_F(ControlsBasicTest, ButtonLaysOutImageAndTitleInsideContentInsets) {
  auto button = UIButton::create(CGRectMake(0, 0, 200, 50));
  auto image = UIImage::placeholderImage({20, 20});
  button->setImage(image, UIControlStateNormal);
  button->setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 10));
  button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
  button->layoutIfNeeded();
  // The direct call runs the layout whether or not one is still pending.
  button->layoutSubviews();
  EXPECT_EQ(button->imageView()->frame(), CGRectMake(10, 15, 20, 20));
  EXPECT_EQ(button->imageView()->image(), image);
}

// The title's width is cut to the content before it is placed. Centred at a natural width of, say,
// 200, it would start at (60 - 200) / 2 = -70.
TEST_F(ControlsBasicTest, ATitleWiderThanItsButtonStaysInsideTheContent) {
  auto button = UIButton::create(CGRectMake(0, 0, 60, 25));
  button->setTitle("a title much wider than sixty points", UIControlStateNormal);
  button->layoutSubviews();
  EXPECT_EQ(button->titleLabel()->frame().origin.x, 0);
  EXPECT_EQ(button->titleLabel()->frame().size.width, 60);
}

TEST_F(ControlsBasicTest, LabelSizingFollowsNumberOfLines) {
  auto label = UILabel::create(CGRectMake(0, 0, 100, 20));
  label->setFont(UIFont::systemFontOfSize(14));
  label->setText("one two three four five six seven eight nine ten eleven twelve");
  // The unwrapped size of the same text and font is the reference for the one-line case below.
  const CGSize oneLineNatural = NSStringDrawing::sizeWithFont(label->text(), label->font());

  label->setNumberOfLines(1);
  const CGSize single = label->sizeThatFits({100, 0});
  // A single line reports its full natural width even when that exceeds the 100 points offered;
  // wrapping to the width applies to the multi-line cases.
  EXPECT_EQ(single.width, oneLineNatural.width);

  // Zero means no limit on lines. The text has to need more than two lines at 100 points, or the
  // height comparison below would not hold.
  label->setNumberOfLines(0);
  const CGSize all = label->sizeThatFits({100, 0});
  label->setNumberOfLines(2);
  const CGSize two = label->sizeThatFits({100, 0});

  EXPECT_LE(all.width, 100);
  EXPECT_GT(all.height, two.height);
  // The tolerance of 2 points leaves room for rounding and line spacing.
  EXPECT_NEAR(two.height, 2 * single.height, 2.0);
  label->setText("");
  EXPECT_EQ(label->sizeThatFits({100, 0}), CGSizeZero);
}

// Shrinking happens only once it is switched on, and stops at the minimum even if the text is
// still too wide. At 1000 points the text fits, so the full size of 20 returns: the effective size
// is worked out from the current width and the font itself is left alone.
TEST_F(ControlsBasicTest, LabelShrinksToFitWidthDownToItsMinimum) {
  auto label = UILabel::create(CGRectMake(0, 0, 60, 20));
  label->setFont(UIFont::systemFontOfSize(20));
  label->setText("a rather long caption");
  EXPECT_EQ(label->effectiveFontSize(), 20);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(12);
  EXPECT_EQ(label->effectiveFontSize(), 12);
  label->setFrame(CGRectMake(0, 0, 1000, 20));
  EXPECT_EQ(label->effectiveFontSize(), 20);
}

// Three frames in 0.3 seconds make 0.1 per frame, and two repeats make 0.6 in all. The animation
// starts on frame 0, so five steps show 1, 2, 0, 1, 2 and the sixth ends it, bringing the still
// image back.
TEST_F(ControlsBasicTest, ImageViewFrameAnimationStepsWithTheVirtualClock) {
  auto view = UIImageView::create(CGRectMake(0, 0, 10, 10));
  std::vector<UIImage::Ptr> frames = {UIImage::placeholderImage({1, 1}), UIImage::placeholderImage({2, 2}),
                                      UIImage::placeholderImage({3, 3})};
  auto still = UIImage::placeholderImage({9, 9});
  view->setImage(still);
  view->setAnimationImages(frames);
  view->setAnimationDuration(0.3);
  view->setAnimationRepeatCount(2);
  view->startAnimating();
  ASSERT_TRUE(view->isAnimating());
  EXPECT_EQ(view->displayedImage(), frames[0]);

  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    clock.advance(0.1);
    seen.push_back(view->currentFrameIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2}));
  clock.advance(0.1);  // the second cycle ends
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->displayedImage(), still);

  // A view that goes away stops its timer without harm.
  view->startAnimating();
  // Drops the test's only reference in mid-animation; advancing the clock afterwards would fire
  // any timer left behind for the destroyed view.
  view.reset();
  clock.advance(1.0);
}

}  // namespace
