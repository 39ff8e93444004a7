#include "QuoralSDK/Additions/CAAnimation+Additions.h"

#include <cmath>

namespace CAAnimationAdditions {
namespace {

constexpr double kSmallest = 0.00001;

double safe(double denominator) { return std::fabs(denominator) < kSmallest ? kSmallest : denominator; }

}  // namespace

CATransform3D rectToQuad(CGRect rect, CGFloat tlX, CGFloat tlY, CGFloat trX, CGFloat trY, CGFloat blX, CGFloat blY,
                         CGFloat brX, CGFloat brY) {
  // The unit square onto the quad: (0,0) top left, (1,0) top right, (1,1)
  // bottom right, (0,1) bottom left, as x' = (a u + b v + c) / (g u + h v + 1).
  const double dx1 = trX - brX, dx2 = blX - brX, dx3 = tlX - trX + brX - blX;
  const double dy1 = trY - brY, dy2 = blY - brY, dy3 = tlY - trY + brY - blY;
  const double den = safe(dx1 * dy2 - dx2 * dy1);
  const double g = (dx3 * dy2 - dx2 * dy3) / den;
  const double h = (dx1 * dy3 - dx3 * dy1) / den;
  const double a = trX - tlX + g * trX, b = blX - tlX + h * blX, c = tlX;
  const double d = trY - tlY + g * trY, e = blY - tlY + h * blY, f = tlY;

  // Then the rectangle onto the unit square: u = (x - X) / W, v = (y - Y) / H.
  const double X = rect.origin.x, Y = rect.origin.y;
  const double W = safe(rect.size.width), H = safe(rect.size.height);
  const double A = a / W, B = b / H, D = d / W, E = e / H, G = g / W, Hv = h / H;

  // Row-vector convention: [x y z 1] * M.
  CATransform3D m = CATransform3DIdentity;
  m.m11 = A;
  m.m21 = B;
  m.m41 = c - A * X - B * Y;
  m.m12 = D;
  m.m22 = E;
  m.m42 = f - D * X - E * Y;
  m.m14 = G;
  m.m24 = Hv;
  m.m44 = 1 - G * X - Hv * Y;
  return m;
}

CATransform3D rectToQuad(CGRect rect, CGPoint topLeft, CGPoint topRight, CGPoint bottomLeft, CGPoint bottomRight) {
  return rectToQuad(rect, topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x, bottomLeft.y, bottomRight.x,
                    bottomRight.y);
}

}  // namespace CAAnimationAdditions
