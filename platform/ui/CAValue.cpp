/*
 * Blends and adds animation values by picking the routine for the kind both operands hold. Plain
 * numbers and geometry go field by field, while flat transforms are split into translation, z
 * rotation and scale, blended, and rebuilt. Operands of different kinds are never mixed; one of
 * them is returned whole.
 */
#include "ui/CAValue.h"

#include <cmath>

#include "ui/TransformParts.h"

// Takes sx as the length of the first row, rotation as that row's angle, and sy as the 2x2
// determinant over sx, so a mirrored transform gets a negative sy. Rows (0, 2) and (-3, 0) give sx
// 2, rotation pi/2 and sy 6 / 2 = 3. There is no part for shear.
TransformParts TransformParts::decompose(const CATransform3D& t) {
  TransformParts p;
  p.tx = t.m41;
  p.ty = t.m42;
  p.tz = t.m43;
  p.sx = std::sqrt(t.m11 * t.m11 + t.m12 * t.m12);
  p.rotation = std::atan2(t.m12, t.m11);
  // With a zero first row there is nothing to divide by, so the second row's length is used, which
  // carries no sign.
  p.sy = p.sx != 0 ? (t.m11 * t.m22 - t.m12 * t.m21) / p.sx : std::sqrt(t.m21 * t.m21 + t.m22 * t.m22);
  p.sz = t.m33;
  return p;
}

// Inverse of decompose for shear-free flat transforms: scales first, then rotates, then
// translates.
CATransform3D TransformParts::compose() const {
  CATransform3D t;
  const double c = std::cos(rotation), s = std::sin(rotation);
  t.m11 = sx * c;
  t.m12 = sx * s;
  t.m21 = -sy * s;
  t.m22 = sy * c;
  t.m33 = sz;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }
CGPoint lerp(CGPoint a, CGPoint b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
CGSize lerp(CGSize a, CGSize b, double t) { return {lerp(a.width, b.width, t), lerp(a.height, b.height, t)}; }

bool hasPerspective(const CATransform3D& t) {
  return t.m14 != 0 || t.m24 != 0 || t.m34 != 0 || t.m44 != 1 || t.m13 != 0 || t.m23 != 0 || t.m31 != 0 ||
         t.m32 != 0;
}

CATransform3D lerp(const CATransform3D& a, const CATransform3D& b, double t) {
  // The parts cannot express perspective or a tilt out of the plane, so if either side has one,
  // the sixteen fields are blended one by one.
  if (hasPerspective(a) || hasPerspective(b)) {
    const double* pa = &a.m11;
    const double* pb = &b.m11;
    CATransform3D r;
    double* pr = &r.m11;
    for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], t);
    return r;
  }
  const TransformParts x = TransformParts::decompose(a), y = TransformParts::decompose(b);
  TransformParts r;
  r.tx = lerp(x.tx, y.tx, t);
  r.ty = lerp(x.ty, y.ty, t);
  r.tz = lerp(x.tz, y.tz, t);
  // Both angles come from atan2, so they lie in -pi..pi and are blended as they stand: -170 to 170
  // degrees passes through 0.
  double from = x.rotation, to = y.rotation;
  // Identity-to-half-turn style pairs keep the direction the values name.
  r.rotation = lerp(from, to, t);
  r.sx = lerp(x.sx, y.sx, t);
  r.sy = lerp(x.sy, y.sy, t);
  r.sz = lerp(x.sz, y.sz, t);
  return r.compose();
}

UIColor::Ptr lerp(const UIColor::Ptr& a, const UIColor::Ptr& b, double t) {
  // A missing colour or a pattern has no components to blend, so the result switches halfway.
  if (!a || !b || a->isPattern() || b->isPattern()) return t < 0.5 ? a : b;
  return UIColor::colorWithRGBA(lerp(a->red(), b->red(), t), lerp(a->green(), b->green(), t),
                                lerp(a->blue(), b->blue(), t), lerp(a->alpha(), b->alpha(), t));
}
}  // namespace

CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t) {
  // The std::get calls below depend on this check, as they throw when the variant holds another
  // kind.
  if (from.index() != to.index()) return t < 0.5 ? from : to;
  if (auto a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), t);
  if (auto a = std::get_if<CGPoint>(&from)) return lerp(*a, std::get<CGPoint>(to), t);
  if (auto a = std::get_if<CGSize>(&from)) return lerp(*a, std::get<CGSize>(to), t);
  if (auto a = std::get_if<CGRect>(&from)) {
    const CGRect& b = std::get<CGRect>(to);
    return CGRect{lerp(a->origin, b.origin, t), lerp(a->size, b.size, t)};
  }
  if (auto a = std::get_if<CATransform3D>(&from)) return lerp(*a, std::get<CATransform3D>(to), t);
  if (auto a = std::get_if<UIColor::Ptr>(&from)) return lerp(*a, std::get<UIColor::Ptr>(to), t);
  return to;
}

CAValue CAValueAdd(const CAValue& a, const CAValue& b) {
  if (a.index() != b.index()) return a;
  if (auto x = std::get_if<double>(&a)) return *x + std::get<double>(b);
  if (auto x = std::get_if<CGPoint>(&a)) {
    const CGPoint& y = std::get<CGPoint>(b);
    return CGPoint{x->x + y.x, x->y + y.y};
  }
  if (auto x = std::get_if<CGSize>(&a)) {
    const CGSize& y = std::get<CGSize>(b);
    return CGSize{x->width + y.width, x->height + y.height};
  }
  if (auto x = std::get_if<CGRect>(&a)) {
    const CGRect& y = std::get<CGRect>(b);
    return CGRectMake(x->origin.x + y.origin.x, x->origin.y + y.origin.y, x->size.width + y.size.width,
                      x->size.height + y.size.height);
  }
  // Applies b first and then a. With a moving by 10 and b scaling by 2, x = 1 becomes 2 and then
  // 12.
  if (auto x = std::get_if<CATransform3D>(&a)) return CATransform3DConcat(std::get<CATransform3D>(b), *x);
  // Colours and empty values have no sum here, so a comes back unchanged.
  return a;
}
