// Drawing a layer tree into a graphics context with presentation values.

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "graphics/CGShadow.h"
#include "graphics/UIImage.h"
#include "ui/CALayer.h"

namespace {
void addRoundedRect(cairo_t* cr, CGRect r, double radius) {
  radius = std::min({radius, r.size.width / 2, r.size.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    return;
  }
  const double x0 = r.origin.x, y0 = r.origin.y, x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Where the contents image goes in `bounds` under `gravity`.
CGRect contentsRectFor(const std::string& gravity, CGRect bounds, CGSize image) {
  const double bw = bounds.size.width, bh = bounds.size.height;
  if (gravity == kCAGravityResize || image.width <= 0 || image.height <= 0) return bounds;
  if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
    const double sx = bw / image.width, sy = bh / image.height;
    const double s = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    const CGSize size{image.width * s, image.height * s};
    return CGRectMake(bounds.origin.x + (bw - size.width) / 2, bounds.origin.y + (bh - size.height) / 2, size.width,
                      size.height);
  }
  double x = bounds.origin.x + (bw - image.width) / 2, y = bounds.origin.y + (bh - image.height) / 2;
  if (gravity.find("eft") != std::string::npos) x = bounds.origin.x;
  if (gravity.find("ight") != std::string::npos) x = bounds.origin.x + bw - image.width;
  // Layers use a y-up convention for top and bottom gravity names; views flip
  // their layers, so "top" is drawn at the top here as the platform shows it.
  if (gravity.rfind("top", 0) == 0) y = bounds.origin.y;
  if (gravity.rfind("bottom", 0) == 0) y = bounds.origin.y + bh - image.height;
  return CGRectMake(x, y, image.width, image.height);
}
// Where a layer and its sublayers may draw, in its bounds space: its bounds
// when it clips, else its bounds with its sublayers' frames.
CGRect inkBounds(const CALayer& layer) {
  const CALayerProperties& p = layer.properties();
  CGRect r = p.bounds;
  if (p.masksToBounds) return r;
  const auto model = layer.modelLayer();
  for (const auto& sub : model ? model->sublayers() : layer.sublayers()) {
    const auto sp = sub->presentationLayer();
    if (!sp->isHidden()) r = CGRectUnion(r, sp->frame());
  }
  return r;
}
}  // namespace

void CALayer::drawInContext(const CGContextRef& context) {
  if (auto d = delegate()) d->drawLayer(*this, context);
}

void CALayer::renderInContext(const CGContextRef& context) {
  if (!context) return;
  renderTree(context);
}

void CALayer::renderTree(const CGContextRef& context) {
  cairo_t* cr = context->cairo();
  const Ptr presentation = presentationLayer();
  const CALayerProperties& p = presentation->properties();
  if (p.hidden || p.opacity <= 0) return;

  CGContextSaveGState(context);
  const bool grouped = p.opacity < 1;
  if (grouped) cairo_push_group(cr);
  // The shadow falls from everything the layer and its sublayers draw; the
  // platform's default shadow colour is opaque black.
  CGShadowStyle shadow;
  if (p.shadowOpacity > 0) {
    const UIColor::Ptr base = p.shadowColor ? p.shadowColor : UIColor::blackColor();
    shadow = {base->colorWithAlphaComponent(base->alpha() * std::clamp(double(p.shadowOpacity), 0.0, 1.0)),
              p.shadowOffset, std::max(0.0, p.shadowRadius)};
  }
  if (shadow.visible()) {
    CGContextDrawWithShadow(context, shadow, inkBounds(*presentation), [&] { renderContent(context, p); });
  } else {
    renderContent(context, p);
  }

  if (grouped) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, p.opacity);
  }
  CGContextRestoreGState(context);
}

void CALayer::renderContent(const CGContextRef& context, const CALayerProperties& p) {
  cairo_t* cr = context->cairo();

  const CGRect bounds = p.bounds;
  if (p.masksToBounds) {
    cairo_new_path(cr);
    addRoundedRect(cr, bounds, p.cornerRadius);
    cairo_clip(cr);
  }
  if (p.backgroundColor) {
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, p.backgroundColor);
    cairo_new_path(cr);
    addRoundedRect(cr, bounds, p.cornerRadius);
    CGContextFillPath(context);
    CGContextRestoreGState(context);
  }
  if (p.contents) {
    auto image = UIImage::imageWithCGImage(p.contents, p.contentsScale > 0 ? p.contentsScale : 1);
    if (image) {
      CGContextSaveGState(context);
      CGContextDrawUIImage(context, *image, contentsRectFor(p.contentsGravity, bounds, image->size()));
      CGContextRestoreGState(context);
    }
  }
  CGContextSaveGState(context);
  drawInContext(context);
  CGContextRestoreGState(context);
  displayIfNeeded();

  std::vector<Ptr> subs = sublayers_;
  std::stable_sort(subs.begin(), subs.end(), [](const Ptr& a, const Ptr& b) { return a->zPosition() < b->zPosition(); });
  for (const Ptr& sub : subs) {
    const Ptr sp = sub->presentationLayer();
    const CALayerProperties& s = sp->properties();
    if (s.hidden) continue;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, s.position.x, s.position.y);
    CGContextConcatCTM(context, CATransform3DGetAffineTransform(s.transform));
    CGContextTranslateCTM(context, -s.anchorPoint.x * s.bounds.size.width - s.bounds.origin.x,
                          -s.anchorPoint.y * s.bounds.size.height - s.bounds.origin.y);
    sub->renderTree(context);
    CGContextRestoreGState(context);
  }

  if (p.borderWidth > 0 && p.borderColor) {
    CGContextSaveGState(context);
    CGContextSetStrokeColorWithColor(context, p.borderColor);
    CGContextSetLineWidth(context, p.borderWidth);
    cairo_new_path(cr);
    // The stroke's centre line runs half the width inside the edge, with the
    // radius shrunk by as much, so its outer edge follows the filled shape.
    addRoundedRect(cr, CGRectInset(bounds, p.borderWidth / 2, p.borderWidth / 2),
                   std::max(0.0, p.cornerRadius - p.borderWidth / 2));
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
  }
}
