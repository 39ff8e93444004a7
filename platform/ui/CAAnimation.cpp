/*
 * Computes what an animation shows at a given moment and writes it to a presentation layer.
 * progressAt turns seconds since the start into a fraction, or -1 for no effect; each applyTo
 * turns that fraction into a value, an opacity or a position, and a group passes rebased time on
 * to its members. The presentation layer is read as well as written, so additive animations and
 * those lacking an end value depend on what was applied before them. Starting, stopping and
 * callbacks belong to AnimationEngine.
 */
#include "ui/CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "ui/AnimationEngine.h"
#include "ui/CALayer.h"

double CACurrentMediaTime() { return Clock::now(); }

double CAAnimation::effectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }

double CAAnimation::activeDuration() const {
  const double iteration = effectiveDuration() * (autoreverses_ ? 2 : 1);
  // A repeat duration overrides the repeat count, even an infinite one. Otherwise 2 s
  // autoreversing with a count of 3 lasts 12 s, and a count of 0 or less plays once.
  if (repeatDuration_ > 0) return repeatDuration_;
  if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
  return iteration * (repeatCount_ > 0 ? repeatCount_ : 1);
}

double CAAnimation::progressAt(double localTime) const {
  const double d = effectiveDuration();
  // Speed scales the local time here, so the comparisons below use the unscaled active duration.
  const double t = localTime * speed_ + timeOffset_;
  const double active = activeDuration();
  double p;
  if (t < 0) {
    if (!fillsBackwards()) return -1;
    p = 0;
  } else if (t >= active) {
    if (!fillsForwards()) return -1;
    const double iteration = d * (autoreverses_ ? 2 : 1);
    double within = std::fmod(active, iteration);
    // A whole number of repeats leaves remainder 0, which would show the start of an iteration;
    // the full iteration holds its end instead. With 1 s repeated 2.5 times the remainder 0.5
    // holds the halfway point.
    if (within == 0) within = iteration;
    p = within / d;
    if (autoreverses_ && p > 1) p = 2 - p;
  } else {
    const double iteration = d * (autoreverses_ ? 2 : 1);
    const double within = t - std::floor(t / iteration) * iteration;
    p = within / d;
    // The second leg is mirrored: with a duration of 1 s, 1.25 s into the iteration gives 0.75.
    // The timing function is applied after this, so the way back retraces the same curve.
    if (autoreverses_ && p > 1) p = 2 - p;
  }
  p = std::clamp(p, 0.0, 1.0);
  return timingFunction_ ? timingFunction_->evaluate(p) : p;
}

void CAAnimation::finishAllAnimations() { AnimationEngine::shared().finishAll(); }
std::size_t CAAnimation::runningAnimationCount() { return AnimationEngine::shared().runningCount(); }

void CAPropertyAnimation::write(CALayer& presentation, const CAValue& value) const {
  if (CAValueIsEmpty(value)) return;
  if (additive_) {
    presentation.setValueForKeyPath(keyPath_, CAValueAdd(presentation.valueForKeyPath(keyPath_), value));
  } else {
    presentation.setValueForKeyPath(keyPath_, value);
  }
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath) {
  auto a = std::make_shared<CABasicAnimation>();
  a->setKeyPath(keyPath);
  return a;
}

void CABasicAnimation::applyTo(CALayer& presentation, double localTime) const {
  const double p = progressAt(localTime);
  if (p < 0) return;
  // Read before writing, as the current value stands in for a missing end. With a current value of
  // 10, by 5 alone runs 10 to 15, from 2 by 5 runs 2 to 7, and to 20 alone runs 10 to 20. When
  // both ends are set, by is ignored.
  const CAValue current = presentation.valueForKeyPath(keyPath());
  CAValue from = from_, to = to_;
  if (CAValueIsEmpty(from) && CAValueIsEmpty(to)) {
    if (CAValueIsEmpty(by_)) return;
    from = current;
    to = CAValueAdd(current, by_);
  } else if (CAValueIsEmpty(to)) {
    to = CAValueIsEmpty(by_) ? current : CAValueAdd(from, by_);
  } else if (CAValueIsEmpty(from)) {
    from = current;
  }
  write(presentation, CAValueInterpolate(from, to, p));
}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(const std::string& keyPath) {
  auto a = std::make_shared<CAKeyframeAnimation>();
  a->setKeyPath(keyPath);
  return a;
}

namespace {
// Cubic Bezier in Bernstein form: s = 0 gives p0, s = 1 gives p1, and 0.5 weights the four points
// 1/8, 3/8, 3/8, 1/8.
CGPoint cubicPoint(CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p1, double s) {
  const double u = 1 - s;
  return {u * u * u * p0.x + 3 * u * u * s * c1.x + 3 * u * s * s * c2.x + s * s * s * p1.x,
          u * u * u * p0.y + 3 * u * u * s * c1.y + 3 * u * s * s * c2.y + s * s * s * p1.y};
}

std::vector<CAValue> pathKeyFrames(const CGPath& path) {
  std::vector<CAValue> frames;
  CGPoint current{}, start{};
  for (const auto& e : path.elements()) {
    switch (e.op) {
      case CGPath::Op::Move:
        current = start = e.points[0];
        frames.emplace_back(current);
        break;
      case CGPath::Op::Line:
        current = e.points[0];
        frames.emplace_back(current);
        break;
      case CGPath::Op::Curve:
        // Sampling starts at 1 because the curve's first point is already a frame. A move, a line
        // and a curve therefore yield 10 frames, and key times and timing functions are matched
        // against that count.
        for (int i = 1; i <= 8; ++i) frames.emplace_back(cubicPoint(current, e.points[0], e.points[1], e.points[2], i / 8.0));
        current = e.points[2];
        break;
      case CGPath::Op::Close:
        current = start;
        frames.emplace_back(current);
        break;
    }
  }
  return frames;
}

double distance(const CAValue& a, const CAValue& b) {
  if (auto x = std::get_if<CGPoint>(&a)) {
    if (auto y = std::get_if<CGPoint>(&b)) return std::hypot(x->x - y->x, x->y - y->y);
  }
  if (auto x = std::get_if<double>(&a)) {
    if (auto y = std::get_if<double>(&b)) return std::fabs(*x - *y);
  }
  // Values of other or mixed kinds count as equally far apart, which makes paced mode space them
  // evenly.
  return 1;
}
}  // namespace

CAValue CAKeyframeAnimation::valueAt(double t) const {
  const std::vector<CAValue> frames = path_ ? pathKeyFrames(*path_) : values_;
  const std::size_t n = frames.size();
  if (n == 0) return {};
  if (n == 1) return frames[0];
  std::vector<double> times;
  if (calculationMode_ == kCAAnimationPaced) {
    std::vector<double> lengths{0};
    for (std::size_t i = 1; i < n; ++i) lengths.push_back(lengths.back() + distance(frames[i - 1], frames[i]));
    // Times are shares of the total length: values 0, 10, 40 give 0, 0.25, 1. If no frame differs
    // from the next the total is 0 and the times are all 0, avoiding a division by zero.
    for (double l : lengths) times.push_back(lengths.back() > 0 ? l / lengths.back() : 0);
  } else if (keyTimes_.size() == n) {
    times = keyTimes_;
  } else {
    // Key times whose count does not match the frames are ignored in favour of even spacing, so
    // five frames sit at 0, 0.25, 0.5, 0.75 and 1.
    for (std::size_t i = 0; i < n; ++i) times.push_back(static_cast<double>(i) / static_cast<double>(n - 1));
  }
  if (t <= times.front()) return frames.front();
  if (t >= times.back()) return frames.back();
  // Finds the segment holding t; the bound keeps i + 1 a valid index. With times 0, 0.25, 1 and t
  // = 0.5, i is 1 and the local fraction is 0.25 / 0.75, about 0.33.
  std::size_t i = 0;
  while (i + 2 < n && t >= times[i + 1]) ++i;
  if (calculationMode_ == kCAAnimationDiscrete) return frames[i];
  const double span = times[i + 1] - times[i];
  double local = span > 0 ? (t - times[i]) / span : 1;
  if (i < timingFunctions_.size() && timingFunctions_[i]) local = timingFunctions_[i]->evaluate(local);
  return CAValueInterpolate(frames[i], frames[i + 1], local);
}

void CAKeyframeAnimation::applyTo(CALayer& presentation, double localTime) const {
  const double p = progressAt(localTime);
  if (p < 0) return;
  write(presentation, valueAt(p));
}

CAAnimation::Ptr CAAnimationGroup::copy() const {
  auto g = std::make_shared<CAAnimationGroup>(*this);
  std::vector<Ptr> members;
  // Each member's own copy keeps its concrete type; copying the vector alone would share the
  // members with the source. Null entries keep their place.
  for (const auto& a : animations_) members.push_back(a ? a->copy() : nullptr);
  g->animations_ = std::move(members);
  return g;
}

void CAAnimationGroup::applyTo(CALayer& presentation, double localTime) const {
  const double p = progressAt(localTime);
  if (p < 0) return;
  // The group's time runs linearly through its duration; members see it
  // relative to their own begin time.
  const double groupTime = p * effectiveDuration();
  for (const auto& member : animations_) {
    if (!member) continue;
    // Half-way through a 2 s group, a member beginning at 0.4 is evaluated at 0.6 s. Before its
    // begin the time is negative, so it shows only with backward fill. Members that set the same
    // property overwrite in list order unless additive.
    member->applyTo(presentation, groupTime - member->beginTime());
  }
}

void CATransition::applyTo(CALayer& presentation, double localTime) const {
  const double p = progressAt(localTime);
  if (p < 0 || p >= 1) return;
  if (type_ == kCATransitionFade) {
    // Scales the layer's own opacity, so 0.8 at a quarter of the way shows 0.2 and ends at 0.8.
    presentation.setOpacity(static_cast<float>(presentation.opacity() * p));
    return;
  }
  if (type_ == kCATransitionReveal) return;
  // Push and move-in slide the new content in from the named side.
  const CGSize size = presentation.bounds().size;
  CGPoint offset{};
  if (subtype_ == kCATransitionFromLeft) offset.x = -size.width;
  else if (subtype_ == kCATransitionFromTop) offset.y = -size.height;
  else if (subtype_ == kCATransitionFromBottom) offset.y = size.height;
  else offset.x = size.width;
  const CGPoint pos = presentation.position();
  // The offset shrinks to nothing as p nears 1: a 320-wide layer from the right is 240 away at p =
  // 0.25.
  presentation.setPosition({pos.x + offset.x * (1 - p), pos.y + offset.y * (1 - p)});
}
