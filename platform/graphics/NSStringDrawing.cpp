#include "graphics/NSStringDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "graphics/CGContext.h"
#include "graphics/CGShadow.h"
#include "graphics/PangoSupport.h"
#include "graphics/RecentLayouts.h"
#include "graphics/ShownText.h"

using namespace PangoSupport;

namespace NSStringDrawing {

namespace {

struct Laid {
  std::shared_ptr<const PiecewiseLayout> laid;
  size_t fitting = 0;  // lines that fit the height
  bool cut = false;    // whether the end of the text was left out
  CGSize size;         // unrounded size of the fitting lines
};

UIFont::Ptr orSystem(const std::shared_ptr<UIFont>& font) { return font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize()); }

bool truncates(NSLineBreakMode mode) {
  return mode == NSLineBreakByTruncatingHead || mode == NSLineBreakByTruncatingTail ||
         mode == NSLineBreakByTruncatingMiddle;
}

// The height Pango takes a layout's first line to need before it has laid
// one out: an empty line's.
int emptyLineHeight(const PangoFontDescription* font) {
  auto layout = createLayout();
  pango_layout_set_font_description(layout.get(), font);
  PangoRectangle logical{};
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return logical.height;
}

// An ellipsized text in a box of several lines: Pango wraps it as it would
// unellipsized until a line where two more lines (of the last line's
// height) no longer fit what is left of the box; that line takes the rest
// of its paragraph and is ellipsized, and so does each later paragraph's
// first line. Laying the text out in pieces first finds that line; the
// lines above it are those pieces' lines, and it and the lines below are
// laid out on their own from what they can show, rather than the whole box
// laid out again from all it could hold at the narrowest characters.
std::shared_ptr<const PiecewiseLayout> ellipsizedLayout(std::string text, const LayoutSpec& spec, double height,
                                                        const ShownTextLimits& limits, double leastLineHeight) {
  LayoutSpec plain = spec;
  plain.ellipsize = PANGO_ELLIPSIZE_NONE;
  plain.height = -1;
  const auto probe = RecentLayouts::layout(text, plain, height);
  const auto& lines = probe->lines();
  // Pango's guess before the first line is an empty line's height.
  int guess = emptyLineHeight(spec.font), remaining = spec.height;
  size_t last = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (2 * guess > remaining) {
      last = i;
      break;
    }
    guess = toPango(lines[i].height);
    remaining -= guess + spec.spacing;
  }
  // No line is ellipsized: the probe laid the whole text out, as Pango would.
  if (last == lines.size()) return probe;
  // What the lines from the one after it on can show is all a later line
  // of the ellipsized one's paragraph could need.
  const LineBox& from = lines[std::min(last + 1, lines.size() - 1)];
  ShownTextLimits rest = limits;
  rest.lines = size_t(std::ceil(std::max(0.0, height - from.top) / leastLineHeight)) + 2;
  rest.oneLinePerParagraph = true;
  rest.mapsUnits = false;
  const ShownText shown(std::string_view(text).substr(size_t(from.startByte)), rest);
  text.resize(size_t(from.startByte));
  text += shown.text();
  return RecentLayouts::layout(std::move(text), spec, height, [&](const std::string& shortened) {
    if (last > 0) {
      // A piece from the ellipsized line on, with a height of nothing, puts
      // each of its paragraphs on one ellipsized line; that is the whole
      // layout's as long as every later line that fits would be ellipsized
      // there too (lines of very different heights may not be).
      LayoutSpec lastLines = spec;
      lastLines.height = 0;
      auto made = std::make_shared<const PiecewiseLayout>(*probe, last, shortened, lastLines);
      const auto& laid = made->lines();
      bool same = true;
      for (size_t i = last + 1; i < laid.size() && same; ++i) {
        if (laid[i].top + laid[i].height > height + 1e-3) break;
        same = 2 * toPango(laid[i - 1].height) > spec.height - toPango(laid[i].top);
      }
      if (same) return made;
    }
    return std::make_shared<const PiecewiseLayout>(shortened, spec, height);
  });
}

// width < 0: no wrapping; height < 0: no height limit (kMaxMeasuredHeight);
// singleLine keeps one line.
Laid layOut(std::string_view text, const std::shared_ptr<UIFont>& font, double width, double height,
            NSLineBreakMode mode, NSTextAlignment alignment, bool singleLine) {
  Laid laid;
  LayoutSpec spec;
  // Ellipsized lines fill a given height; without one each paragraph is
  // one ellipsized line.
  const bool heightGiven = height >= 0;
  if (height < 0 || height > kMaxMeasuredHeight) height = kMaxMeasuredHeight;
  // Only what the box can show reaches Pango.
  const double size = orSystem(font)->pointSize();
  const bool ellipsized = width >= 0 && truncates(mode);
  ShownTextLimits limits = shownTextLimits(size * kNarrowestAdvanceEm, size * kLeastLineHeightEm, width,
                                           singleLine ? 0 : height);
  if (singleLine) limits.lines = 1;
  limits.oneLinePerParagraph = width < 0 || (ellipsized && (singleLine || !heightGiven));
  limits.keepParagraphEnds = ellipsized && mode != NSLineBreakByTruncatingTail;
  limits.mapsUnits = false;
  ShownText shown(text, limits);
  laid.cut = shown.endIsCut();
  std::string valid = validUtf8(shown.text());
  auto desc = fontDescription(*orSystem(font), valid);
  spec.font = desc.get();
  spec.alignment = alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                   : alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                       : PANGO_ALIGN_LEFT;
  spec.justify = alignment == NSTextAlignmentJustified;
  if (width >= 0) {
    spec.width = toPango(std::max(1.0, width));
    spec.wrap = mode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
    if (truncates(mode)) {
      spec.ellipsize = mode == NSLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                       : mode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                               : PANGO_ELLIPSIZE_END;
      // The last line that fits the height carries the ellipsis.
      if (!singleLine && heightGiven) spec.height = toPango(height);
    }
  }
  // One line, or the lines down to the height, are all that is used.
  laid.laid = spec.height >= 0 ? ellipsizedLayout(std::move(valid), spec, height, limits, size * kLeastLineHeightEm)
                               : RecentLayouts::layout(std::move(valid), spec, singleLine ? 0 : height);
  double bottom = 0, widest = 0;
  for (const auto& line : laid.laid->lines()) {
    const double lineBottom = line.top + line.height;
    const bool fits = lineBottom <= height + 1e-3;
    if (laid.fitting > 0 && (!fits || singleLine)) break;
    ++laid.fitting;  // the first line always counts
    bottom = lineBottom;
    widest = std::max(widest, line.width);
  }
  laid.size = CGSizeMake(width >= 0 ? std::min(widest, width) : widest, bottom);
  return laid;
}

CGSize rounded(CGSize s, double maxWidth) {
  CGSize r{std::ceil(s.width - 1e-6), std::ceil(s.height - 1e-6)};
  if (maxWidth >= 0) r.width = std::min(r.width, maxWidth);
  return r;
}

double limit(double v) { return std::isfinite(v) && v < 1e7 ? v : -1; }

// How far down measureLines lays lines out at least: a screen's height
// many times over.
constexpr double kMeasuredLinesReach = 2000;

// `box` is where the text may draw: its width (at least the text's) and the
// height of the lines that fit. Only those lines are drawn.
void draw(const Laid& laid, CGPoint origin, double boxWidth, double fontSize) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  cairo_t* cr = c->cairo();
  cairo_save(cr);
  // Glyphs may reach a little past their advance (italics, accents): a
  // margin of half the font size keeps them; the clip stays near the text so
  // it rasterises correctly under any rotation.
  const double margin = std::max(2.0, fontSize / 2);
  const CGRect clip = CGRectMake(origin.x - margin, origin.y, std::max(boxWidth, laid.size.width) + 2 * margin,
                                 laid.size.height);
  const double alpha = c->state().alpha;
  if (alpha < 1) cairo_push_group(cr);
  const CGShadowStyle shadow{c->state().shadowColor, c->state().shadowOffset, c->state().shadowBlur};
  const auto& color = c->state().fillColor;
  CGContextDrawWithShadow(c, shadow, clip, [&] {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    cairo_clip(cr);
    if (color) cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha());
    else cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // The lines that fit and the next one, which the clip cuts.
    laid.laid->drawLines(cr, laid.fitting + 1, origin.x, origin.y);
    cairo_restore(cr);
  });
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

double pointSize(const std::shared_ptr<UIFont>& font) { return orSystem(font)->pointSize(); }

}  // namespace

CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font) {
  if (text.empty()) return CGSizeZero;
  const auto laid = layOut(text, font, -1, -1, NSLineBreakByWordWrapping, NSTextAlignmentLeft, false);
  return rounded(laid.size, -1);
}

CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font, CGSize constrainedSize,
                    NSLineBreakMode lineBreakMode) {
  if (text.empty()) return CGSizeZero;
  const double width = limit(constrainedSize.width), height = limit(constrainedSize.height);
  const auto laid = layOut(text, font, width, height, lineBreakMode, NSTextAlignmentLeft, false);
  return rounded(laid.size, width);
}

CGSize sizeWithFontForWidth(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
                            NSLineBreakMode lineBreakMode) {
  if (text.empty()) return CGSizeZero;
  const double w = limit(width);
  const auto laid = layOut(text, font, w, -1, truncates(lineBreakMode) ? lineBreakMode : NSLineBreakByTruncatingTail,
                           NSTextAlignmentLeft, true);
  return rounded(laid.size, w);
}

int lineCount(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
              NSLineBreakMode lineBreakMode) {
  if (text.empty()) return 0;
  const auto laid = layOut(text, font, limit(width), -1, lineBreakMode, NSTextAlignmentLeft, false);
  return int(laid.fitting);
}

WrappedLines measureLines(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width, int lines,
                          NSLineBreakMode lineBreakMode) {
  WrappedLines measured;
  if (text.empty()) {
    measured.complete = true;
    return measured;
  }
  const double w = limit(width);
  measured.reach = std::max(kMeasuredLinesReach, 2.0 * (std::max(lines, 0) + 1) * orSystem(font)->lineHeight());
  const auto laid = layOut(text, font, w, measured.reach, lineBreakMode, NSTextAlignmentLeft, false);
  const auto& all = laid.laid->lines();
  measured.count = int(laid.fitting);
  measured.complete = laid.laid->complete() && laid.fitting == all.size() && !laid.cut;
  measured.all = rounded(laid.size, w);
  double widest = 0, bottom = 0;
  for (size_t i = 0; i < laid.fitting && i < size_t(std::max(lines, 1)); ++i) {
    widest = std::max(widest, all[i].width);
    bottom = all[i].top + all[i].height;
  }
  measured.first = rounded(CGSizeMake(w >= 0 ? std::min(widest, w) : widest, bottom), w);
  return measured;
}

CGSize drawAtPoint(std::string_view text, CGPoint point, const std::shared_ptr<UIFont>& font) {
  if (text.empty()) return CGSizeZero;
  const auto laid = layOut(text, font, -1, -1, NSLineBreakByWordWrapping, NSTextAlignmentLeft, false);
  draw(laid, point, laid.size.width, pointSize(font));
  return rounded(laid.size, -1);
}

CGSize drawInRect(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font,
                  NSLineBreakMode lineBreakMode, NSTextAlignment alignment) {
  if (text.empty()) return CGSizeZero;
  rect = CGRectStandardize(rect);
  const auto laid = layOut(text, font, rect.size.width, rect.size.height, lineBreakMode, alignment, false);
  draw(laid, rect.origin, rect.size.width, pointSize(font));
  return rounded(laid.size, rect.size.width);
}

}  // namespace NSStringDrawing
