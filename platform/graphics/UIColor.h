#pragma once
// UIColor: an immutable RGBA colour (components 0..1, not premultiplied) or a
// pattern made of an image.
//
// Colours are held in std::shared_ptr<UIColor>, like every other platform
// object with identity; a null pointer is "no colour" (nil). Compare colours
// with UIColor::isEqual (value equality; pattern colours are equal when they
// share the same image object).

#include <memory>

class UIImage;

class UIColor {
 public:
  using Ptr = std::shared_ptr<UIColor>;

  // Components are clamped to 0..1.
  static Ptr colorWithRGBA(double red, double green, double blue, double alpha);
  static Ptr colorWithWhite(double white, double alpha);
  // Hue, saturation, brightness in 0..1.
  static Ptr colorWithHSBA(double hue, double saturation, double brightness, double alpha);
  // Filling with a pattern colour tiles the image from the context's origin.
  // A null image gives a clear colour.
  static Ptr colorWithPatternImage(std::shared_ptr<UIImage> image);

  static Ptr clearColor();       // 0 white, 0 alpha
  static Ptr blackColor();       // 0
  static Ptr whiteColor();       // 1
  static Ptr grayColor();        // 0.5 white
  static Ptr lightGrayColor();   // 2/3 white
  static Ptr darkGrayColor();    // 1/3 white
  static Ptr redColor();
  static Ptr greenColor();
  static Ptr blueColor();
  static Ptr yellowColor();
  static Ptr orangeColor();      // 1, 0.5, 0
  static Ptr cyanColor();
  static Ptr magentaColor();
  static Ptr purpleColor();      // 0.5, 0, 0.5
  static Ptr brownColor();       // 0.6, 0.4, 0.2
  static Ptr groupTableViewBackgroundColor();

  // The same colour (or pattern) with another alpha.
  Ptr colorWithAlphaComponent(double alpha) const;

  double red() const { return r_; }
  double green() const { return g_; }
  double blue() const { return b_; }
  // For a pattern colour: the alpha it is painted with (1 unless changed).
  double alpha() const { return a_; }
  bool isPattern() const { return pattern_ != nullptr; }
  const std::shared_ptr<UIImage>& patternImage() const { return pattern_; }

  // Premultiplied ARGB32 pixel value of this colour (patterns: their alpha over black).
  uint32_t argb32Premultiplied() const;

  bool operator==(const UIColor& other) const;
  // nil equals nil only.
  static bool isEqual(const Ptr& a, const Ptr& b);

  // Make this the fill and stroke (set), fill, or stroke colour of the
  // current graphics context (UIGraphicsGetCurrentContext); no-op without one.
  void set() const;
  void setFill() const;
  void setStroke() const;

  UIColor(double r, double g, double b, double a, std::shared_ptr<UIImage> pattern = nullptr);

 private:
  double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
  std::shared_ptr<UIImage> pattern_;
};
