// UIView's animation blocks: changes made inside a block become layer
// animations that share one completion.

#include <vector>

#include "foundation/NSRunLoop.h"
#include "ui/CATransaction.h"
#include "ui/ViewAnimationContext.h"

namespace {
// The innermost open block sits at the back. Opening a block pushes, closing one pops, and the
// setters below change the back entry alone.
std::vector<ViewAnimationContext>& contexts() {
  static std::vector<ViewAnimationContext> stack;
  return stack;
}
bool& animationsEnabled() {
  static bool enabled = true;
  return enabled;
}

// The curve number sits in bits 16 to 19 of the options, so curve 2 arrives as 0x20000. A number
// without a case here falls back to ease-in-ease-out.
CAMediaTimingFunction::Ptr curveFunction(unsigned options) {
  switch ((options >> 16) & 0xF) {
    case UIViewAnimationCurveEaseIn: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    case UIViewAnimationCurveEaseOut: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    case UIViewAnimationCurveLinear: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
    default: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
  }
}

// The parent group is read before the new group is pushed, so a nested block's group is created
// with the enclosing block's group rather than with itself. The engine's group stack and
// contexts() must stay in step: one push here, one pop in popContext.
void pushContext(ViewAnimationContext context) {
  context.group = AnimationCompletionGroup::create(AnimationEngine::shared().currentGroup());
  AnimationEngine::shared().pushGroup(context.group);
  contexts().push_back(std::move(context));
}

// Closes the innermost block: its completion runs once its animations end
// (at once, on the run loop, when it animated nothing).
void popContext() {
  // A commit without a matching begin stops here, before popGroup could take a group that belongs
  // to someone else.
  if (contexts().empty()) return;
  // The context leaves both stacks before the commit, so nothing the commit sets off finds this
  // finished block still innermost. The completion goes into the group first, because the commit
  // closes the block.
  ViewAnimationContext context = std::move(contexts().back());
  contexts().pop_back();
  AnimationEngine::shared().popGroup();
  if (context.didStop) context.group->setCompletion(std::move(context.didStop));
  context.group->commit();
}
}  // namespace

// Null means that a change applies without animation, either outside a block or while animations
// are switched off. The pointer refers into the vector, so opening or closing a block makes it
// invalid.
ViewAnimationContext* currentViewAnimation() {
  if (contexts().empty() || !animationsEnabled()) return nullptr;
  return &contexts().back();
}

// Gives the start value for a change, or an empty value when nothing should animate, which
// animateChange takes as its signal to skip. With beginFromCurrentState the start is what the
// layer shows now, so a change made in mid-flight continues from there.
CAValue UIView::animationFromValue(const char* keyPath, const CAValue& modelValue) const {
  const ViewAnimationContext* context = currentViewAnimation();
  if (!context) return {};
  if (context->beginFromCurrentState) return layer_->presentationValueForKeyPath(keyPath);
  return modelValue;
}

void UIView::animateChange(const char* keyPath, const CAValue& from, const CAValue& to) {
  ViewAnimationContext* context = currentViewAnimation();
  if (!context || CAValueIsEmpty(from)) return;
  // std::get throws when the variant holds another type, hence the index check first. Colours are
  // compared by content, since two separate objects can hold the same colour. An unchanged value
  // adds no animation to the block.
  if (from.index() == to.index()) {
    bool same = false;
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          const T& b = std::get<T>(to);
          if constexpr (std::is_same_v<T, UIColor::Ptr>) same = UIColor::isEqual(a, b);
          else same = a == b;
        },
        from);
    if (same) return;
  }
  auto animation = CABasicAnimation::animationWithKeyPath(keyPath);
  animation->setFromValue(from);
  animation->setToValue(to);
  // A duration of 0 or less becomes one microsecond, so the change still goes through an animation
  // of positive length.
  animation->setDuration(context->duration > 0 ? context->duration : 1e-6);
  // Begin time is a point on the media clock, not an offset: a delay of 0.5 at time 100 gives
  // 100.5.
  if (context->delay > 0) animation->setBeginTime(CACurrentMediaTime() + context->delay);
  // Backwards fill holds the start value through the delay.
  animation->setFillMode(kCAFillModeBackwards);
  animation->setTimingFunction(curveFunction(context->options));
  if (context->repeatCount > 0) animation->setRepeatCount(context->repeatCount);
  // Set after the count, so the repeat option wins over a repeatCount of, say, 3.
  if (context->options & UIViewAnimationOptionRepeat) animation->setRepeatCount(HUGE_VALF_REPEAT);
  if (context->autoreverses || (context->options & UIViewAnimationOptionAutoreverse)) animation->setAutoreverses(true);
  // The property path doubles as the key; in Core Animation a later animation under the same key
  // replaces the earlier one.
  layer_->addAnimation(animation, keyPath);
}

// The animations block runs before this returns, and its changes find the context pushed here.
// With a null block the context is still pushed and popped, so the completion is still handed to
// the group.
void UIView::animateWithDuration(double duration, double delay, unsigned options, AnimationBlock animations,
                                 CompletionBlock completion) {
  ViewAnimationContext context;
  context.duration = duration;
  context.delay = delay;
  context.options = options;
  context.beginFromCurrentState = options & UIViewAnimationOptionBeginFromCurrentState;
  context.didStop = std::move(completion);
  pushContext(std::move(context));
  if (animations) animations();
  popContext();
}

void UIView::animateWithDuration(double duration, AnimationBlock animations, CompletionBlock completion) {
  animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, AnimationBlock animations) {
  animateWithDuration(duration, 0, 0, std::move(animations), nullptr);
}

void UIView::transitionWithView(const Ptr& view, double duration, unsigned options, AnimationBlock animations,
                                CompletionBlock completion) {
  // The context is pushed even though the block's changes do not animate: its group stays current
  // until popContext, so the transition is added inside it.
  ViewAnimationContext context;
  context.duration = duration;
  context.options = options;
  context.didStop = std::move(completion);
  pushContext(std::move(context));
  // The block's own changes apply at once; the transition carries the time.
  const bool enabled = animationsEnabled();
  animationsEnabled() = false;
  if (animations) animations();
  // Puts back the saved value, not true, so a call made while animations are off leaves them off.
  // In that case no transition is added either, and the completion still goes through popContext.
  animationsEnabled() = enabled;
  if (view && enabled) {
    auto transition = CATransition::animation();
    transition->setType(kCATransitionFade);
    transition->setDuration(duration > 0 ? duration : 1e-6);
    transition->setTimingFunction(curveFunction(options));
    view->layer()->addAnimation(transition, "transition");
  }
  popContext();
}

void UIView::beginAnimations(const std::string& animationID) {
  (void)animationID;
  // The setters below adjust this default context until commitAnimations. animateChange reads it
  // at the moment of a change, so a setting affects the changes made after it, not those before.
  pushContext(ViewAnimationContext{});
}

void UIView::commitAnimations() { popContext(); }

void UIView::setAnimationDuration(double duration) {
  if (!contexts().empty()) contexts().back().duration = duration;
}
void UIView::setAnimationDelay(double delay) {
  if (!contexts().empty()) contexts().back().delay = delay;
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (contexts().empty()) return;
  unsigned& options = contexts().back().options;
  // Clears the four curve bits before writing, keeping the other options: 0x20004 with curve 3
  // becomes 0x30004.
  options = (options & ~(0xFu << 16)) | (static_cast<unsigned>(curve) << 16);
}
void UIView::setAnimationBeginsFromCurrentState(bool on) {
  if (!contexts().empty()) contexts().back().beginFromCurrentState = on;
}
void UIView::setAnimationRepeatCount(double count) {
  if (!contexts().empty()) contexts().back().repeatCount = count;
}
void UIView::setAnimationRepeatAutoreverses(bool on) {
  if (!contexts().empty()) contexts().back().autoreverses = on;
}
void UIView::setAnimationDidStopBlock(CompletionBlock block) {
  // Read in popContext, so the block can be set at any point before the commit, and a later one
  // replaces it.
  if (!contexts().empty()) contexts().back().didStop = std::move(block);
}

bool UIView::areAnimationsEnabled() { return animationsEnabled(); }
void UIView::setAnimationsEnabled(bool enabled) { animationsEnabled() = enabled; }

// Blocks already open stay on the stack; currentViewAnimation just hides them while the flag is
// off. Restoring the saved value lets these calls nest.
void UIView::performWithoutAnimation(const AnimationBlock& block) {
  const bool enabled = animationsEnabled();
  animationsEnabled() = false;
  if (block) block();
  animationsEnabled() = enabled;
}

// Also false inside an open block while animations are disabled.
bool UIView::isInsideAnimationBlock() { return currentViewAnimation() != nullptr; }
