#pragma once
// Drawing with a shadow, as the platform does for text and layers: what a
// drawing puts down is drawn a second time underneath, in the shadow colour
// (masked by the drawing's own alpha), moved by the offset and blurred by the
// blur radius. The offset is in user-space points (y down in image contexts,
// so a positive height moves the shadow down); the radius is in points.

#include <functional>

#include "graphics/CGContext.h"
#include "graphics/UIColor.h"

struct CGShadowStyle {
  UIColor::Ptr color;  // with its alpha; none or fully transparent: no shadow
  CGSize offset{};
  double blur = 0;
  bool visible() const;
};

// Runs `draw` into `context` and puts the shadow of what it drew beneath it.
// `inkBounds` (user space) holds everything `draw` puts down: the work is
// limited to it. Without a visible shadow `draw` simply runs.
void CGContextDrawWithShadow(const CGContextRef& context, const CGShadowStyle& shadow, CGRect inkBounds,
                             const std::function<void()>& draw);

// Blurs an A8 or ARGB32 image surface in place with three box passes (close
// to a Gaussian of standard deviation about radius / 2), radius in pixels.
void CGShadowBlurSurface(cairo_surface_t* surface, double radius);
