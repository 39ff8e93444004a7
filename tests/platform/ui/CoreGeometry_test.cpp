// Frame, bounds and center under transforms; conversion; autoresizing.

#include <cmath>

#include "CoreTestSupport.h"
#include "ui/UIView.h"

namespace {

// Builds small view trees and compares their frames, centres and converted points with values
// worked out by hand. The expected numbers follow one model: the frame is the box around the
// bounds after the transform is applied about the centre, so a change to one of them shows up in
// the others. Later cases resize a superview and check how the change reaches its subviews through
// their autoresizing masks. The parameterised fixture derives from this one, so its cases start
// from the same clean state.
class CoreGeometry : public CoreUITest {};

TEST_F(CoreGeometry, FrameBoundsAndCenterStayConsistentUnderRotationAndScale) {
  auto view = UIView::create(CGRectMake(10, 20, 100, 50));
  expectPointNear(view->center(), {60, 45});
  expectRectNear(view->bounds(), CGRectMake(0, 0, 100, 50));

  // The quarter turn swaps the box's sides to 50 by 100 while the centre stays put, so the frame's
  // origin becomes (60 - 25, 45 - 50) = (35, -5).
  view->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
  expectPointNear(view->center(), {60, 45});
  expectRectNear(view->bounds(), CGRectMake(0, 0, 100, 50));
  expectRectNear(view->frame(), CGRectMake(35, -5, 50, 100), 1e-9);

  // This replaces the rotation instead of adding to it: 200 by 100 is the unrotated size doubled,
  // where a combined transform would give a box of 100 by 200.
  view->setTransform(CGAffineTransformMakeScale(2, 2));
  expectRectNear(view->frame(), CGRectMake(-40, -5, 200, 100));
  // Moving the centre moves the frame with it; bounds do not change.
  view->setCenter({100, 100});
  expectRectNear(view->frame(), CGRectMake(0, 50, 200, 100));
  expectRectNear(view->bounds(), CGRectMake(0, 0, 100, 50));
  // Setting the frame under a scale sets the bounds to the unscaled size.
  view->setFrame(CGRectMake(0, 0, 100, 100));
  expectRectNear(view->bounds(), CGRectMake(0, 0, 50, 50));
  expectPointNear(view->center(), {50, 50});
  expectRectNear(view->frame(), CGRectMake(0, 0, 100, 100));

  // Back to the identity, the frame is the bounds around the centre.
  view->setTransform(CGAffineTransformIdentity);
  // Only the scale is dropped; the 50 by 50 bounds and the centre (50, 50) set through the frame
  // remain, which puts the origin at 50 - 25 = 25.
  expectRectNear(view->frame(), CGRectMake(25, 25, 50, 50));
}

TEST_F(CoreGeometry, BoundsOriginShiftsSubviewsWithoutMovingTheView) {
  auto root = UIView::create(CGRectMake(0, 0, 200, 200));
  auto parent = UIView::create(CGRectMake(0, 0, 100, 100));
  auto child = UIView::create(CGRectMake(10, 10, 10, 10));
  root->addSubview(parent);
  parent->addSubview(child);
  // The size stays 100 by 100, so only the origin of the parent's own coordinate space changes.
  // The child keeps its position (10, 10) in that space, but the root sees it at 10 - 5 = 5 on
  // each axis.
  parent->setBounds(CGRectMake(5, 5, 100, 100));
  expectRectNear(parent->frame(), CGRectMake(0, 0, 100, 100));
  expectPointNear(child->convertPointToView({0, 0}, parent), {10, 10});
  expectPointNear(child->convertPointToView({0, 0}, root), {5, 5});
}

TEST_F(CoreGeometry, PointConversionAcrossTransformedViews) {
  auto root = UIView::create(CGRectMake(0, 0, 320, 480));
  auto rotated = UIView::create(CGRectMake(100, 100, 100, 100));
  auto inner = UIView::create(CGRectMake(10, 0, 20, 20));
  auto other = UIView::create(CGRectMake(50, 60, 10, 10));
  root->addSubview(rotated);
  rotated->addSubview(inner);
  root->addSubview(other);
  rotated->setTransform(CGAffineTransformMakeRotation(M_PI / 2));

  // inner's origin is (10, 0) in rotated, 40 left of and 50 above its
  // centre (150, 150); a quarter turn maps (-40, -50) to (50, -40).
  expectPointNear(inner->convertPointToView({0, 0}, root), {200, 110}, 1e-9);
  // The tree has no window, so a null target means the top of the tree. The root sits at (0, 0)
  // with no transform, so the answer equals the one for the root.
  expectPointNear(inner->convertPointToView({0, 0}, nullptr), {200, 110}, 1e-9);
  expectPointNear(inner->convertPointFromView({200, 110}, root), {0, 0}, 1e-9);
  // Between siblings of different branches.
  expectPointNear(inner->convertPointToView({0, 0}, other), {150, 50}, 1e-9);
  // Sibling conversion goes through the shared root: (200, 110) there, less other's origin (50,
  // 60), is (150, 50). This line walks the same path backwards and so checks the inverse of the
  // rotation.
  expectPointNear(other->convertPointToView({150, 50}, inner), {0, 0}, 1e-9);

  // A rect comes back as the box around its transformed corners.
  expectRectNear(inner->convertRectToView(CGRectMake(0, 0, 20, 20), root), CGRectMake(180, 110, 20, 20), 1e-9);

  // Scaled: points scale about the centre.
  rotated->setTransform(CGAffineTransformMakeScale(2, 2));
  // The corner lies (-50, -50) from the centre (150, 150); doubled, that is (-100, -100), which
  // lands on (50, 50).
  expectPointNear(rotated->convertPointToView({0, 0}, root), {50, 50});
  // The inverse halves the distance: (250, 250) is 100 past the centre, so 50 past the middle of
  // the bounds, at (100, 100).
  expectPointNear(rotated->convertPointFromView({250, 250}, root), {100, 100});
}

// One row of the mask table: the flags given to the child and the frame it must have after the
// parent has grown.
struct AutoresizeCase {
  unsigned mask;
  CGRect expected;
};

class CoreAutoresizing : public CoreGeometry, public ::testing::WithParamInterface<AutoresizeCase> {};

// The child must be added before the parent is resized, because the mask acts on the change from
// the old size to the new one. For example, with both side margins flexible, the 100 points of
// extra width are split 10 to 70, so the left margin grows by 12.5 to 22.5. With the width
// flexible too, the parts 10, 20 and 70 each double.
TEST_P(CoreAutoresizing, AppliesTheMaskWhenTheSuperviewGrows) {
  const AutoresizeCase& c = GetParam();
  auto parent = UIView::create(CGRectMake(0, 0, 100, 100));
  auto child = UIView::create(CGRectMake(10, 10, 20, 20));
  child->setAutoresizingMask(c.mask);
  parent->addSubview(child);
  parent->setFrame(CGRectMake(0, 0, 200, 150));
  expectRectNear(child->frame(), c.expected);
}

// Growth: width +100, height +50. Child margins: left 10, right 70, top 10,
// bottom 70. Several flexible parts share the growth in proportion to their
// lengths.
INSTANTIATE_TEST_SUITE_P(
    Masks, CoreAutoresizing,
    ::testing::Values(
        AutoresizeCase{UIViewAutoresizingNone, CGRectMake(10, 10, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleWidth, CGRectMake(10, 10, 120, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleLeftMargin, CGRectMake(110, 10, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleRightMargin, CGRectMake(10, 10, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleTopMargin, CGRectMake(10, 60, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(10, 10, 120, 70)},
        AutoresizeCase{UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
                       CGRectMake(22.5, 10, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin,
                       CGRectMake(10, 16.25, 20, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                           UIViewAutoresizingFlexibleRightMargin,
                       CGRectMake(20, 10, 40, 20)},
        AutoresizeCase{UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin,
                       CGRectMake(10, 10, 120, 20)}));

// One size change at the root has to pass through middle to reach leaf. The root's width grows by
// 220 and its height by 380; middle takes up both, and leaf then widens to 320 while its top
// margin goes from 90 to 470, so it stays 10 high at the bottom edge.
TEST_F(CoreGeometry, AutoresizingFollowsNestedSizeChangesAndCanBeSwitchedOff) {
  auto root = UIView::create(CGRectMake(0, 0, 100, 100));
  auto middle = UIView::create(CGRectMake(0, 0, 100, 100));
  auto leaf = UIView::create(CGRectMake(0, 90, 100, 10));
  middle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  leaf->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  root->addSubview(middle);
  middle->addSubview(leaf);
  root->setBounds(CGRectMake(0, 0, 320, 480));
  expectRectNear(middle->frame(), CGRectMake(0, 0, 320, 480));
  expectRectNear(leaf->frame(), CGRectMake(0, 470, 320, 10));

  // The switch is set on the root, the view whose size changes. Middle therefore keeps its 320 by
  // 480 frame even though its own mask is still flexible.
  root->setAutoresizesSubviews(false);
  root->setBounds(CGRectMake(0, 0, 100, 100));
  expectRectNear(middle->frame(), CGRectMake(0, 0, 320, 480));
}

// The origin must be held, not the centre. Shrinking only the bounds would keep the centre at (55,
// 56) and move the frame's origin to (40, 50).
TEST_F(CoreGeometry, SizeToFitKeepsTheOrigin) {
  class Fixed : public UIView {
   public:
    using UIView::UIView;
    // The proposed size is ignored, so the result depends only on this fixed answer.
    CGSize sizeThatFits(CGSize) const override { return {30, 12}; }
  };
  auto view = UIView::makeView<Fixed>(CGRectMake(5, 6, 100, 100));
  view->sizeToFit();
  expectRectNear(view->frame(), CGRectMake(5, 6, 30, 12));
}

}  // namespace
