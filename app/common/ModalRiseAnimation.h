#pragma once
// The rise of a screen presented modally: its view comes up from one height
// below its place, overshoots by a fraction of its height and settles at its
// model position (so a screen below the status bar settles without a jump).
// Shared by the base screens and the navigation controller.

#include <memory>

class UIView;

void addModalRiseAnimation(const std::shared_ptr<UIView>& view, double overshootFraction, double duration);
