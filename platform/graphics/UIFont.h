#pragma once
// UIFont: an immutable font (a Pango family, weight and style at a point
// size), held in std::shared_ptr<UIFont>.
//
// The platform's font names map to installed Pango families through a table:
// the system font and the "Helvetica"/"Arial"/"HelveticaNeue" names
// (with -Bold, -Light, -Oblique... suffixes for weight and style) map to the
// configured system family; CJK text falls back to WenQuanYi Micro Hei, and a
// text mixing CJK and Latin is drawn in that family throughout (one family and
// weight, no light Latin face beside regular ideographs). A
// name neither in the table nor installed as a family gives nullptr, as on the
// platform.

#include <memory>
#include <mutex>
#include <string>

class UIFont {
 public:
  using Ptr = std::shared_ptr<UIFont>;

  enum class Weight { Light, Regular, Bold };

  static Ptr systemFontOfSize(double pointSize);
  static Ptr boldSystemFontOfSize(double pointSize);
  static Ptr italicSystemFontOfSize(double pointSize);
  static Ptr fontWithName(const std::string& fontName, double pointSize);

  static double systemFontSize() { return 14; }
  static double smallSystemFontSize() { return 12; }
  static double labelFontSize() { return 17; }
  static double buttonFontSize() { return 18; }

  // The Pango family list used for the system font and the mapped platform
  // names (default "DejaVu Sans, WenQuanYi Micro Hei").
  static void setSystemFamily(const std::string& pangoFamilies);
  static std::string systemFamily();
  // Adds or replaces a name in the mapping table.
  static void mapFontName(const std::string& fontName, const std::string& pangoFamilies, Weight weight,
                          bool italic = false);

  Ptr fontWithSize(double pointSize) const;

  const std::string& fontName() const { return fontName_; }
  // The platform family name ("Helvetica" for the system font).
  const std::string& familyName() const { return familyName_; }
  double pointSize() const { return pointSize_; }
  Weight weight() const { return weight_; }
  bool isBold() const { return weight_ == Weight::Bold; }
  bool isItalic() const { return italic_; }

  // Metrics in points from the font files: ascender above the baseline
  // (positive), descender below (negative, as on the platform), line height
  // = ascender - descender + leading.
  double ascender() const;
  double descender() const;
  double lineHeight() const;
  double leading() const;

  // The Pango font description text, e.g. "DejaVu Sans, WenQuanYi Micro Hei Bold 14px"
  // (absolute size: one point is one user-space unit).
  std::string pangoDescription() const;

  bool operator==(const UIFont& other) const;
  static bool isEqual(const Ptr& a, const Ptr& b);

  UIFont(std::string fontName, std::string familyName, std::string pangoFamilies, Weight weight, bool italic,
         double pointSize);

 private:
  void loadMetrics() const;
  void readMetrics() const;
  std::string fontName_, familyName_, pangoFamilies_;
  Weight weight_ = Weight::Regular;
  bool italic_ = false;
  double pointSize_ = 14;
  mutable std::once_flag metricsOnce_;
  mutable double ascender_ = 0, descender_ = 0, leading_ = 0;
};
