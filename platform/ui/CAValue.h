#pragma once
// The values a layer animation moves between: numbers, points, sizes, rects,
// 3-D transforms and colours. Values of one animation share one kind.

#include <memory>
#include <variant>

#include "graphics/Geometry.h"
#include "graphics/UIColor.h"
#include "ui/CATransform3D.h"

using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, UIColor::Ptr>;

inline bool CAValueIsEmpty(const CAValue& v) { return std::holds_alternative<std::monostate>(v); }

// Linear interpolation between two values of one kind at `t` (0..1; beyond
// that range it extrapolates). Transforms interpolate their scale, rotation
// about z and translation separately, so a turn by pi passes through the
// quarter turn. Values of different kinds give `to` for t >= 0.5, else `from`.
CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t);
// from + by, for by-values.
CAValue CAValueAdd(const CAValue& a, const CAValue& b);
