/*
 * Builds colours, compares them and hands them to the current graphics context. The factories end
 * in one constructor that clamps the components, so a stored colour lies in 0..1 whatever was
 * passed. A pattern colour keeps its image beside black components and an alpha, so equality and
 * pixel conversion look at the pattern as well.
 */
#include "graphics/UIColor.h"

#include <algorithm>
#include <cmath>

#include "graphics/CGContext.h"
#include "graphics/UIImage.h"

namespace {
// NaN is tested first because std::clamp would hand it back unchanged.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

UIColor::UIColor(double r, double g, double b, double a, std::shared_ptr<UIImage> pattern)
    : r_(clamp01(r)), g_(clamp01(g)), b_(clamp01(b)), a_(clamp01(a)), pattern_(std::move(pattern)) {}

UIColor::Ptr UIColor::colorWithRGBA(double red, double green, double blue, double alpha) {
  return std::make_shared<UIColor>(red, green, blue, alpha);
}

UIColor::Ptr UIColor::colorWithWhite(double white, double alpha) { return colorWithRGBA(white, white, white, alpha); }

UIColor::Ptr UIColor::colorWithHSBA(double hue, double saturation, double brightness, double alpha) {
  // Whole turns drop out, so hue 1 is red like hue 0; a negative or NaN hue counts as 0. Each unit
  // of h is a sixth of the colour circle.
  const double h = std::fmod(std::max(0.0, hue), 1.0) * 6.0;
  const double s = clamp01(saturation), v = clamp01(brightness);
  const int sector = static_cast<int>(std::floor(h)) % 6;
  const double f = h - std::floor(h);
  // For hue 0.5 at full saturation and brightness, h is 3 and f is 0, so p = 0, q = 1 and sector 3
  // gives (0, 1, 1), cyan.
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return colorWithRGBA(v, t, p, alpha);
    case 1: return colorWithRGBA(q, v, p, alpha);
    case 2: return colorWithRGBA(p, v, t, alpha);
    case 3: return colorWithRGBA(p, q, v, alpha);
    case 4: return colorWithRGBA(t, p, v, alpha);
    default: return colorWithRGBA(v, p, q, alpha);
  }
}

UIColor::Ptr UIColor::colorWithPatternImage(std::shared_ptr<UIImage> image) {
  if (!image) return clearColor();
  return std::make_shared<UIColor>(0, 0, 0, 1, std::move(image));
}

UIColor::Ptr UIColor::clearColor() { return colorWithWhite(0, 0); }
UIColor::Ptr UIColor::blackColor() { return colorWithWhite(0, 1); }
UIColor::Ptr UIColor::whiteColor() { return colorWithWhite(1, 1); }
UIColor::Ptr UIColor::grayColor() { return colorWithWhite(0.5, 1); }
UIColor::Ptr UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
UIColor::Ptr UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
UIColor::Ptr UIColor::redColor() { return colorWithRGBA(1, 0, 0, 1); }
UIColor::Ptr UIColor::greenColor() { return colorWithRGBA(0, 1, 0, 1); }
UIColor::Ptr UIColor::blueColor() { return colorWithRGBA(0, 0, 1, 1); }
UIColor::Ptr UIColor::yellowColor() { return colorWithRGBA(1, 1, 0, 1); }
UIColor::Ptr UIColor::orangeColor() { return colorWithRGBA(1, 0.5, 0, 1); }
UIColor::Ptr UIColor::cyanColor() { return colorWithRGBA(0, 1, 1, 1); }
UIColor::Ptr UIColor::magentaColor() { return colorWithRGBA(1, 0, 1, 1); }
UIColor::Ptr UIColor::purpleColor() { return colorWithRGBA(0.5, 0, 0.5, 1); }
UIColor::Ptr UIColor::brownColor() { return colorWithRGBA(0.6, 0.4, 0.2, 1); }
UIColor::Ptr UIColor::groupTableViewBackgroundColor() { return colorWithRGBA(0.937, 0.937, 0.957, 1); }

UIColor::Ptr UIColor::colorWithAlphaComponent(double alpha) const {
  return std::make_shared<UIColor>(r_, g_, b_, alpha, pattern_);
}

uint32_t UIColor::argb32Premultiplied() const {
  // Rounded after multiplying, so no channel exceeds alpha, as premultiplied pixels require.
  // Orange at alpha 0.5 gives 0x80804000.
  auto channel = [this](double v) { return static_cast<uint32_t>(std::lround(v * a_ * 255.0)); };
  const uint32_t a = static_cast<uint32_t>(std::lround(a_ * 255.0));
  if (pattern_) return a << 24;
  return (a << 24) | (channel(r_) << 16) | (channel(g_) << 8) | channel(b_);
}

bool UIColor::operator==(const UIColor& other) const {
  // Far below one step of an 8-bit channel (about 0.004), so colours a step apart stay different.
  constexpr double eps = 1e-6;
  return std::fabs(r_ - other.r_) < eps && std::fabs(g_ - other.g_) < eps && std::fabs(b_ - other.b_) < eps &&
         std::fabs(a_ - other.a_) < eps && pattern_ == other.pattern_;
}

bool UIColor::isEqual(const Ptr& a, const Ptr& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

void UIColor::set() const {
  setFill();
  setStroke();
}

void UIColor::setFill() const {
  // Stores a copy, as a member function has no owning pointer to this object. The pattern image
  // stays shared, so the copy equals the original.
  if (auto c = UIGraphicsGetCurrentContext()) c->state().fillColor = std::make_shared<UIColor>(*this);
}

void UIColor::setStroke() const {
  if (auto c = UIGraphicsGetCurrentContext()) c->state().strokeColor = std::make_shared<UIColor>(*this);
}
