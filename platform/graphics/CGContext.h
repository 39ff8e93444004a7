#pragma once
// Drawing contexts over Cairo, with the platform's drawing functions.
//
// A context is held in std::shared_ptr<CGContext> (CGContextRef); every
// function accepts a null context and then does nothing, like a message to nil.
//
// Two kinds of user space, as on the platform:
// - Image contexts (UIGraphicsBeginImageContextWithOptions, createImageContext)
//   work in points with y down and the origin at the top left; the bitmap has
//   size * scale pixels.
// - Bitmap contexts (CGBitmapContextCreate) work in pixels with y up and the
//   origin at the bottom left.
// CGContextDrawImage draws a bitmap upright in a y-up space (so it appears
// upside down in an image context, as on the platform); UIImage::drawInRect
// draws upright in a y-down space.
//
// The current context is a per-thread stack: UIGraphicsBeginImageContext...
// and UIGraphicsPushContext push, UIGraphicsEndImageContext and
// UIGraphicsPopContext pop. The UI module renders views by pushing a context
// and calling the views' drawing.

#include <cairo.h>

#include <memory>
#include <vector>

#include "graphics/CGImage.h"
#include "graphics/CGPath.h"
#include "graphics/Geometry.h"
#include "graphics/UIColor.h"

class UIImage;

enum CGLineCap : int { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin : int { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };
enum CGPathDrawingMode : int {
  kCGPathFill = 0,
  kCGPathEOFill = 1,
  kCGPathStroke = 2,
  kCGPathFillStroke = 3,
  kCGPathEOFillStroke = 4,
};
enum CGInterpolationQuality : int {
  kCGInterpolationDefault = 0,
  kCGInterpolationNone = 1,
  kCGInterpolationLow = 2,
  kCGInterpolationHigh = 3,
  kCGInterpolationMedium = 4,
};
enum CGBlendMode : int {
  kCGBlendModeNormal = 0,
  kCGBlendModeMultiply,
  kCGBlendModeScreen,
  kCGBlendModeOverlay,
  kCGBlendModeDarken,
  kCGBlendModeLighten,
  kCGBlendModeColorDodge,
  kCGBlendModeColorBurn,
  kCGBlendModeSoftLight,
  kCGBlendModeHardLight,
  kCGBlendModeDifference,
  kCGBlendModeExclusion,
  kCGBlendModeHue,
  kCGBlendModeSaturation,
  kCGBlendModeColor,
  kCGBlendModeLuminosity,
  kCGBlendModeClear,
  kCGBlendModeCopy,
  kCGBlendModeSourceIn,
  kCGBlendModeSourceOut,
  kCGBlendModeSourceAtop,
  kCGBlendModeDestinationOver,
  kCGBlendModeDestinationIn,
  kCGBlendModeDestinationOut,
  kCGBlendModeDestinationAtop,
  kCGBlendModeXOR,
  kCGBlendModePlusDarker,
  kCGBlendModePlusLighter,
};

class CGContext {
 public:
  // An image context of size (points) at scale (> 0); y down. An opaque
  // context starts black and its image has no alpha; otherwise it starts
  // transparent. nullptr for an empty or huge size.
  static std::shared_ptr<CGContext> createImageContext(CGSize size, bool opaque, double scale);
  // A bitmap context of width x height pixels; y up. nullptr for an empty size.
  static std::shared_ptr<CGContext> createBitmapContext(int width, int height, bool opaque = false);
  // A context over a Cairo image surface someone else owns (the window or the
  // PNG renderer): user space in points at scale, y down. An opaque one
  // clears to black, as an opaque image context does.
  static std::shared_ptr<CGContext> createForSurface(cairo_surface_t* surface, double scale, bool opaque = false);

  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  cairo_t* cairo() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  double scale() const { return scale_; }
  // The user-space size (points for image contexts, pixels for bitmap contexts).
  CGSize size() const { return size_; }
  bool isOpaque() const { return opaque_; }
  bool isFlippedYUp() const { return yUp_; }

  // A copy of the pixels as they are now.
  CGImageRef makeImage() const;

  // Graphics state Cairo does not keep for us; saved and restored with the
  // Cairo state by CGContextSaveGState / CGContextRestoreGState.
  struct State {
    UIColor::Ptr fillColor = UIColor::blackColor();
    UIColor::Ptr strokeColor = UIColor::blackColor();
    double alpha = 1;
    CGBlendMode blendMode = kCGBlendModeNormal;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    CGAffineTransform textMatrix = CGAffineTransformIdentity;
    CGPoint textPosition{};
    CGSize shadowOffset{};
    double shadowBlur = 0;
    UIColor::Ptr shadowColor;
  };
  State& state() { return states_.back(); }
  const State& state() const { return states_.back(); }
  void saveState();
  void restoreState();

  CGContext(cairo_surface_t* surface, bool ownsSurface, CGSize size, double scale, bool opaque, bool yUp);

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool ownsSurface_ = true;
  CGSize size_{};
  double scale_ = 1;
  bool opaque_ = false;
  bool yUp_ = false;
  std::vector<State> states_;
};

using CGContextRef = std::shared_ptr<CGContext>;

// ---- The current context (per thread) ---------------------------------------
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();
// scale 0 means the main screen's scale.
void UIGraphicsBeginImageContext(CGSize size);
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
// The current image context's pixels as an image at its scale; nullptr when
// the current context is not an image context.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
// The main screen's scale used for scale 0 (the UI module sets it; default 2).
void UIGraphicsSetMainScreenScale(double scale);
double UIGraphicsGetMainScreenScale();

void UIRectFill(CGRect rect);
void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode blendMode);
void UIRectFrame(CGRect rect);
void UIRectClip(CGRect rect);

// ---- Bitmap contexts ----------------------------------------------------------
CGContextRef CGBitmapContextCreate(int width, int height, bool opaque = false);
CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);

// ---- State ------------------------------------------------------------------
void CGContextSaveGState(const CGContextRef& c);
void CGContextRestoreGState(const CGContextRef& c);
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha);
void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode);
void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality);
void CGContextSetShouldAntialias(const CGContextRef& c, bool antialias);
void CGContextSetFillColorWithColor(const CGContextRef& c, const UIColor::Ptr& color);
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const UIColor::Ptr& color);
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetLineWidth(const CGContextRef& c, CGFloat width);
void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap);
void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join);
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit);
void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const std::vector<CGFloat>& lengths);
// Shadows are kept in the state; text drawing (NSStringDrawing) draws them.
void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const UIColor::Ptr& color);
void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur);
void CGContextSetTextMatrix(const CGContextRef& c, CGAffineTransform t);
CGAffineTransform CGContextGetTextMatrix(const CGContextRef& c);

// ---- Transforms ---------------------------------------------------------------
void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(const CGContextRef& c, CGFloat angle);
void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform t);
// The user-space to device-pixel transform.
CGAffineTransform CGContextGetCTM(const CGContextRef& c);

// ---- Paths --------------------------------------------------------------------
void CGContextBeginPath(const CGContextRef& c);
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
                              CGFloat x, CGFloat y);
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise);
void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
void CGContextAddRect(const CGContextRef& c, CGRect rect);
void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextAddPath(const CGContextRef& c, const CGPathRef& path);
void CGContextClosePath(const CGContextRef& c);
void CGContextFillPath(const CGContextRef& c);
void CGContextEOFillPath(const CGContextRef& c);
void CGContextStrokePath(const CGContextRef& c);
void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode);
// Intersects the clip with the current path (which is consumed).
void CGContextClip(const CGContextRef& c);
void CGContextEOClip(const CGContextRef& c);
void CGContextClipToRect(const CGContextRef& c, CGRect rect);
CGRect CGContextGetClipBoundingBox(const CGContextRef& c);

// ---- Shapes -------------------------------------------------------------------
void CGContextFillRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width);
// Makes the rect transparent (black in an opaque context).
void CGContextClearRect(const CGContextRef& c, CGRect rect);
void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeLineSegments(const CGContextRef& c, const std::vector<CGPoint>& points);

// ---- Images ---------------------------------------------------------------------
// The bitmap stretched into rect, upright in a y-up user space.
void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image);
// The bitmap upright in a y-down user space (what UIImage::drawInRect uses);
// caps as in the image (nine-part drawing) when it is resizable.
void CGContextDrawUIImage(const CGContextRef& c, const UIImage& image, CGRect rect, double alpha = 1,
                          CGBlendMode blendMode = kCGBlendModeNormal);
// Tiles the image (at its point size) over rect, from the user-space origin.
void CGContextDrawTiledUIImage(const CGContextRef& c, const UIImage& image, CGRect rect);
