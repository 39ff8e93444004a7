#pragma once
// The animations of modal transitions, shared by the base screens, the
// navigation controller and the root screen's channel slide: the covered
// screen sinks, the presented one rises, and on dismissal the uncovered
// screen grows back.

#include <memory>

class CAAnimationGroup;
class UIView;

// The presented view comes up from one height below its place, overshoots by
// a fraction of its height and settles at its model position (so a screen
// below the status bar settles without a jump).
void addModalRiseAnimation(const std::shared_ptr<UIView>& view, double overshootFraction, double duration);

// Shrinks to `scaleTo` while fading to `opacityTo`; held at its end until
// removed.
std::shared_ptr<CAAnimationGroup> makeModalSinkAnimation(double scaleTo, double opacityTo, double duration);

// From 0.9 up past full size (1.03) and back to 1 in two halves, fading in
// from 0.5.
std::shared_ptr<CAAnimationGroup> makeModalGrowBackAnimation(double duration);
