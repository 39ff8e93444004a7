#pragma once
// UIImage: an immutable image held in std::shared_ptr<UIImage>.
//
// A still image is a CGImage bitmap (premultiplied ARGB32, see CGImage.h) and
// a scale: its size in points is its pixel size divided by the scale. An
// animated image has frames (each a still UIImage) and a duration; its own
// bitmap is the first frame. Resizable images keep their cap insets, which the
// drawing functions honour (caps drawn unscaled, the middle stretched or tiled).
//
// Undecodable bytes give nullptr, never a crash.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "graphics/CGImage.h"
#include "graphics/Geometry.h"

enum UIImageOrientation : int {
  UIImageOrientationUp = 0,
  UIImageOrientationDown = 1,
  UIImageOrientationLeft = 2,
  UIImageOrientationRight = 3,
  UIImageOrientationUpMirrored = 4,
  UIImageOrientationDownMirrored = 5,
  UIImageOrientationLeftMirrored = 6,
  UIImageOrientationRightMirrored = 7,
};

enum UIImageResizingMode : int {
  UIImageResizingModeTile = 0,
  UIImageResizingModeStretch = 1,
};

enum CGBlendMode : int;

class UIImage {
 public:
  using Ptr = std::shared_ptr<UIImage>;

  // ---- Creation -----------------------------------------------------------
  // JPEG, PNG or GIF bytes (a GIF gives its first frame; see
  // animatedImageWithGIFData for all frames). nullptr when undecodable.
  static Ptr imageWithData(const Data& data, double scale = 1);
  // A file's image; a name ending in "@2x" before the extension gives scale 2.
  static Ptr imageWithContentsOfFile(const std::string& path);
  // A bundle image by name, with or without its extension ("icon",
  // "icon.png", "day_theme.bundle/icon"); "@2x" variants are preferred when
  // the main screen scale is 2. Images are cached by name. A missing image
  // gives the neutral placeholder (isPlaceholder() true) so it still draws as
  // a grey box; use imageNamedIfPresent to test for presence.
  static Ptr imageNamed(const std::string& name);
  static Ptr imageNamedIfPresent(const std::string& name);
  // Where named images are looked up. Unset (or set to ""), it is the main
  // bundle's resources folder (NSBundle::mainBundle().resourcePath()).
  static void setResourcesRoot(const std::string& path);
  static std::string resourcesRoot();
  static void clearNamedImageCache();
  // Drops the cached named images that nothing else holds (a memory
  // warning); those in use stay, so a later lookup still shares them.
  static void removeUnusedNamedImages();

  static Ptr imageWithCGImage(CGImageRef image, double scale = 1,
                              UIImageOrientation orientation = UIImageOrientationUp);
  // All frames of a GIF with their own delays; nullptr when undecodable.
  static Ptr animatedImageWithGIFData(const Data& data, double scale = 1);
  // Frames shown evenly over duration (0 means 1/30 s per frame). nullptr for no frames.
  static Ptr animatedImageWithImages(std::vector<Ptr> images, double duration);
  // The neutral grey box drawn for a missing image, of the given size in points.
  static Ptr placeholderImage(CGSize size = {32, 32});

  // ---- Properties ---------------------------------------------------------
  CGSize size() const;  // in points
  double scale() const { return scale_; }
  int pixelWidth() const { return bitmap_ ? bitmap_->width() : 0; }
  int pixelHeight() const { return bitmap_ ? bitmap_->height() : 0; }
  const CGImageRef& CGImage() const { return bitmap_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  bool isPlaceholder() const { return placeholder_; }

  // Animation: the frames (empty for a still image), the total duration and
  // each frame's own duration in seconds.
  const std::vector<Ptr>& images() const { return frames_; }
  double duration() const { return duration_; }
  const std::vector<double>& frameDurations() const { return frameDurations_; }

  // ---- Derived images (the receiver is unchanged) -------------------------
  Ptr resizableImageWithCapInsets(UIEdgeInsets capInsets) const;
  Ptr resizableImageWithCapInsets(UIEdgeInsets capInsets, UIImageResizingMode mode) const;
  // Caps: left, top; right = width - left - 1, bottom = height - top - 1 (0 when the cap is 0).
  Ptr stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
  UIEdgeInsets capInsets() const { return capInsets_; }
  UIImageResizingMode resizingMode() const { return resizingMode_; }
  bool isResizable() const { return capInsets_ != UIEdgeInsetsZero; }
  int leftCapWidth() const { return int(capInsets_.left); }
  int topCapHeight() const { return int(capInsets_.top); }

  // Resampled to exactly width x height pixels with area filtering when
  // shrinking; same scale. nullptr for a size below 1 pixel.
  Ptr resizedToPixelSize(int width, int height) const;
  // The part inside rect (in pixels), clipped to the bitmap; nullptr when empty.
  Ptr croppedToPixelRect(CGRect rect) const;

  // ---- Drawing into the current context (UIGraphicsGetCurrentContext) ------
  // Nothing happens without a current context. Resizable images keep their caps.
  void drawInRect(CGRect rect) const;
  void drawInRect(CGRect rect, CGBlendMode blendMode, double alpha) const;
  void drawAtPoint(CGPoint point) const;
  void drawAsPatternInRect(CGRect rect) const;

  UIImage(CGImageRef bitmap, double scale, UIImageOrientation orientation);

 private:
  friend struct UIImageBuilder;
  CGImageRef bitmap_;
  double scale_ = 1;
  UIImageOrientation orientation_ = UIImageOrientationUp;
  UIEdgeInsets capInsets_;
  UIImageResizingMode resizingMode_ = UIImageResizingModeTile;
  std::vector<Ptr> frames_;
  std::vector<double> frameDurations_;
  double duration_ = 0;
  bool placeholder_ = false;
};

// JPEG at quality 0..1 (values outside are clamped); empty for a null image.
// Transparent pixels come out as their colour over black.
Data UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, double compressionQuality);
// PNG with alpha; empty for a null image.
Data UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);
