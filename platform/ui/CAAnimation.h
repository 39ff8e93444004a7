#pragma once
// Layer animations: CAAnimation (timing, delegate, fill mode), the property
// animations CABasicAnimation and CAKeyframeAnimation, CAAnimationGroup and
// CATransition.
//
// An animation added to a layer is copied (later changes to the caller's
// object do not touch it). Time runs on the process clock: an animation added
// with beginTime 0 starts now (or at the start of the running transaction);
// a non-zero beginTime is an absolute time from CACurrentMediaTime(), or,
// inside a group, an offset from the group's start. The animation ends at
// begin + duration x repeats (x 2 when autoreversing); then, on the main run
// loop, its delegate hears animationDidStop(finished=true) and the layer drops
// it unless removedOnCompletion is false. Removing it earlier ends it at once
// with finished=false.

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CGPath.h"
#include "ui/CAMediaTimingFunction.h"
#include "ui/CAValue.h"

class CAAnimation;
class CALayer;

// Seconds of the process clock (virtual in tests), the time base of animations.
double CACurrentMediaTime();

inline constexpr char kCAFillModeRemoved[] = "removed";
inline constexpr char kCAFillModeForwards[] = "forwards";
inline constexpr char kCAFillModeBackwards[] = "backwards";
inline constexpr char kCAFillModeBoth[] = "both";

inline constexpr char kCAAnimationLinear[] = "linear";
inline constexpr char kCAAnimationDiscrete[] = "discrete";
inline constexpr char kCAAnimationPaced[] = "paced";

inline constexpr char kCATransitionFade[] = "fade";
inline constexpr char kCATransitionMoveIn[] = "moveIn";
inline constexpr char kCATransitionPush[] = "push";
inline constexpr char kCATransitionReveal[] = "reveal";
inline constexpr char kCATransitionFromRight[] = "fromRight";
inline constexpr char kCATransitionFromLeft[] = "fromLeft";
inline constexpr char kCATransitionFromTop[] = "fromTop";
inline constexpr char kCATransitionFromBottom[] = "fromBottom";

// Repeat for ever.
inline constexpr double HUGE_VALF_REPEAT = std::numeric_limits<double>::infinity();

// The delegate is held weakly.
class CAAnimationDelegate {
 public:
  virtual ~CAAnimationDelegate() = default;
  virtual void animationDidStart(CAAnimation& animation) { (void)animation; }
  virtual void animationDidStop(CAAnimation& animation, bool finished) {
    (void)animation;
    (void)finished;
  }
};

class CAAnimation {
 public:
  using Ptr = std::shared_ptr<CAAnimation>;
  using StartHandler = std::function<void(CAAnimation&)>;
  using StopHandler = std::function<void(CAAnimation&, bool finished)>;

  virtual ~CAAnimation() = default;
  static std::shared_ptr<CAAnimation> animation() { return std::make_shared<CAAnimation>(); }
  // A deep copy (group members are copied too).
  virtual Ptr copy() const { return std::make_shared<CAAnimation>(*this); }

  double duration() const { return duration_; }
  // 0 means the default of 0.25 s.
  void setDuration(double seconds) { duration_ = seconds; }
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double t) { timeOffset_ = t; }
  double speed() const { return speed_; }
  void setSpeed(double s) { speed_ = s; }
  double repeatCount() const { return repeatCount_; }
  // 0 or 1: once; infinity: for ever.
  void setRepeatCount(double n) { repeatCount_ = n; }
  double repeatDuration() const { return repeatDuration_; }
  void setRepeatDuration(double d) { repeatDuration_ = d; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool on) { autoreverses_ = on; }
  const std::string& fillMode() const { return fillMode_; }
  void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
  const CAMediaTimingFunction::Ptr& timingFunction() const { return timingFunction_; }
  void setTimingFunction(CAMediaTimingFunction::Ptr f) { timingFunction_ = std::move(f); }

  std::shared_ptr<CAAnimationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }
  // Start and stop blocks, kept by the animation (and its copies) itself;
  // they run after the delegate's callbacks.
  void setStartHandler(StartHandler h) { startHandler_ = std::move(h); }
  void setStopHandler(StopHandler h) { stopHandler_ = std::move(h); }
  const StartHandler& startHandler() const { return startHandler_; }
  const StopHandler& stopHandler() const { return stopHandler_; }

  // The duration that applies (0 counts as 0.25 s).
  double effectiveDuration() const;
  // Time from the start to the end of the active period, repeats included.
  double activeDuration() const;
  bool fillsForwards() const { return fillMode_ == kCAFillModeForwards || fillMode_ == kCAFillModeBoth; }
  bool fillsBackwards() const { return fillMode_ == kCAFillModeBackwards || fillMode_ == kCAFillModeBoth; }

  // Local progress at `localTime` seconds after its start: 0..1 after the
  // timing function, autoreverse and repeats; nullopt-like -1 when the
  // animation has no effect at that time (before its start without backward
  // fill, after its end without forward fill).
  double progressAt(double localTime) const;

  // Applies the animation's effect at `localTime` to the presentation layer.
  virtual void applyTo(CALayer& presentation, double localTime) const {
    (void)presentation;
    (void)localTime;
  }

  // Finishes every running animation of every layer at once, in the order
  // they would have ended, delivering stops and completions (also those of
  // animations started by completions). For tests and for the host.
  static void finishAllAnimations();
  // Number of animations still running on all layers.
  static std::size_t runningAnimationCount();

 private:
  double duration_ = 0;
  double beginTime_ = 0;
  double timeOffset_ = 0;
  double speed_ = 1;
  double repeatCount_ = 0;
  double repeatDuration_ = 0;
  bool autoreverses_ = false;
  std::string fillMode_ = kCAFillModeRemoved;
  bool removedOnCompletion_ = true;
  CAMediaTimingFunction::Ptr timingFunction_;
  std::weak_ptr<CAAnimationDelegate> delegate_;
  StartHandler startHandler_;
  StopHandler stopHandler_;
};

class CAPropertyAnimation : public CAAnimation {
 public:
  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  bool isAdditive() const { return additive_; }
  void setAdditive(bool on) { additive_ = on; }
  bool isCumulative() const { return cumulative_; }
  void setCumulative(bool on) { cumulative_ = on; }

 protected:
  // Writes `value` to the property at keyPath on `presentation`, adding it to
  // the current value when additive.
  void write(CALayer& presentation, const CAValue& value) const;

 private:
  std::string keyPath_;
  bool additive_ = false;
  bool cumulative_ = false;
};

class CABasicAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);
  Ptr copy() const override { return std::make_shared<CABasicAnimation>(*this); }

  const CAValue& fromValue() const { return from_; }
  void setFromValue(CAValue v) { from_ = std::move(v); }
  const CAValue& toValue() const { return to_; }
  void setToValue(CAValue v) { to_ = std::move(v); }
  const CAValue& byValue() const { return by_; }
  void setByValue(CAValue v) { by_ = std::move(v); }

  void applyTo(CALayer& presentation, double localTime) const override;

 private:
  CAValue from_, to_, by_;
};

class CAKeyframeAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const std::string& keyPath);
  Ptr copy() const override { return std::make_shared<CAKeyframeAnimation>(*this); }

  const std::vector<CAValue>& values() const { return values_; }
  void setValues(std::vector<CAValue> v) { values_ = std::move(v); }
  // Fractions 0..1, one per value; evenly spaced when empty.
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
  // A path the property (a point) follows; when set it is used in place of
  // the values. Each end point of a path element is one key frame (curves
  // are followed through a few points of their own).
  const CGPathRef& path() const { return path_; }
  void setPath(CGPathRef path) { path_ = std::move(path); }
  const std::string& calculationMode() const { return calculationMode_; }
  void setCalculationMode(std::string m) { calculationMode_ = std::move(m); }
  // One per segment; none means linear segments.
  void setTimingFunctions(std::vector<CAMediaTimingFunction::Ptr> f) { timingFunctions_ = std::move(f); }

  // The value at key-frame progress `t` (0..1).
  CAValue valueAt(double t) const;
  void applyTo(CALayer& presentation, double localTime) const override;

 private:
  std::vector<CAValue> values_;
  std::vector<double> keyTimes_;
  CGPathRef path_;
  std::string calculationMode_ = kCAAnimationLinear;
  std::vector<CAMediaTimingFunction::Ptr> timingFunctions_;
};

// Runs its members together; each member's beginTime is an offset from the
// group's start and the group's duration cuts them off.
class CAAnimationGroup : public CAAnimation {
 public:
  static std::shared_ptr<CAAnimationGroup> animation() { return std::make_shared<CAAnimationGroup>(); }
  Ptr copy() const override;

  const std::vector<Ptr>& animations() const { return animations_; }
  void setAnimations(std::vector<Ptr> a) { animations_ = std::move(a); }

  void applyTo(CALayer& presentation, double localTime) const override;

 private:
  std::vector<Ptr> animations_;
};

// A transition between the layer's previous and current appearance. The
// renderer shows it as a fade (fade) or a slide (push, moveIn, reveal) of
// the layer by its progress.
class CATransition : public CAAnimation {
 public:
  static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }
  Ptr copy() const override { return std::make_shared<CATransition>(*this); }

  const std::string& type() const { return type_; }
  void setType(std::string t) { type_ = std::move(t); }
  const std::string& subtype() const { return subtype_; }
  void setSubtype(std::string s) { subtype_ = std::move(s); }

  void applyTo(CALayer& presentation, double localTime) const override;

 private:
  std::string type_ = kCATransitionFade;
  std::string subtype_;
};
