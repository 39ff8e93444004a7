/*
 * Records shapes as a flat list of moves, lines, cubic curves and closes, then measures that list,
 * transforms it or replays it into Cairo for drawing and hit testing. Arcs, ellipses and quadratic
 * curves are turned into cubics as they are added, so later steps handle just four kinds of
 * element. The drawing methods keep the current point and the start of the sub-path in step with
 * the list, because the next segment is computed from them. The free functions add null checks and
 * an optional transform on top of the methods.
 */
#include "graphics/CGPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Bezier control distance for a quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

CGPoint mapped(const CGAffineTransform* m, CGPoint p) { return m ? CGPointApplyAffineTransform(p, *m) : p; }
}  // namespace

// Takes at most three points, the size of Element::points. Slots that the op does not use stay
// zero, so readers must go by op to know which ones count.
void CGPath::push(Op op, std::initializer_list<CGPoint> pts) {
  Element e{op, {}};
  int i = 0;
  for (const auto& p : pts) e.points[i++] = p;
  elements_.push_back(e);
}

void CGPath::moveTo(CGPoint p) {
  push(Op::Move, {p});
  current_ = subpathStart_ = p;
}

void CGPath::lineTo(CGPoint p) {
  // With no current point the line has nowhere to start, so it becomes a move, as in
  // cairo_line_to.
  if (elements_.empty()) return moveTo(p);
  push(Op::Line, {p});
  current_ = p;
}

void CGPath::curveTo(CGPoint c1, CGPoint c2, CGPoint p) {
  // An empty path starts the curve at its first control point, as cairo_curve_to does.
  if (elements_.empty()) moveTo(c1);
  push(Op::Curve, {c1, c2, p});
  current_ = p;
}

void CGPath::quadCurveTo(CGPoint c, CGPoint p) {
  if (elements_.empty()) moveTo(c);
  const CGPoint p0 = current_;
  // Raises the quadratic to an identical cubic by putting each control point two thirds of the way
  // from an end to c. From (0,0) with c (3,3) to (6,0), the control points are (2,2) and (4,2).
  const CGPoint c1{p0.x + 2.0 / 3.0 * (c.x - p0.x), p0.y + 2.0 / 3.0 * (c.y - p0.y)};
  const CGPoint c2{p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)};
  curveTo(c1, c2, p);
}

void CGPath::arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  radius = std::fabs(radius);
  // Normalise the sweep: counter-clockwise (clockwise == false) increases the angle.
  double sweep = endAngle - startAngle;
  // Gives the sweep the sign of the direction and limits it to one turn. From 3π/2 to 0 with
  // clockwise false, the sweep of -3π/2 becomes π/2.
  if (!clockwise) {
    if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
    if (sweep > 2 * kPi) sweep = 2 * kPi;
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
    if (sweep < -2 * kPi) sweep = -2 * kPi;
  }
  const CGPoint start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
  if (elements_.empty()) moveTo(start);
  else lineTo(start);
  // One cubic per quarter turn or less keeps the error small. The 1e-9 stops rounding noise from
  // adding a fifth piece to a full circle, and a zero sweep still gets one piece, so step never
  // divides by zero.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / segments;
  // Control distance for a unit arc of angle step; a quarter turn gives about 0.5523, the same as
  // kKappa. It is negative when the sweep is, which turns the tangents round for clockwise arcs.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = startAngle;
  for (int i = 0; i < segments; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    curveTo({center.x + radius * (ca - k * sa), center.y + radius * (sa + k * ca)},
            {center.x + radius * (cb + k * sb), center.y + radius * (sb - k * cb)},
            {center.x + radius * cb, center.y + radius * sb});
    a = b;
  }
}

void CGPath::arcToPoint(CGPoint p1, CGPoint p2, CGFloat radius) {
  if (elements_.empty()) moveTo(p1);
  const CGPoint p0 = current_;
  const double v1x = p0.x - p1.x, v1y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
  const double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
  const double cross = v1x * v2y - v1y * v2x;
  // No arc fits when p0 or p2 coincides with p1, when the three points lie on one line or when the
  // radius is not positive. On an empty path p0 was just set to p1, so that case ends here too.
  if (l1 == 0 || l2 == 0 || radius <= 0 || std::fabs(cross) < 1e-12) return lineTo(p1);
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  const double angle = std::acos(std::clamp((v1x * v2x + v1y * v2y) / (l1 * l2), -1.0, 1.0));
  // Distance from p1 to both tangent points. For (0,0), (10,0), (10,10) and radius 2 the angle is
  // 90 degrees, so dist is 2, t1 is (8,0), t2 is (10,2) and the centre is (8,2). It is not limited
  // to the length of the legs, so a large radius puts t1 beyond p0.
  const double dist = radius / std::tan(angle / 2);
  const CGPoint t1{p1.x + v1x / l1 * dist, p1.y + v1y / l1 * dist};
  const CGPoint t2{p1.x + v2x / l2 * dist, p1.y + v2y / l2 * dist};
  // The centre lies along the bisector, at radius from both tangent points.
  const double bx = v1x / l1 + v2x / l2, by = v1y / l1 + v2y / l2, bl = std::hypot(bx, by);
  const double cd = radius / std::sin(angle / 2);
  const CGPoint c{p1.x + bx / bl * cd, p1.y + by / bl * cd};
  const double a0 = std::atan2(t1.y - c.y, t1.x - c.x), a1 = std::atan2(t2.y - c.y, t2.x - c.x);
  lineTo(t1);
  // The sign of cross tells which way the corner turns, and so which of the two arcs between t1
  // and t2 is the short one. In the example above cross is -100, and the angle grows from -π/2 to
  // 0.
  arc(c, radius, a0, a1, cross > 0);
}

void CGPath::addRect(CGRect r) {
  // With a non-negative size the outline runs in the same direction whatever signs the caller
  // passed. Ellipses and rounded rectangles run that way too, so under the winding rule a shape
  // nested in another leaves no hole; even-odd does.
  r = CGRectStandardize(r);
  moveTo(r.origin);
  lineTo({CGRectGetMaxX(r), r.origin.y});
  lineTo({CGRectGetMaxX(r), CGRectGetMaxY(r)});
  lineTo({r.origin.x, CGRectGetMaxY(r)});
  close();
}

void CGPath::addEllipseInRect(CGRect r) {
  r = CGRectStandardize(r);
  const double rx = r.size.width / 2, ry = r.size.height / 2;
  const double cx = r.origin.x + rx, cy = r.origin.y + ry, kx = rx * kKappa, ky = ry * kKappa;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

void CGPath::addRoundedRect(CGRect r, CGFloat cw, CGFloat ch) {
  r = CGRectStandardize(r);
  // Opposite corners may meet but not overlap: a width of 10 limits cw = 8 to 5. The standardized
  // size also keeps the upper bound from falling below 0, which std::clamp requires.
  cw = std::clamp(cw, 0.0, r.size.width / 2);
  ch = std::clamp(ch, 0.0, r.size.height / 2);
  if (cw == 0 || ch == 0) return addRect(r);
  const double x0 = r.origin.x, y0 = r.origin.y, x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
  const double kx = cw * kKappa, ky = ch * kKappa;
  moveTo({x0 + cw, y0});
  lineTo({x1 - cw, y0});
  curveTo({x1 - cw + kx, y0}, {x1, y0 + ch - ky}, {x1, y0 + ch});
  lineTo({x1, y1 - ch});
  curveTo({x1, y1 - ch + ky}, {x1 - cw + kx, y1}, {x1 - cw, y1});
  lineTo({x0 + cw, y1});
  curveTo({x0 + cw - kx, y1}, {x0, y1 - ch + ky}, {x0, y1 - ch});
  lineTo({x0, y0 + ch});
  curveTo({x0, y0 + ch - ky}, {x0 + cw - kx, y0}, {x0 + cw, y0});
  close();
}

void CGPath::close() {
  // Closing twice in a row adds nothing, so callers may close without checking.
  if (elements_.empty() || elements_.back().op == Op::Close) return;
  push(Op::Close, {});
  // Matches Cairo, where a segment added after a close starts from the beginning of the closed
  // sub-path.
  current_ = subpathStart_;
}

void CGPath::addPath(const CGPath& other) {
  for (const auto& e : other.elements_) elements_.push_back(e);
  current_ = other.current_;
  subpathStart_ = other.subpathStart_;
}

void CGPath::apply(const CGAffineTransform& t) {
  // Unused slots are transformed as well, which is harmless because readers skip them by op. The
  // two saved points must move along with the list, or the next segment would start from the old
  // position.
  for (auto& e : elements_)
    for (auto& p : e.points) p = CGPointApplyAffineTransform(p, t);
  current_ = CGPointApplyAffineTransform(current_, t);
  subpathStart_ = CGPointApplyAffineTransform(subpathStart_, t);
}

CGRect CGPath::boundingBox() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const auto& e : elements_) {
    const int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
    for (int i = 0; i < n; ++i) {
      const CGPoint p = e.points[i];
      // The first point seeds the box; starting from zero would wrongly stretch it to the origin.
      if (!any) { x0 = x1 = p.x; y0 = y1 = p.y; any = true; }
      x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
  }
  // Control points can make the box larger than the drawn curve: from (0,0) to (10,0) with
  // controls (0,10) and (10,10) the box is 10 high, though the curve reaches only 7.5.
  return any ? CGRectMake(x0, y0, x1 - x0, y1 - y0) : CGRectZero;
}

// Adds to whatever path cr already holds. Cairo applies the matrix in force at the time of each
// call, so changing it afterwards does not move these points.
void CGPath::appendTo(cairo_t* cr) const {
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::Move: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case Op::Line: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case Op::Curve:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Op::Close: cairo_close_path(cr); break;
    }
  }
}

bool CGPath::containsPoint(CGPoint p, bool evenOdd) const {
  // The surface exists only to obtain a context. cairo_in_fill ignores surface size and clipping,
  // so one pixel is enough for a path of any extent.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  appendTo(cr);
  cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  const bool inside = cairo_in_fill(cr, p.x, p.y);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return inside;
}

// ---- Free functions ------------------------------------------------------------

CGMutablePathRef CGPathCreateMutable() { return std::make_shared<CGPath>(); }

CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path) {
  // The copy has its own element list, so editing it leaves the source alone. A null source gives
  // an empty path, not null.
  return path ? std::make_shared<CGPath>(*path) : CGPathCreateMutable();
}

namespace {
// Transforming the whole path is correct here because it is new and holds nothing but what build
// drew. Adding to an existing path needs addMapped instead.
template <typename Build>
CGPathRef buildWith(const CGAffineTransform* m, Build build) {
  auto path = CGPathCreateMutable();
  build(*path);
  if (m) path->apply(*m);
  return path;
}
}  // namespace

CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m) {
  return buildWith(m, [&](CGPath& p) { p.addRect(rect); });
}
CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m) {
  return buildWith(m, [&](CGPath& p) { p.addEllipseInRect(rect); });
}
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cw, CGFloat ch, const CGAffineTransform* m) {
  return buildWith(m, [&](CGPath& p) { p.addRoundedRect(rect, cw, ch); });
}

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y) {
  if (path) path->moveTo(mapped(m, {x, y}));
}
void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y) {
  if (path) path->lineTo(mapped(m, {x, y}));
}
void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
  // Mapping just the control points is exact, since an affine map of a cubic is the cubic of the
  // mapped points.
  if (path) path->curveTo(mapped(m, {cp1x, cp1y}), mapped(m, {cp2x, cp2y}), mapped(m, {x, y}));
}
void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y) {
  if (path) path->quadCurveTo(mapped(m, {cpx, cpy}), mapped(m, {x, y}));
}

namespace {
// Adds to path what build draws, in a scratch path mapped through m.
template <typename Build>
void addMapped(const CGMutablePathRef& path, const CGAffineTransform* m, Build build) {
  if (!path) return;
  // Without a transform the shape can be drawn straight into path. With one, a scratch path is
  // needed because mapping a centre and radius is not enough: scaling x by 2 turns a circle into
  // an ellipse.
  if (!m) return build(*path);
  CGPath scratch;
  // Shapes such as arcs connect to the current point, so the scratch needs it in untransformed
  // coordinates. With a scale of 2, a current point of (10,0) becomes (5,0) here, and apply brings
  // it back to (10,0).
  if (!path->isEmpty()) scratch.moveTo(CGPointApplyAffineTransform(path->currentPoint(), CGAffineTransformInvert(*m)));
  build(scratch);
  scratch.apply(*m);
  const auto& els = scratch.elements();
  // Drop the scratch's leading move that only stands for the current point.
  for (size_t i = path->isEmpty() ? 0 : 1; i < els.size(); ++i) {
    const auto& e = els[i];
    // Replaying through the methods, rather than copying elements, keeps the current point and
    // sub-path start of path up to date.
    switch (e.op) {
      case CGPath::Op::Move: path->moveTo(e.points[0]); break;
      case CGPath::Op::Line: path->lineTo(e.points[0]); break;
      case CGPath::Op::Curve: path->curveTo(e.points[0], e.points[1], e.points[2]); break;
      case CGPath::Op::Close: path->close(); break;
    }
  }
}
}  // namespace

void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  addMapped(path, m, [&](CGPath& p) { p.arc({x, y}, radius, startAngle, endAngle, clockwise); });
}
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1,
                         CGFloat x2, CGFloat y2, CGFloat radius) {
  addMapped(path, m, [&](CGPath& p) { p.arcToPoint({x1, y1}, {x2, y2}, radius); });
}
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect) {
  addMapped(path, m, [&](CGPath& p) { p.addRect(rect); });
}
void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect) {
  addMapped(path, m, [&](CGPath& p) { p.addEllipseInRect(rect); });
}
void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect, CGFloat cw,
                          CGFloat ch) {
  addMapped(path, m, [&](CGPath& p) { p.addRoundedRect(rect, cw, ch); });
}
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other) {
  if (!path || !other) return;
  // The copy keeps the transform away from the caller's path. It also allows adding a path to
  // itself, which would otherwise grow the list while looping over it.
  CGPath copy = *other;
  if (m) copy.apply(*m);
  path->addPath(copy);
}
void CGPathCloseSubpath(const CGMutablePathRef& path) {
  if (path) path->close();
}
CGRect CGPathGetBoundingBox(const CGPathRef& path) { return path ? path->boundingBox() : CGRectZero; }
CGPoint CGPathGetCurrentPoint(const CGPathRef& path) { return path ? path->currentPoint() : CGPointZero; }
// A null path counts as empty, in line with the zero results of the two getters above.
bool CGPathIsEmpty(const CGPathRef& path) { return !path || path->isEmpty(); }
bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill) {
  if (!path) return false;
  if (m) point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*m));
  return path->containsPoint(point, eoFill);
}
