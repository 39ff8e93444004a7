#pragma once
// The 3-D transform that maps a rectangle's corners onto four points (a
// projective transform in the x-y plane; z is left untouched), for
// perspective effects on a layer.

#include "graphics/Geometry.h"
#include "ui/CATransform3D.h"

namespace CAAnimationAdditions {

// Corners: top left, top right, bottom left, bottom right. A denominator of
// the solution whose absolute value is below 0.00001 counts as 0.00001.
CATransform3D rectToQuad(CGRect rect, CGPoint topLeft, CGPoint topRight, CGPoint bottomLeft, CGPoint bottomRight);
CATransform3D rectToQuad(CGRect rect, CGFloat tlX, CGFloat tlY, CGFloat trX, CGFloat trY, CGFloat blX, CGFloat blY,
                         CGFloat brX, CGFloat brY);

}  // namespace CAAnimationAdditions
