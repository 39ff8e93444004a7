#pragma once
// CGPath: a sequence of sub-paths (lines, curves, arcs, rectangles,
// ellipses) in user space. Mutable through the CGPath... functions; shared
// with std::shared_ptr. Angles are in radians, measured from +x towards +y;
// `clockwise` follows the platform (true = decreasing angle).

#include <memory>
#include <vector>

#include "graphics/Geometry.h"

typedef struct _cairo cairo_t;

class CGPath {
 public:
  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    CGPoint points[3];
  };

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  CGPoint currentPoint() const { return current_; }

  void moveTo(CGPoint p);
  void lineTo(CGPoint p);
  void curveTo(CGPoint c1, CGPoint c2, CGPoint p);
  void quadCurveTo(CGPoint c, CGPoint p);
  void arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  void arcToPoint(CGPoint p1, CGPoint p2, CGFloat radius);
  void addRect(CGRect rect);
  void addEllipseInRect(CGRect rect);
  void addRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight);
  void close();
  void addPath(const CGPath& other);

  // Every point through the transform (for building a path with a transform).
  void apply(const CGAffineTransform& t);

  // The box around all points including control points, as the platform does.
  CGRect boundingBox() const;
  // Replays the path onto a Cairo context's current path.
  void appendTo(cairo_t* cr) const;
  bool containsPoint(CGPoint p, bool evenOdd = false) const;

 private:
  void push(Op op, std::initializer_list<CGPoint> pts);
  std::vector<Element> elements_;
  CGPoint current_{}, subpathStart_{};
};

using CGPathRef = std::shared_ptr<CGPath>;
using CGMutablePathRef = std::shared_ptr<CGPath>;

// The optional transform m (nullptr for none) applies to the added points.
CGMutablePathRef CGPathCreateMutable();
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path);
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m = nullptr);
CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m = nullptr);
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* m = nullptr);
void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y);
void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1,
                         CGFloat x2, CGFloat y2, CGFloat radius);
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect,
                          CGFloat cornerWidth, CGFloat cornerHeight);
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other);
void CGPathCloseSubpath(const CGMutablePathRef& path);
CGRect CGPathGetBoundingBox(const CGPathRef& path);
CGPoint CGPathGetCurrentPoint(const CGPathRef& path);
bool CGPathIsEmpty(const CGPathRef& path);
bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill);
