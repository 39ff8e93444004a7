#pragma once
// Splits a layer transform into translation, rotation about z and scale, and
// builds it back. Key paths such as "transform.scale" and transform
// interpolation work on these parts.

#include "ui/CATransform3D.h"

struct TransformParts {
  double tx = 0, ty = 0, tz = 0;
  double rotation = 0;
  double sx = 1, sy = 1, sz = 1;

  static TransformParts decompose(const CATransform3D& t);
  CATransform3D compose() const;
};
