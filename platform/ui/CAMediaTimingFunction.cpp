/*
 * Maps linear progress to paced progress along a cubic Bezier. The named curves are preset control
 * points handed to the same factory as custom ones. Evaluation works in two stages: it finds the
 * curve parameter s whose x equals t, then returns y at that s, so both coordinates go through one
 * polynomial helper.
 */
#include "ui/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

CAMediaTimingFunction::Ptr CAMediaTimingFunction::functionWithName(const std::string& name) {
  if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42, 0, 1, 1);
  if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionDefault) return functionWithControlPoints(0.25, 0.1, 0.25, 1);
  // The linear name has no test of its own and lands here. With these points x and y are the same
  // polynomial, so the result equals t.
  return functionWithControlPoints(0, 0, 1, 1);
}

CAMediaTimingFunction::Ptr CAMediaTimingFunction::functionWithControlPoints(double c1x, double c1y, double c2x,
                                                                            double c2y) {
  return std::make_shared<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

namespace {
// One coordinate of the cubic Bezier with end points 0 and 1.
double bezier(double s, double p1, double p2) {
  const double u = 1 - s;
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
// Derivative of bezier by s. At s = 0 it is 3 * p1, so a curve with p1 = 0 starts flat.
double bezierSlope(double s, double p1, double p2) {
  const double u = 1 - s;
  return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
}  // namespace

double CAMediaTimingFunction::evaluate(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Solve x(s) = t by Newton steps, falling back to bisection.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double err = bezier(s, c1x_, c2x_) - t;
    if (std::fabs(err) < 1e-7) return bezier(s, c1y_, c2y_);
    const double slope = bezierSlope(s, c1x_, c2x_);
    // Dividing by a nearly zero slope would throw s far off the curve, so such cases go to
    // bisection.
    if (std::fabs(slope) < 1e-6) break;
    s -= err / slope;
  }
  // Restarts from t, since Newton may have left s outside 0..1. Halving relies on x rising with s,
  // which holds while both control x values lie in 0..1.
  double lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier(s, c1x_, c2x_);
    if (std::fabs(x - t) < 1e-9) break;
    if (x < t) lo = s; else hi = s;
    s = (lo + hi) / 2;
  }
  return bezier(s, c1y_, c2y_);
}

void CAMediaTimingFunction::getControlPoint(int index, double out[2]) const {
  switch (index) {
    case 0: out[0] = 0; out[1] = 0; break;
    case 1: out[0] = c1x_; out[1] = c1y_; break;
    case 2: out[0] = c2x_; out[1] = c2y_; break;
    default: out[0] = 1; out[1] = 1; break;
  }
}
