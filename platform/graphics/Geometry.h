/*
 * Plain value types for two-dimensional geometry and small inline functions over them, with no
 * shared state. A rect may be stored with a negative width or height: the edge getters, hit tests,
 * intersection, union and inset normalise it, while offset and edge insets work on the fields as
 * stored. Transforms act on points by the formula at CGAffineTransform; concatenation applies its
 * first argument first, and the translate, scale and rotate helpers build on it to put their step
 * before the existing transform.
 */
#pragma once
// Core geometry in points: CGPoint, CGSize, CGRect, CGAffineTransform and
// UIEdgeInsets, with the platform's helper functions under their usual names.

#include <algorithm>
#include <cmath>

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0, y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  CGFloat width = 0, height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  // Fields are compared exactly and without normalising, so {0, 0, 10, 10} and {10, 10, -10, -10}
  // differ though they cover the same area.
  bool operator==(const CGRect&) const = default;
};

struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const UIEdgeInsets&) const = default;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct CGAffineTransform {
  // The defaults form the identity.
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return {top, left, bottom, right};
}

// A rect with negative width or height is normalised first, as on the platform.
inline CGRect CGRectStandardize(CGRect r) {
  // The origin moves to the opposite edge: x 10 with width -4 becomes x 6 with width 4.
  if (r.size.width < 0) { r.origin.x += r.size.width; r.size.width = -r.size.width; }
  if (r.size.height < 0) { r.origin.y += r.size.height; r.size.height = -r.size.height; }
  return r;
}
inline CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
inline CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
inline CGFloat CGRectGetMaxX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width; }
inline CGFloat CGRectGetMaxY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height; }
inline CGFloat CGRectGetMidX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width / 2; }
inline CGFloat CGRectGetMidY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height / 2; }
inline CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
inline CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
// A negative size is not empty, since it normalises to a positive one.
inline bool CGRectIsEmpty(CGRect r) { return r.size.width == 0 || r.size.height == 0; }

inline bool CGRectContainsPoint(CGRect r, CGPoint p) {
  r = CGRectStandardize(r);
  // The minimum edges are inside and the maximum edges outside, so a point on the border shared by
  // two adjacent rects belongs to one of them only.
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}
inline bool CGRectIntersectsRect(CGRect a, CGRect b) {
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  // Strict comparisons: rects that only touch, such as 0 to 10 and 10 to 20, do not intersect.
  return a.origin.x < CGRectGetMaxX(b) && b.origin.x < CGRectGetMaxX(a) && a.origin.y < CGRectGetMaxY(b) &&
         b.origin.y < CGRectGetMaxY(a);
}
// The overlap of two rects; CGRectZero when they do not meet.
inline CGRect CGRectIntersection(CGRect a, CGRect b) {
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  const CGFloat x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
  const CGFloat x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)), y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
  // Touching rects end here as well, so a nonzero result has positive width and height.
  if (x1 <= x0 || y1 <= y0) return CGRectZero;
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
inline CGRect CGRectUnion(CGRect a, CGRect b) {
  // Empty rects are skipped, so a union can be built up from CGRectZero without pulling the box
  // towards the origin.
  if (CGRectIsEmpty(a)) return b;
  if (CGRectIsEmpty(b)) return a;
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  const CGFloat x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
  // The box also covers the gap between the rects: 0 to 10 and 15 to 20 give a width of 20.
  return CGRectMake(x0, y0, std::max(CGRectGetMaxX(a), CGRectGetMaxX(b)) - x0, std::max(CGRectGetMaxY(a), CGRectGetMaxY(b)) - y0);
}
inline CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
  r = CGRectStandardize(r);
  // Each side moves, so the size changes by twice the amount: width 100 with dx 10 leaves 80.
  // Negative amounts grow the rect.
  return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
inline CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
  return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
inline CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets i) {
  // Each edge moves in by its own amount: 100 x 50 at the origin with top 5, left 10, bottom 5 and
  // right 20 becomes 70 x 40 at (10, 5).
  return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right, r.size.height - i.top - i.bottom);
}

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
  return {a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
inline CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
  // The angle is in radians. A positive one turns the x axis towards the y axis, which looks
  // clockwise where y points down.
  const CGFloat c = std::cos(angle), s = std::sin(angle);
  return {c, s, -s, c, 0, 0};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
  // Order matters: scaling by 2 and then moving by 10 takes x 3 to 16, the other way round to 26.
  return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,   t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d,   t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The move happens in the coordinates before t: on a scale of 2, a translation of 10 takes x 1 to
// (1 + 10) * 2 = 22.
inline CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
  return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
// Points are scaled before t applies, so t's own tx and ty stay as they are.
inline CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
  return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
  return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
// An exact comparison: a rotation by a full turn can miss it through rounding.
inline bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }
// The inverse; a singular transform comes back unchanged, as on the platform.
inline CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
  const CGFloat det = t.a * t.d - t.b * t.c;
  if (det == 0) return t;
  // Undoes the linear part and then the offset: for scale 2 and tx 10, det is 4, a becomes 0.5 and
  // tx -5, taking 16 back to 3.
  return {t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
inline CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
  // A size has no position, so tx and ty are left out; a flip can make the result negative.
  return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The bounding box of the transformed rect.
inline CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
  r = CGRectStandardize(r);
  // Under rotation or skew any corner can become an extreme, so all four are transformed. A 10 x
  // 20 rect at the origin turned by 90 degrees spans x -20 to 0 and y 0 to 10.
  const CGPoint p[4] = {CGPointApplyAffineTransform(r.origin, t),
                        CGPointApplyAffineTransform({CGRectGetMaxX(r), r.origin.y}, t),
                        CGPointApplyAffineTransform({r.origin.x, CGRectGetMaxY(r)}, t),
                        CGPointApplyAffineTransform({CGRectGetMaxX(r), CGRectGetMaxY(r)}, t)};
  CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& q : p) {
    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
  }
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
