/*
 * Lays out ranges of attributed strings with Pango, suggests sizes for them and draws them as
 * frames. Size suggestion and frame creation share one path: layOut cuts the text to what can show
 * and turns attributes and paragraph style into a Pango layout, fittingLines counts the lines that
 * end within the height, and fitRangeOf turns that count into a string range. A frame keeps its
 * layout and line count, so the getters and drawing never lay out again. Line positions are kept y
 * down from the top; origins and drawing convert them to the frame's y-up space.
 */
#include "graphics/CoreText.h"

#include <cmath>
#include <optional>

#include "graphics/PangoSupport.h"
#include "graphics/ShownText.h"

using namespace PangoSupport;

namespace {

// One laid-out range of a string at a width (width < 0: no wrapping).
struct TextLayout {
  std::optional<ShownText> shown;  // what of the range can show, and its offsets
  std::optional<PiecewiseLayout> laid;
  std::vector<LineBox> lines;  // as far down as was asked
  CFRange range;
  // The layout itself starts at 0, so whoever reads a line's x or draws must add this leading
  // indent.
  double xOffset = 0;
  bool clipping = false;
};

// A suggested size's width: very large or none means unwrapped lines (-1);
// a wrapping width past the widest line a layout measures wraps there.
double widthLimit(double v) {
  // NaN ends up here too, as not finite. Negative widths pass through below and also mean
  // unwrapped, while 9000 becomes 8192.
  if (!std::isfinite(v) || v >= 1e7) return -1;
  return std::min(v, PiecewiseLayout::kMaxLineWidth);
}

// A height past the deepest Core Text lays out, or none, is that deepest.
double heightLimit(double v) {
  return std::isfinite(v) && v >= 0 ? std::min(v, kCoreTextMaxLaidOutHeight) : kCoreTextMaxLaidOutHeight;
}

// The range is in UTF-8 bytes, end excluded. The list takes ownership of the attribute, and the
// new one replaces the same kind where they overlap, which lets spans override defaults set
// earlier.
void addAttribute(PangoAttrList* list, PangoAttribute* attr, size_t start, size_t end) {
  attr->start_index = guint(start);
  attr->end_index = guint(end);
  pango_attr_list_change(list, attr);
}

guint16 channel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// No colour means opaque black. Alpha is kept at 1 or more out of 65535 because Pango reads an
// alpha of 0 as not set, which would show fully transparent text as opaque.
void addColor(PangoAttrList* list, const UIColor::Ptr& color, size_t start, size_t end) {
  const double r = color ? color->red() : 0, g = color ? color->green() : 0, b = color ? color->blue() : 0;
  const double a = color ? color->alpha() : 1;
  addAttribute(list, pango_attr_foreground_new(channel(r), channel(g), channel(b)), start, end);
  addAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a))), start, end);
}

// `neededHeight`: how far down lines are needed.
TextLayout layOut(const NSAttributedString& full, CFRange range, double width, double neededHeight) {
  // A location at or past the end leaves a length of 0, and so an empty layout.
  if (range.length == 0) range.length = full.length() - std::min(range.location, full.length());
  // The whole string comes back sharing its text: nothing linear in a long
  // text happens before it is cut to what shows.
  const NSAttributedString sub = full.attributedSubstringFromRange(range);
  TextLayout t;
  t.range = CFRangeMake(std::min(range.location, full.length()), sub.length());
  // The style at the range's first character governs the whole range.
  const CTParagraphStyle style = sub.paragraphStyleAtIndex(0).value_or(CTParagraphStyle{});
  // Core Text's defaults: Helvetica 12, black.
  auto defaultFont = UIFont::systemFontOfSize(12);

  // Only what the frame can show reaches Pango: the smallest font and the
  // tightest kerning bound how much that is.
  double smallest = defaultFont->pointSize(), tightestKern = 0;
  // The bounds start at 12 points and no kerning and can only go down, so they err towards letting
  // more text through: spans at 9 and 20 points give 9. Underline styles are stored as doubles
  // too, hence the name check for kerning.
  for (const auto& span : sub.spans()) {
    if (auto* font = std::get_if<std::shared_ptr<UIFont>>(&span.value); font && *font)
      smallest = std::min(smallest, (*font)->pointSize());
    if (auto* kern = std::get_if<double>(&span.value); kern && span.name == kCTKernAttributeName)
      tightestKern = std::min(tightestKern, *kern);
  }
  const bool truncating = style.lineBreakMode == kCTLineBreakByTruncatingHead ||
                          style.lineBreakMode == kCTLineBreakByTruncatingTail ||
                          style.lineBreakMode == kCTLineBreakByTruncatingMiddle;
  // Only a multiple below 1 tightens the bound on line height; a multiple of 2 counts as 1, which
  // keeps more lines than needed rather than too few.
  const double lineFactor = style.lineHeightMultiple > 0 ? std::min(1.0, style.lineHeightMultiple) : 1.0;
  ShownTextLimits limits = shownTextLimits(smallest * kNarrowestAdvanceEm + tightestKern,
                                           smallest * kLeastLineHeightEm * lineFactor, width, neededHeight);
  limits.oneLinePerParagraph = width < 0 || truncating || style.lineBreakMode == kCTLineBreakByClipping;
  // Truncating at the head or in the middle shows a paragraph's last characters, so the cut must
  // not drop them.
  limits.keepParagraphEnds = truncating && style.lineBreakMode != kCTLineBreakByTruncatingTail;
  // These lines are laid out without a width, so the characters allowed per line come from limits
  // computed without one; the other limits stay as set above.
  if (width < 0 || style.lineBreakMode == kCTLineBreakByClipping) {
    const auto wide = shownTextLimits(smallest * kNarrowestAdvanceEm + tightestKern, 1, -1, -1);
    limits.lineChars = wide.lineChars;
  }
  t.shown.emplace(sub.string(), limits);
  std::string text = t.shown->text();
  LayoutSpec spec;
  // The spec holds only a bare pointer to this description, so it must live until the layout is
  // built below.
  auto defaultDesc = fontDescription(*defaultFont, text);
  spec.font = defaultDesc.get();

  PangoAttrList* list = pango_attr_list_new();
  // Black goes over the whole text first; the colour spans that follow replace it where they
  // apply.
  addColor(list, UIColor::blackColor(), 0, text.size());
  for (const auto& span : sub.spans()) {
    const size_t start = t.shown->byteOfUnit(span.range.location), end = t.shown->byteOfUnit(NSMaxRange(span.range));
    if (end <= start) continue;  // all of it left out
    // A removed attribute (monostate) goes back to the default font or black, while a value of
    // some other type leaves what is already set.
    const bool removed = std::holds_alternative<std::monostate>(span.value);
    if (span.name == kCTFontAttributeName) {
      auto* font = std::get_if<std::shared_ptr<UIFont>>(&span.value);
      // The description is made for the span's own piece of text. Pango's attribute copies it, so
      // it may go at the end of this branch.
      auto desc = fontDescription(font && *font ? **font : *defaultFont,
                                  std::string_view(text).substr(start, end - start));
      if (font || removed) addAttribute(list, pango_attr_font_desc_new(desc.get()), start, end);
    } else if (span.name == kCTForegroundColorAttributeName || span.name == NSForegroundColorAttributeName) {
      auto* color = std::get_if<std::shared_ptr<UIColor>>(&span.value);
      if (color || removed) addColor(list, color && *color ? *color : UIColor::blackColor(), start, end);
    } else if (span.name == kCTUnderlineStyleAttributeName) {
      auto* v = std::get_if<double>(&span.value);
      // Any nonzero style value gives a single line.
      addAttribute(list, pango_attr_underline_new(v && *v != 0 ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE),
                   start, end);
    } else if (span.name == kCTKernAttributeName) {
      auto* v = std::get_if<double>(&span.value);
      addAttribute(list, pango_attr_letter_spacing_new(toPango(v ? *v : 0)), start, end);
    }
  }
  // The list stays referenced here until the layout has been built, and is released after that.
  spec.attributes = list;

  spec.alignment = style.alignment == kCTTextAlignmentRight    ? PANGO_ALIGN_RIGHT
                   : style.alignment == kCTTextAlignmentCenter ? PANGO_ALIGN_CENTER
                                                               : PANGO_ALIGN_LEFT;
  spec.justify = style.alignment == kCTTextAlignmentJustified;
  // A line height multiple takes precedence: lineSpacing is then ignored. Negative spacing counts
  // as 0.
  if (style.lineHeightMultiple > 0) spec.lineSpacing = float(style.lineHeightMultiple);
  else spec.spacing = toPango(std::max(0.0, style.lineSpacing));
  // Only an explicit left-to-right direction turns off Pango's finding the direction from the
  // text.
  spec.autoDir = style.baseWritingDirection != kCTWritingDirectionLeftToRight;

  // Indents: lines start at min(first, head); the difference is Pango's
  // (possibly hanging) indent.
  const double base = std::max(0.0, std::min(style.firstLineHeadIndent, style.headIndent));
  t.xOffset = base;
  // First 20 and head 8 give a base of 8 and an indent of 12. First 0 and head 15 give a base of 0
  // and -15, which Pango applies to the lines after the first.
  spec.indent = toPango(std::max(0.0, style.firstLineHeadIndent) - std::max(0.0, style.headIndent));
  switch (style.lineBreakMode) {
    case kCTLineBreakByClipping:
      t.clipping = true;
      break;
    case kCTLineBreakByTruncatingHead:
    case kCTLineBreakByTruncatingTail:
    case kCTLineBreakByTruncatingMiddle:
      spec.ellipsize = style.lineBreakMode == kCTLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                       : style.lineBreakMode == kCTLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                               : PANGO_ELLIPSIZE_END;
      spec.height = -1;  // one line per paragraph
      break;
    case kCTLineBreakByCharWrapping: spec.wrap = PANGO_WRAP_CHAR; break;
    case kCTLineBreakByWordWrapping: spec.wrap = PANGO_WRAP_WORD_CHAR; break;
  }
  // Clipped lines get no layout width, since Pango would wrap them; drawing cuts them instead.
  // Otherwise, with width 300 and base 20, a tail indent of -30 gives 270 - 20 = 250 and one of
  // 200 gives 180. The floor of 1 point keeps large indents from making the width zero or
  // negative, which would turn wrapping off.
  if (width >= 0 && !t.clipping) {
    const double rightEdge = style.tailIndent > 0 ? std::min(width, style.tailIndent) : width + style.tailIndent;
    spec.width = toPango(std::max(1.0, rightEdge - base));
  }
  // Read before the text is moved away. Pango gives even an empty text one line, so its lines are
  // not taken and the result has no height.
  const bool empty = text.empty();
  t.laid.emplace(std::move(text), spec, neededHeight);
  pango_attr_list_unref(list);
  if (!empty) t.lines = t.laid->lines();
  return t;
}

size_t fittingLines(const TextLayout& t, double height) {
  size_t n = 0;
  for (const auto& line : t.lines) {
    if (height >= 0 && line.top + line.height > height + 1e-3) break;
    ++n;
  }
  return n;
}

CFRange fitRangeOf(const TextLayout& t, size_t lines) {
  if (lines == 0) return CFRangeMake(t.range.location, 0);
  // The full range is reported only if every laid-out line fits, the layout reached the end of its
  // text and that text was not cut short. Otherwise the range ends where the line after the last
  // fitting one starts, converted from bytes to string units.
  if (lines >= t.lines.size() && t.laid->complete() && !t.shown->endIsCut()) return t.range;
  return CFRangeMake(t.range.location,
                     t.shown->unitOfByte(size_t(t.lines[std::min(lines, t.lines.size()) - 1].nextStartByte)));
}

}  // namespace

// Holds just the string: each size suggestion or frame lays it out afresh.
class CTFramesetter {
 public:
  explicit CTFramesetter(NSAttributedString s) : string(std::move(s)) {}
  NSAttributedString string;
};

// A finished layout with its rectangle; visibleLines counts from the first line and never exceeds
// text.lines, so it can index them.
class CTFrame {
 public:
  TextLayout text;
  CGRect rect;
  size_t visibleLines = 0;
};

CTFramesetterRef CTFramesetterCreateWithAttributedString(const NSAttributedString& string) {
  return std::make_shared<CTFramesetter>(string);
}

CGSize CTFramesetterSuggestFrameSizeWithConstraints(const CTFramesetterRef& framesetter, CFRange stringRange,
                                                    CGSize constraints, CFRange* fitRange) {
  if (!framesetter) {
    if (fitRange) *fitRange = CFRangeMake(0, 0);
    return CGSizeZero;
  }
  const double width = widthLimit(constraints.width), height = heightLimit(constraints.height);
  const TextLayout t = layOut(framesetter->string, stringRange, width, height);
  const size_t n = fittingLines(t, height);
  double right = 0, bottom = 0;
  for (size_t i = 0; i < n; ++i) {
    // The width reaches the furthest line end, leading indent included; the height is the end of
    // the last fitting line.
    right = std::max(right, t.xOffset + t.lines[i].x + t.lines[i].width);
    bottom = t.lines[i].top + t.lines[i].height;
  }
  // Unwrapped clipped lines can run past the constraint.
  if (width >= 0) right = std::min(right, width);
  if (fitRange) *fitRange = fitRangeOf(t, n);
  return CGSizeMake(right, bottom);
}

CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange, CGRect rect) {
  if (!framesetter) return nullptr;
  // A negative width would otherwise reach layOut as a request not to wrap.
  rect = CGRectStandardize(rect);
  auto frame = std::make_shared<CTFrame>();
  const double width = std::min(rect.size.width, PiecewiseLayout::kMaxLineWidth);
  const double height = heightLimit(rect.size.height);
  frame->text = layOut(framesetter->string, stringRange, width, height);
  frame->rect = rect;
  frame->visibleLines = fittingLines(frame->text, height);
  return frame;
}

CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange, const CGPathRef& path) {
  return CTFramesetterCreateFrame(framesetter, stringRange, CGPathGetBoundingBox(path));
}

CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame) {
  return frame ? fitRangeOf(frame->text, frame->visibleLines) : CFRangeMake(0, 0);
}

CFRange CTFrameGetStringRange(const CTFrameRef& frame) { return frame ? frame->text.range : CFRangeMake(0, 0); }

std::size_t CTFrameGetLineCount(const CTFrameRef& frame) { return frame ? frame->visibleLines : 0; }

std::vector<CGPoint> CTFrameGetLineOrigins(const CTFrameRef& frame) {
  std::vector<CGPoint> origins;
  if (!frame) return origins;
  for (size_t i = 0; i < frame->visibleLines; ++i) {
    const auto& line = frame->text.lines[i];
    // Baselines are measured down from the top, so with a height of 100 a baseline at 12 gives y
    // 88.
    origins.push_back({frame->text.xOffset + line.x, frame->rect.size.height - line.baseline});
  }
  return origins;
}

CGRect CTFrameGetFrameRect(const CTFrameRef& frame) { return frame ? frame->rect : CGRectZero; }

void CTFrameDraw(const CTFrameRef& frame, const CGContextRef& context) {
  // Having at least one visible line also makes the index of the last one below valid.
  if (!frame || !context || frame->visibleLines == 0) return;
  cairo_t* cr = context->cairo();
  const CGRect r = frame->rect;
  const auto& last = frame->text.lines[frame->visibleLines - 1];
  cairo_save(cr);
  // Core Text space is y up: go to the frame's top edge and turn y down for Pango.
  cairo_translate(cr, r.origin.x, r.origin.y + r.size.height);
  cairo_scale(cr, 1, -1);
  // cairo_save does not set the current path aside, so a path left by the caller would become part
  // of the clip.
  cairo_new_path(cr);
  if (frame->text.clipping) cairo_rectangle(cr, 0, 0, r.size.width, last.top + last.height);
  else {
    // A margin for glyphs reaching past their advance; a clip near the text
    // rasterises correctly under any rotation.
    const double margin = 16;
    cairo_rectangle(cr, -margin, 0, r.size.width + 2 * margin, last.top + last.height);
  }
  cairo_clip(cr);
  const double alpha = context->state().alpha;
  // Text is drawn at full strength into a group and faded once, so overlapping glyphs do not show
  // darker where they meet.
  if (alpha < 1) cairo_push_group(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  // The visible lines and the next one, which the clip cuts.
  frame->text.laid->drawLines(cr, frame->visibleLines + 1, frame->text.xOffset, 0);
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}
