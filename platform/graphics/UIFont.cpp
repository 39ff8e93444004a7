/*
 * Resolves font names and styles to Pango family lists and reads metrics on demand. A font copies
 * its family list when made, so changing the system family or the table affects fonts made
 * afterwards, not those already held. The table and the system family share one mutex, while each
 * font guards its own metrics with a once flag.
 */
#include "graphics/UIFont.h"

#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

#include "graphics/PangoSupport.h"

namespace {

struct Mapping {
  std::string families;  // empty: the system family
  UIFont::Weight weight;
  bool italic;
};

// Guards systemFamilies and the map behind table(), which takes no lock itself: callers lock
// first.
std::mutex tableMutex;
std::string systemFamilies = "DejaVu Sans, WenQuanYi Micro Hei";

std::map<std::string, Mapping>& table() {
  // Filled on the first call and never deleted, so it stays usable while other statics are
  // destroyed at exit.
  static auto* t = [] {
    using W = UIFont::Weight;
    auto* m = new std::map<std::string, Mapping>();
    for (const char* family : {"Helvetica", "HelveticaNeue", "Arial", "ArialMT"}) {
      const std::string f = family;
      (*m)[f] = {"", W::Regular, false};
      (*m)[f + "-Bold"] = {"", W::Bold, false};
      (*m)[f + "-BoldMT"] = {"", W::Bold, false};
      (*m)[f + "-Light"] = {"", W::Light, false};
      (*m)[f + "-Medium"] = {"", W::Regular, false};
      (*m)[f + "-Oblique"] = {"", W::Regular, true};
      (*m)[f + "-Italic"] = {"", W::Regular, true};
      (*m)[f + "-BoldOblique"] = {"", W::Bold, true};
      (*m)[f + "-LightOblique"] = {"", W::Light, true};
    }
    // Pango tries families in order: the CJK family leads for these names and is the fallback for
    // the others.
    for (const char* cjk : {"STHeitiSC-Light", "STHeitiTC-Light", "Heiti SC", "Heiti TC", "PingFangSC-Regular"})
      (*m)[cjk] = {"WenQuanYi Micro Hei, DejaVu Sans", W::Regular, false};
    for (const char* cjk : {"STHeitiSC-Medium", "STHeitiTC-Medium", "PingFangSC-Semibold"})
      (*m)[cjk] = {"WenQuanYi Micro Hei, DejaVu Sans", W::Bold, false};
    (*m)["Courier"] = {"DejaVu Sans Mono, WenQuanYi Micro Hei", W::Regular, false};
    (*m)["Courier-Bold"] = {"DejaVu Sans Mono, WenQuanYi Micro Hei", W::Bold, false};
    (*m)["Georgia"] = {"DejaVu Serif, WenQuanYi Micro Hei", W::Regular, false};
    (*m)["TimesNewRomanPSMT"] = {"DejaVu Serif, WenQuanYi Micro Hei", W::Regular, false};
    return m;
  }();
  return *t;
}

// "HelveticaNeue-Bold" gives "HelveticaNeue"; a name without a dash is its own family.
std::string familyOf(const std::string& fontName) {
  const auto dash = fontName.find('-');
  return dash == std::string::npos ? fontName : fontName.substr(0, dash);
}

// Zero, negative, infinite and NaN sizes become the system size, so no font holds one.
double sanePointSize(double size) { return std::isfinite(size) && size > 0 ? size : UIFont::systemFontSize(); }

}  // namespace

UIFont::UIFont(std::string fontName, std::string familyName, std::string pangoFamilies, Weight weight, bool italic,
               double pointSize)
    : fontName_(std::move(fontName)), familyName_(std::move(familyName)), pangoFamilies_(std::move(pangoFamilies)),
      weight_(weight), italic_(italic), pointSize_(sanePointSize(pointSize)) {}

UIFont::Ptr UIFont::systemFontOfSize(double pointSize) {
  return std::make_shared<UIFont>("Helvetica", "Helvetica", systemFamily(), Weight::Regular, false, pointSize);
}

UIFont::Ptr UIFont::boldSystemFontOfSize(double pointSize) {
  return std::make_shared<UIFont>("Helvetica-Bold", "Helvetica", systemFamily(), Weight::Bold, false, pointSize);
}

UIFont::Ptr UIFont::italicSystemFontOfSize(double pointSize) {
  return std::make_shared<UIFont>("Helvetica-Oblique", "Helvetica", systemFamily(), Weight::Regular, true, pointSize);
}

UIFont::Ptr UIFont::fontWithName(const std::string& fontName, double pointSize) {
  if (fontName.empty()) return nullptr;
  {
    // Released before Pango is asked about installed families, so that query does not hold up
    // other threads.
    std::lock_guard lock(tableMutex);
    auto it = table().find(fontName);
    if (it != table().end()) {
      const auto& m = it->second;
      // An empty list takes the system family of this moment. The variable is read directly
      // because systemFamily() would lock the mutex already held.
      return std::make_shared<UIFont>(fontName, familyOf(fontName), m.families.empty() ? systemFamilies : m.families,
                                      m.weight, m.italic, pointSize);
    }
  }
  // An installed family by its own name, with the CJK fallback behind it.
  if (PangoSupport::familyInstalled(fontName))
    return std::make_shared<UIFont>(fontName, fontName, fontName + ", WenQuanYi Micro Hei", Weight::Regular, false,
                                    pointSize);
  return nullptr;
}

void UIFont::setSystemFamily(const std::string& pangoFamilies) {
  std::lock_guard lock(tableMutex);
  // An empty list is ignored, so table entries without families always have one to resolve to.
  if (!pangoFamilies.empty()) systemFamilies = pangoFamilies;
}

std::string UIFont::systemFamily() {
  std::lock_guard lock(tableMutex);
  return systemFamilies;
}

void UIFont::mapFontName(const std::string& fontName, const std::string& pangoFamilies, Weight weight, bool italic) {
  std::lock_guard lock(tableMutex);
  table()[fontName] = {pangoFamilies, weight, italic};
}

UIFont::Ptr UIFont::fontWithSize(double pointSize) const {
  // Built from the fields because the once flag makes a font non-copyable; the new size needs
  // metrics of its own anyway.
  return std::make_shared<UIFont>(fontName_, familyName_, pangoFamilies_, weight_, italic_, pointSize);
}

std::string UIFont::pangoDescription() const {
  std::ostringstream out;
  // Keeps the decimal point under any global locale: 12.5 must not come out as 12,5.
  out.imbue(std::locale::classic());
  // The comma closes the family list, so the words after it are read as style, not as part of the
  // last family name.
  out << pangoFamilies_ << ',';
  if (weight_ == Weight::Bold) out << " Bold";
  if (weight_ == Weight::Light) out << " Light";
  if (italic_) out << " Italic";
  out << ' ' << pointSize_ << "px";
  return out.str();
}

void UIFont::loadMetrics() const {
  // When several threads ask at once, one reads and the others wait. If readMetrics() throws, the
  // flag stays unset and the next call tries again.
  std::call_once(metricsOnce_, [this] { readMetrics(); });
}

void UIFont::readMetrics() const {
  auto desc = PangoSupport::fontDescription(*this);
  PangoFontMetrics* metrics = pango_context_get_metrics(PangoSupport::measuringContext(), desc.get(), nullptr);
  ascender_ = PangoSupport::fromPango(pango_font_metrics_get_ascent(metrics));
  descender_ = -PangoSupport::fromPango(pango_font_metrics_get_descent(metrics));
  const double height = PangoSupport::fromPango(pango_font_metrics_get_height(metrics));
  // With ascent 13, descent 3 and height 17 the leading is 1; a height below 16 gives 0, not a
  // negative value.
  leading_ = std::max(0.0, height - (ascender_ - descender_));
  pango_font_metrics_unref(metrics);
}

double UIFont::ascender() const { loadMetrics(); return ascender_; }
double UIFont::descender() const { loadMetrics(); return descender_; }
double UIFont::leading() const { loadMetrics(); return leading_; }
double UIFont::lineHeight() const { loadMetrics(); return ascender_ - descender_ + leading_; }

bool UIFont::operator==(const UIFont& other) const {
  // The platform family name is not compared, but the family list is: one name looked up before
  // and after setSystemFamily() can give unequal fonts.
  return fontName_ == other.fontName_ && pangoFamilies_ == other.pangoFamilies_ && weight_ == other.weight_ &&
         italic_ == other.italic_ && pointSize_ == other.pointSize_;
}

bool UIFont::isEqual(const Ptr& a, const Ptr& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}
