#pragma once
// The settings of the innermost open view animation block. Internal to the
// UI module.

#include "ui/AnimationEngine.h"
#include "ui/UIView.h"

struct ViewAnimationContext {
  double duration = 0.2;
  double delay = 0;
  unsigned options = 0;
  bool beginFromCurrentState = false;
  double repeatCount = 0;
  bool autoreverses = false;
  AnimationCompletionGroup::Ptr group;
  UIView::CompletionBlock didStop;
};

// The open block that collects changes, or nullptr (none open, or
// animations disabled).
ViewAnimationContext* currentViewAnimation();
