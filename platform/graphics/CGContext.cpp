/*
 * Implements Core Graphics style drawing calls and a stack of current contexts on top of Cairo.
 * Each CGContext pairs a cairo_t, which holds the path, clip, transform and line settings, with
 * its own stack of states for colours, alpha, blend mode and interpolation; saveState() and
 * restoreState() move both together. Path drawing funnels into paintPath() and bitmap drawing into
 * paintBitmapPart(), where the state is turned into Cairo settings just for that one operation.
 * The free functions taking a context pointer accept null and then do nothing or return a neutral
 * value.
 */
#include "graphics/CGContext.h"

#include <algorithm>
#include <cmath>

#include "graphics/ImageCodec.h"
#include "graphics/ScaledImageCache.h"
#include "graphics/UIImage.h"

namespace {

cairo_operator_t cairoOperator(CGBlendMode mode) {
  switch (mode) {
    case kCGBlendModeNormal: return CAIRO_OPERATOR_OVER;
    case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
    case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
    case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
    case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
    case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
    case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
    case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
    case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
    // Cairo has no operator for this mode, so it is drawn as normal blending.
    case kCGBlendModePlusDarker: return CAIRO_OPERATOR_OVER;
    case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
  }
  // Reached only for a value outside the enumeration, such as one cast from an integer.
  return CAIRO_OPERATOR_OVER;
}

cairo_filter_t cairoFilter(CGInterpolationQuality q) {
  switch (q) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_FAST;
    case kCGInterpolationHigh: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

// A Cairo surface reading the bitmap in place (the bitmap must outlive it).
cairo_surface_t* surfaceFor(const CGImage& image) {
  // Cairo's ARGB32 means premultiplied 32-bit pixels in native byte order, so the bitmap must hold
  // that layout. The const_cast is needed by Cairo's signature; in this file these surfaces serve
  // only as sources and are not drawn on.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels())), CAIRO_FORMAT_ARGB32, image.width(),
      image.height(), image.bytesPerRow());
}

// Sets the Cairo source to a colour (solid or pattern); returns the alpha to
// paint with on top of the source's own.
void setSource(cairo_t* cr, const UIColor::Ptr& color, std::vector<cairo_surface_t*>& keep) {
  if (!color) {
    // A null colour draws as fully transparent.
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    return;
  }
  if (color->isPattern() && color->patternImage() && color->patternImage()->CGImage()) {
    const auto& image = *color->patternImage();
    cairo_surface_t* s = surfaceFor(*image.CGImage());
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // A pattern matrix maps user space to pattern space, so it scales up by the image's scale: at
    // scale 2, user x 10 reads pixel 20, and a tile 40 pixels wide repeats every 20 points.
    cairo_matrix_init_scale(&m, image.scale(), image.scale());
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so this one can go at once. The surface
    // goes into `keep` for the caller to destroy after painting.
    cairo_pattern_destroy(p);
    keep.push_back(s);
    return;
  }
  // A solid colour's alpha travels in the source itself, whereas a pattern's alpha is supplied
  // separately by paintAlpha(). Applying both to one colour would fade it twice.
  cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha());
}

double paintAlpha(const UIColor::Ptr& color) { return color && color->isPattern() ? color->alpha() : 1.0; }

// Fills (or strokes) Cairo's current path with the colour under the state's
// alpha and blend mode. The path is consumed.
void paintPath(CGContext& c, const UIColor::Ptr& color, bool stroke, bool evenOdd) {
  cairo_t* cr = c.cairo();
  std::vector<cairo_surface_t*> keep;
  // Operator, fill rule and source are changed only between this save and the restore, so they do
  // not leak into later drawing.
  cairo_save(cr);
  cairo_set_operator(cr, cairoOperator(c.state().blendMode));
  cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  const double alpha = c.state().alpha * paintAlpha(color);
  setSource(cr, color, keep);
  if (alpha >= 1) {
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
  } else {
    // Fill and stroke take no alpha argument, so the shape is first drawn into a group, which is
    // then painted once with the alpha. In normal mode a solid colour of alpha 0.5 under a state
    // alpha of 0.5 ends at 0.25.
    cairo_push_group(cr);
    setSource(cr, color, keep);
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  // The path is not part of what cairo_save() keeps, so it is cleared explicitly.
  cairo_new_path(cr);
  // With a pattern colour in the group branch setSource() ran twice, so there may be two surfaces
  // to release.
  for (auto* s : keep) cairo_surface_destroy(s);
}

void fillAndStroke(CGContext& c, bool fill, bool stroke, bool evenOdd) {
  cairo_t* cr = c.cairo();
  // Filling consumes the path, so a copy is kept to stroke the same outline afterwards. The stroke
  // comes second and therefore covers the fill along the edge: with a line width of 4, the inner 2
  // units lie on top of it.
  cairo_path_t* path = cairo_copy_path(cr);
  if (fill) paintPath(c, c.state().fillColor, false, evenOdd);
  if (stroke) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    paintPath(c, c.state().strokeColor, true, evenOdd);
  }
  cairo_path_destroy(path);
  cairo_new_path(cr);
}

// One level of the current-context stack. imageContext marks levels opened by a Begin call, so
// that UIGraphicsPopContext() and UIGraphicsEndImageContext() each remove only their own kind.
struct ContextEntry {
  CGContextRef context;
  bool imageContext = false;
};
// Each thread has its own stack, so a context made current on one thread is not current on
// another.
thread_local std::vector<ContextEntry> contextStack;
// Stands in for a scale of zero or less in UIGraphicsBeginImageContextWithOptions(). Unlike the
// stack, it is shared by all threads.
double mainScreenScale = 2;

}  // namespace

// ---- CGContext -------------------------------------------------------------------

CGContext::CGContext(cairo_surface_t* surface, bool ownsSurface, CGSize size, double scale, bool opaque, bool yUp)
    : surface_(surface), cr_(cairo_create(surface)), ownsSurface_(ownsSurface), size_(size), scale_(scale),
      opaque_(opaque), yUp_(yUp) {
  // The base state. restoreState() refuses to pop it, so the stack is not emptied.
  states_.emplace_back();
}

CGContext::~CGContext() {
  cairo_destroy(cr_);
  // A surface passed to createForSurface() is borrowed and stays with its owner; those made by the
  // two other factories are destroyed here.
  if (ownsSurface_) cairo_surface_destroy(surface_);
}

std::shared_ptr<CGContext> CGContext::createImageContext(CGSize size, bool opaque, double scale) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative values.
  if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) return nullptr;
  // Partly covered pixels are rounded up, but the small subtraction absorbs rounding noise: 40.2
  // gives 41 pixels, while 40.0000000001 stays at 40.
  const double w = std::ceil(size.width * scale - 1e-9), h = std::ceil(size.height * scale - 1e-9);
  // The product is computed in double, so huge sizes cannot overflow before the limit is applied.
  // 32767 is the longest side a Cairo image surface supports.
  if (w * h > double(ImageCodec::maxPixelCount()) || w > 32767 || h > 32767) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  // Cairo reports failure through the surface's status, not by returning null.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto c = std::make_shared<CGContext>(s, true, size, scale, opaque, false);
  // A new surface is transparent black; an opaque context starts as solid black instead.
  if (opaque) {
    cairo_set_source_rgb(c->cr_, 0, 0, 0);
    cairo_paint(c->cr_);
  }
  // From here on drawing is in points: at scale 2, x 100 falls on pixel 200. Size checks and
  // makeImage() still work in pixels.
  cairo_scale(c->cr_, scale, scale);
  return c;
}

std::shared_ptr<CGContext> CGContext::createBitmapContext(int width, int height, bool opaque) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  if (double(width) * height > double(ImageCodec::maxPixelCount())) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto c = std::make_shared<CGContext>(s, true, CGSizeMake(width, height), 1, opaque, true);
  if (opaque) {
    cairo_set_source_rgb(c->cr_, 0, 0, 0);
    cairo_paint(c->cr_);
  }
  // Puts the origin at the bottom left with y growing upwards. In a bitmap 100 pixels high, y 10
  // lands 90 pixels from the top. The move must precede the flip, or it would go the wrong way.
  cairo_translate(c->cr_, 0, height);
  cairo_scale(c->cr_, 1, -1);
  return c;
}

std::shared_ptr<CGContext> CGContext::createForSurface(cairo_surface_t* surface, double scale, bool opaque) {
  if (!surface || !(scale > 0)) return nullptr;
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // The pixel size is converted to points, so 200 pixels at scale 2 make a width of 100. What is
  // already on the surface is kept.
  auto c = std::make_shared<CGContext>(surface, false, CGSizeMake(w / scale, h / scale), scale, opaque, false);
  cairo_scale(c->cr_, scale, scale);
  return c;
}

CGImageRef CGContext::makeImage() const {
  // Finishes pending drawing, so that the memory read below is up to date.
  cairo_surface_flush(surface_);
  const int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  if (!data || w <= 0 || h <= 0) return nullptr;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    // Rows in the surface may be padded to its stride, while the image is packed tightly, so they
    // are copied one at a time. The image owns its copy, and later drawing in the context does not
    // change it.
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    std::copy(row, row + w, pixels.begin() + size_t(y) * size_t(w));
  }
  return CGImage::create(w, h, std::move(pixels), !opaque_);
}

void CGContext::saveState() {
  // Both stacks must stay equally deep: Cairo's holds transform, clip and line settings, states_
  // the rest. The new level starts as a copy of the current one.
  cairo_save(cr_);
  states_.push_back(states_.back());
}

void CGContext::restoreState() {
  if (states_.size() <= 1) return;  // unbalanced restore: ignored, as on the platform
  cairo_restore(cr_);
  states_.pop_back();
}

// ---- Current context -------------------------------------------------------------

CGContextRef UIGraphicsGetCurrentContext() { return contextStack.empty() ? nullptr : contextStack.back().context; }

void UIGraphicsPushContext(CGContextRef context) {
  if (context) contextStack.push_back({std::move(context), false});
}

void UIGraphicsPopContext() {
  // A level opened by a Begin call is left alone; only UIGraphicsEndImageContext() closes it.
  if (!contextStack.empty() && !contextStack.back().imageContext) contextStack.pop_back();
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
  if (scale <= 0) scale = mainScreenScale;
  // An invalid size still pushes an entry so Begin/End stay balanced; drawing into it does nothing.
  contextStack.push_back({CGContext::createImageContext(size, opaque, scale), true});
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  // Null unless the innermost level is an image context that could really be created.
  if (contextStack.empty() || !contextStack.back().imageContext || !contextStack.back().context) return nullptr;
  const auto& c = contextStack.back().context;
  // Passing the scale on keeps the size in points: a context 100 points wide at scale 2 gives 200
  // pixels that still measure 100 points.
  return UIImage::imageWithCGImage(c->makeImage(), c->scale());
}

void UIGraphicsEndImageContext() {
  if (!contextStack.empty() && contextStack.back().imageContext) contextStack.pop_back();
}

void UIGraphicsSetMainScreenScale(double scale) {
  if (scale > 0) mainScreenScale = scale;
}
double UIGraphicsGetMainScreenScale() { return mainScreenScale; }

// Copy mode replaces what is there, so a half-transparent fill colour leaves half-transparent
// pixels instead of blending with the old ones.
void UIRectFill(CGRect rect) { UIRectFillUsingBlendMode(rect, kCGBlendModeCopy); }

void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode blendMode) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  // The save and restore confine the blend mode to this one fill.
  CGContextSaveGState(c);
  CGContextSetBlendMode(c, blendMode);
  CGContextFillRect(c, rect);
  CGContextRestoreGState(c);
}

void UIRectFrame(CGRect rect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  // A one-point frame inside the rect, drawn with the fill colour as the platform does.
  rect = CGRectStandardize(rect);
  auto path = CGPathCreateMutable();
  path->addRect(rect);
  // Under the even-odd rule the inner rectangle lies inside two outlines and stays empty. A 10 by
  // 10 rect loses its 8 by 8 middle, leaving a ring one point wide. The rect is standardized first
  // so that the inset goes inwards.
  path->addRect(CGRectInset(rect, 1, 1));
  CGContextBeginPath(c);
  CGContextAddPath(c, path);
  CGContextEOFillPath(c);
}

void UIRectClip(CGRect rect) { CGContextClipToRect(UIGraphicsGetCurrentContext(), rect); }

// ---- Bitmap contexts ---------------------------------------------------------------

CGContextRef CGBitmapContextCreate(int width, int height, bool opaque) {
  return CGContext::createBitmapContext(width, height, opaque);
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c) { return c ? c->makeImage() : nullptr; }

// ---- State ---------------------------------------------------------------------------

void CGContextSaveGState(const CGContextRef& c) {
  if (c) c->saveState();
}
void CGContextRestoreGState(const CGContextRef& c) {
  if (c) c->restoreState();
}
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha) {
  // paintPath() treats 1 as needing no group, so values are kept between 0 and 1: 1.5 is stored as
  // 1.
  if (c) c->state().alpha = std::clamp(alpha, 0.0, 1.0);
}
void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode) {
  if (c) c->state().blendMode = mode;
}
void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality) {
  if (c) c->state().interpolation = quality;
}
void CGContextSetShouldAntialias(const CGContextRef& c, bool antialias) {
  // Kept by Cairo rather than in state(), as are the line settings below; saveState() covers them
  // through cairo_save().
  if (c) cairo_set_antialias(c->cairo(), antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CGContextSetFillColorWithColor(const CGContextRef& c, const UIColor::Ptr& color) {
  if (c) c->state().fillColor = color;
}
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const UIColor::Ptr& color) {
  if (c) c->state().strokeColor = color;
}
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(r, g, b, a));
}
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  CGContextSetStrokeColorWithColor(c, UIColor::colorWithRGBA(r, g, b, a));
}
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
  CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(gray, a));
}
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
  CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(gray, a));
}
void CGContextSetLineWidth(const CGContextRef& c, CGFloat width) {
  if (c) cairo_set_line_width(c->cairo(), std::max(0.0, width));
}
void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap) {
  if (!c) return;
  cairo_set_line_cap(c->cairo(), cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                                 : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
}
void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join) {
  if (!c) return;
  cairo_set_line_join(c->cairo(), join == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                  : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
}
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit) {
  if (c) cairo_set_miter_limit(c->cairo(), limit);
}
void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const std::vector<CGFloat>& lengths) {
  // An empty list passes a count of 0, which turns dashing off.
  if (c) cairo_set_dash(c->cairo(), lengths.data(), int(lengths.size()), phase);
}
void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const UIColor::Ptr& color) {
  if (!c) return;
  c->state().shadowOffset = offset;
  c->state().shadowBlur = blur;
  c->state().shadowColor = color;
}
void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur) {
  CGContextSetShadowWithColor(c, offset, blur, UIColor::colorWithWhite(0, 1.0 / 3.0));
}
void CGContextSetTextMatrix(const CGContextRef& c, CGAffineTransform t) {
  if (c) c->state().textMatrix = t;
}
CGAffineTransform CGContextGetTextMatrix(const CGContextRef& c) {
  return c ? c->state().textMatrix : CGAffineTransformIdentity;
}

// ---- Transforms ------------------------------------------------------------------------

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty) {
  if (c) cairo_translate(c->cairo(), tx, ty);
}
void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy) {
  // A zero factor makes the matrix impossible to invert, which would put the Cairo context into a
  // lasting error state, so the call is ignored.
  if (c && sx != 0 && sy != 0) cairo_scale(c->cairo(), sx, sy);
}
void CGContextRotateCTM(const CGContextRef& c, CGFloat angle) {
  if (c) cairo_rotate(c->cairo(), angle);
}
void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform t) {
  if (!c || t.a * t.d - t.b * t.c == 0) return;  // a singular matrix would break the Cairo context
  cairo_matrix_t m;
  // Cairo names the parts xx, yx, xy, yy, x0, y0, which match a, b, c, d, tx, ty in that order.
  // cairo_transform() applies the new matrix before the existing one, so it acts in the current
  // user space.
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(c->cairo(), &m);
}
CGAffineTransform CGContextGetCTM(const CGContextRef& c) {
  if (!c) return CGAffineTransformIdentity;
  cairo_matrix_t m;
  cairo_get_matrix(c->cairo(), &m);
  // Includes the transform set up at creation: a fresh image context at scale 2 already reports a
  // and d as 2.
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// ---- Paths ---------------------------------------------------------------------------------

void CGContextBeginPath(const CGContextRef& c) {
  if (c) cairo_new_path(c->cairo());
}
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
  // Cairo transforms points as they are added, so changing the transform afterwards does not move
  // the path built so far.
  if (c) cairo_move_to(c->cairo(), x, y);
}
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
  if (c) cairo_line_to(c->cairo(), x, y);
}
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
                              CGFloat x, CGFloat y) {
  if (c) cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}

namespace {
// Builds a path piece with CGPath (which knows the platform's arc rules),
// starting from Cairo's current point, and appends it.
template <typename Build>
void appendBuilt(const CGContextRef& c, Build build) {
  if (!c) return;
  CGPath path;
  // Arcs and curves join on to the current point, so the temporary path must start from it. Both
  // paths use user space under the present transform, so the point can be copied directly.
  const bool hasPoint = cairo_has_current_point(c->cairo());
  if (hasPoint) {
    double x, y;
    cairo_get_current_point(c->cairo(), &x, &y);
    path.moveTo({x, y});
  }
  build(path);
  // Replayed without that leading move: a move would start a new sub-path in
  // Cairo and cut the figure being built (a rounded rectangle made of
  // arcs to points) into separate pieces.
  cairo_t* cr = c->cairo();
  const auto& elements = path.elements();
  // With a current point, element 0 is the move added above and is skipped. Without one,
  // everything is replayed, including a move that `build` itself added.
  for (size_t i = hasPoint ? 1 : 0; i < elements.size(); ++i) {
    const auto& e = elements[i];
    switch (e.op) {
      case CGPath::Op::Move: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case CGPath::Op::Line: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case CGPath::Op::Curve:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case CGPath::Op::Close: cairo_close_path(cr); break;
    }
  }
}
}  // namespace

void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
  // The curve needs the current point as its start, which is why it goes through appendBuilt().
  appendBuilt(c, [&](CGPath& p) { p.quadCurveTo({cpx, cpy}, {x, y}); });
}
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise) {
  appendBuilt(c, [&](CGPath& p) { p.arc({x, y}, radius, startAngle, endAngle, clockwise != 0); });
}
void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
  appendBuilt(c, [&](CGPath& p) { p.arcToPoint({x1, y1}, {x2, y2}, radius); });
}
void CGContextAddRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  // A negative width or height is turned around: origin (10, 10) with size (-4, -4) becomes origin
  // (6, 6) with size (4, 4).
  rect = CGRectStandardize(rect);
  cairo_rectangle(c->cairo(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  // An ellipse is a figure of its own, so it is built without the current point that appendBuilt()
  // would hand over.
  CGPath p;
  p.addEllipseInRect(rect);
  p.appendTo(c->cairo());
}
void CGContextAddPath(const CGContextRef& c, const CGPathRef& path) {
  if (c && path) path->appendTo(c->cairo());
}
void CGContextClosePath(const CGContextRef& c) {
  if (c) cairo_close_path(c->cairo());
}
void CGContextFillPath(const CGContextRef& c) {
  // The arguments are fill, stroke and even-odd. The path is used up whichever of these drawing
  // calls runs, so drawing the same outline again means building it again.
  if (c) fillAndStroke(*c, true, false, false);
}
void CGContextEOFillPath(const CGContextRef& c) {
  if (c) fillAndStroke(*c, true, false, true);
}
void CGContextStrokePath(const CGContextRef& c) {
  if (c) fillAndStroke(*c, false, true, false);
}
void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode) {
  if (!c) return;
  switch (mode) {
    case kCGPathFill: return fillAndStroke(*c, true, false, false);
    case kCGPathEOFill: return fillAndStroke(*c, true, false, true);
    case kCGPathStroke: return fillAndStroke(*c, false, true, false);
    case kCGPathFillStroke: return fillAndStroke(*c, true, true, false);
    case kCGPathEOFillStroke: return fillAndStroke(*c, true, true, true);
  }
}
void CGContextClip(const CGContextRef& c) {
  if (!c) return;
  cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
  // The clip is intersected with the one in force, so it can only shrink; restoring an earlier
  // saved state brings the larger one back. Cairo also clears the path here.
  cairo_clip(c->cairo());
}
void CGContextEOClip(const CGContextRef& c) {
  if (!c) return;
  cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(c->cairo());
  // The fill rule belongs to Cairo's state and would otherwise stay even-odd after this call.
  cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
}
void CGContextClipToRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  // Drops an unfinished path, which would otherwise become part of the clip.
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  CGContextClip(c);
}
CGRect CGContextGetClipBoundingBox(const CGContextRef& c) {
  if (!c) return CGRectZero;
  double x0, y0, x1, y1;
  // The extents come back in user space, so 200 device pixels at scale 2 measure 100. Under
  // rotation this is the box around the clip, not its exact shape.
  cairo_clip_extents(c->cairo(), &x0, &y0, &x1, &y1);
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// ---- Shapes --------------------------------------------------------------------------------

void CGContextFillRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  // A path being built is discarded, since it would be filled together with the rectangle. The
  // same holds for the other shape calls that start with a new path.
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  CGContextFillPath(c);
}
void CGContextStrokeRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  CGContextStrokePath(c);
}
void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width) {
  if (!c) return;
  // Only Cairo's line width changes, so Cairo's own save is enough and states_ is not touched. The
  // line is centred on the edge, half its width falling outside the rect.
  cairo_save(c->cairo());
  cairo_set_line_width(c->cairo(), width);
  CGContextStrokeRect(c, rect);
  cairo_restore(c->cairo());
}
void CGContextClearRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  cairo_t* cr = c->cairo();
  cairo_save(cr);
  cairo_new_path(cr);
  CGContextAddRect(c, rect);
  // Goes to Cairo directly rather than through paintPath(), so the state's alpha, colour and blend
  // mode have no effect; clip and transform still apply. An opaque context is reset to black, as
  // at its creation, others to transparent.
  if (c->isOpaque()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}
void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddEllipseInRect(c, rect);
  CGContextFillPath(c);
}
void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddEllipseInRect(c, rect);
  CGContextStrokePath(c);
}
void CGContextStrokeLineSegments(const CGContextRef& c, const std::vector<CGPoint>& points) {
  if (!c) return;
  cairo_new_path(c->cairo());
  // Points are taken in pairs, and an odd last one is left out: 5 points give 2 segments. All
  // segments go into one stroke, so crossings of a translucent line are not darkened twice.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    cairo_move_to(c->cairo(), points[i].x, points[i].y);
    cairo_line_to(c->cairo(), points[i + 1].x, points[i + 1].y);
  }
  CGContextStrokePath(c);
}

// ---- Images -------------------------------------------------------------------------------

namespace {

// Paints the source rectangle src (pixels) of the bitmap into dst (user
// space); flipY draws it upright in a y-up space.
void paintBitmapPart(CGContext& c, const CGImage& bitmap, CGRect src, CGRect dst, double alpha, CGBlendMode mode,
                     bool flipY) {
  // Skips empty parts, which nine-part drawing produces for absent caps, and protects the
  // divisions by the source size below.
  if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0) return;
  cairo_t* cr = c.cairo();
  // A part of the bitmap is copied out on its own so that filtering at its
  // edges repeats its own border pixels instead of mixing in the neighbouring part.
  const bool whole = src.origin.x == 0 && src.origin.y == 0 && src.size.width == bitmap.width() &&
                     src.size.height == bitmap.height();
  cairo_surface_t* s = nullptr;
  if (whole) {
    // Shares the bitmap's memory without copying; the bitmap outlives the surface because that is
    // destroyed at the end of this call.
    s = surfaceFor(bitmap);
  } else {
    const int sx = int(src.origin.x), sy = int(src.origin.y);
    // Cairo needs whole pixels, so the size is rounded, and a sliver of 0.4 pixels still gets one.
    const int sw = std::max(1, int(std::lround(src.size.width))), sh = std::max(1, int(std::lround(src.size.height)));
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    // Direct access to the pixels needs a flush before writing and cairo_surface_mark_dirty()
    // after it, or Cairo may use stale contents.
    cairo_surface_flush(s);
    unsigned char* dstData = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < sh && sy + y < bitmap.height(); ++y) {
      const uint32_t* row = bitmap.pixels() + size_t(sy + y) * size_t(bitmap.width()) + size_t(sx);
      // Source rows are bitmap.width() pixels apart, destination rows one stride. The copy stops
      // at the bitmap's right edge, just as the loop stops at its bottom; pixels not copied stay
      // transparent.
      std::copy(row, row + std::min(sw, bitmap.width() - sx), reinterpret_cast<uint32_t*>(dstData + size_t(y) * size_t(stride)));
    }
    cairo_surface_mark_dirty(s);
    // The copied part begins at pixel 0 of its own surface.
    src.origin = CGPointZero;
  }
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, dst.origin.x, dst.origin.y, dst.size.width, dst.size.height);
  // cairo_paint covers the whole clip and the source is padded endlessly, so without this clip the
  // border colours would spread over the rest of the context.
  cairo_clip(cr);
  if (flipY) {
    // Source row 0 goes to the largest y, which is the top in a y-up space. With dst from 0 to 50
    // and 100 source rows, row 0 lands at 50 and row 100 at 0.
    cairo_translate(cr, dst.origin.x, dst.origin.y + dst.size.height);
    cairo_scale(cr, dst.size.width / src.size.width, -dst.size.height / src.size.height);
  } else {
    cairo_translate(cr, dst.origin.x, dst.origin.y);
    cairo_scale(cr, dst.size.width / src.size.width, dst.size.height / src.size.height);
  }
  cairo_translate(cr, -src.origin.x, -src.origin.y);
  cairo_set_source_surface(cr, s, 0, 0);
  // Extend and filter belong to the pattern that cairo_set_source_surface() has just made, so they
  // must be set after it.
  cairo_pattern_t* p = cairo_get_source(cr);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, cairoFilter(c.state().interpolation));
  cairo_set_operator(cr, cairoOperator(mode));
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

// Paints the whole bitmap into dst. When the drawing is upright and shrinks
// the bitmap, a copy already filtered to the device pixel size is painted
// instead (kept by the scaled-image cache), so large images cost their full
// filtering once rather than on every frame.
void paintWholeBitmap(CGContext& c, const CGImageRef& bitmap, CGRect dst, double alpha, CGBlendMode mode,
                      bool flipY) {
  cairo_matrix_t m;
  cairo_get_matrix(c.cairo(), &m);
  // Without rotation or shear the target is an upright rectangle of device pixels, for which a
  // ready-made size can be used; mirrored axes pass too, as the sizes below are absolute. With
  // interpolation off, the original pixels must stay visible.
  if (m.xy == 0 && m.yx == 0 && c.state().interpolation != kCGInterpolationNone) {
    // The size on the device: 100 points at scale 2 are 200 pixels.
    const long w = std::lround(std::abs(dst.size.width * m.xx)), h = std::lround(std::abs(dst.size.height * m.yy));
    // Shrinking by a quarter or more: mild shrinking stays with the live filter.
    if (w >= 1 && h >= 1 && w * 4 <= bitmap->width() * 3L && h * 4 <= bitmap->height() * 3L) {
      // Both axes must have shrunk enough: a bitmap 400 pixels wide qualifies at 300 device pixels
      // (1200 against 1200) but not at 301. If the cache gives nothing, the original is painted
      // below.
      if (auto scaled = ScaledImageCache::shared().scaled(bitmap, int(w), int(h))) {
        paintBitmapPart(c, *scaled, CGRectMake(0, 0, scaled->width(), scaled->height()), dst, alpha, mode, flipY);
        return;
      }
    }
  }
  paintBitmapPart(c, *bitmap, CGRectMake(0, 0, bitmap->width(), bitmap->height()), dst, alpha, mode, flipY);
}

}  // namespace

void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image) {
  if (!c || !image) return;
  rect = CGRectStandardize(rect);
  // The flip makes the image upright in a y-up context such as a bitmap context; in a y-down one
  // it appears upside down. CGContextDrawUIImage() passes false for y-down spaces.
  paintWholeBitmap(*c, image, rect, c->state().alpha, c->state().blendMode, true);
}

void CGContextDrawUIImage(const CGContextRef& c, const UIImage& image, CGRect rect, double alpha,
                          CGBlendMode blendMode) {
  if (!c || !image.CGImage()) return;
  rect = CGRectStandardize(rect);
  const CGImage& bitmap = *image.CGImage();
  // The given alpha multiplies the state's, whereas the given blend mode is used in place of the
  // state's.
  alpha *= c->state().alpha;
  const double pw = bitmap.width(), ph = bitmap.height(), s = image.scale();
  if (!image.isResizable()) {
    paintWholeBitmap(*c, image.CGImage(), rect, alpha, blendMode, false);
    return;
  }
  // Nine parts: caps keep their size (shrunk in proportion when the rect is
  // smaller than both caps), the middle stretches.
  const UIEdgeInsets caps = image.capInsets();
  auto fit = [](double a, double b, double room) {
    const double total = a + b;
    if (total <= room || total <= 0) return std::pair{a, b};
    // Caps of 30 and 10 in a room of 20 become 15 and 5, leaving no middle.
    return std::pair{a * room / total, b * room / total};
  };
  const auto [dl, dr] = fit(caps.left, caps.right, rect.size.width);
  const auto [dt, db] = fit(caps.top, caps.bottom, rect.size.height);
  // Caps are in points and the bitmap in pixels, hence the factor s. The first cap is served first
  // and the second gets what remains: with 20 pixels, scale 2 and caps of 6 points, the left takes
  // 12, the right 8 and the middle none.
  const double sl = std::min(pw, caps.left * s), sr = std::min(pw - sl, caps.right * s);
  const double st = std::min(ph, caps.top * s), sb = std::min(ph - st, caps.bottom * s);
  // Four boundaries enclose three columns or rows, here in bitmap pixels; dstX and dstY hold the
  // matching ones in user space.
  const double srcX[4] = {0, sl, pw - sr, pw}, srcY[4] = {0, st, ph - sb, ph};
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  double dstX[4] = {x, x + dl, x + w - dr, x + w}, dstY[4] = {y, y + dt, y + h - db, y + h};
  // Where two parts meet inside a device pixel, each would cover it only in
  // part and a faint seam would show: the inner boundaries go to whole device
  // pixels (when the drawing is upright, without rotation or shear).
  cairo_matrix_t m;
  cairo_get_matrix(c->cairo(), &m);
  if (m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0) {
    auto snap = [](double v, double scale, double offset, double low, double high) {
      // Goes to device space, rounds and comes back: 10.3 at scale 2 without offset is 20.6,
      // rounds to 21 and returns as 10.5. The clamp keeps boundaries in order, so no part gets a
      // negative size.
      return std::clamp((std::round(v * scale + offset) - offset) / scale, std::min(low, high), std::max(low, high));
    };
    // Only the inner boundaries move, and the first goes before the second because the second is
    // limited by it. Neighbouring parts share the same value and so meet exactly.
    for (int i = 1; i <= 2; ++i) {
      dstX[i] = snap(dstX[i], m.xx, m.x0, dstX[i - 1], dstX[3]);
      dstY[i] = snap(dstY[i], m.yy, m.y0, dstY[i - 1], dstY[3]);
    }
  }
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const CGRect src = CGRectMake(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
      const CGRect dst = CGRectMake(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
      // Corners keep their shape unless the caps were shrunk, edges stretch along one axis and the
      // centre along both. Empty parts are dropped by the callee.
      paintBitmapPart(*c, bitmap, src, dst, alpha, blendMode, false);
    }
  }
}

void CGContextDrawTiledUIImage(const CGContextRef& c, const UIImage& image, CGRect rect) {
  if (!c || !image.CGImage()) return;
  // The pattern colour takes shared ownership of an image, so the referenced one is copied into a
  // shared pointer first.
  auto self = std::make_shared<UIImage>(image);
  auto pattern = UIColor::colorWithPatternImage(self);
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  // Tiles are counted from the origin of user space, not from the rect's corner: with tiles of 20
  // points, a rect starting at x 30 begins halfway through one. The state's alpha and blend mode
  // apply, and its fill colour is left as it was.
  paintPath(*c, pattern, false, false);
}
