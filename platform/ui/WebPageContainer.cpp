/*
 * Answers what litehtml asks of its host while a page is parsed, laid out and painted: Pango
 * measures and draws the words, cairo paints the boxes, and the page's resources supply pictures
 * and style sheets. Measuring and painting share one cache of shaped words, keyed by font handle
 * and text, so a word is drawn from the very layout that gave its width while it stays cached. The
 * painting callbacks work only inside draw(), which lends them a context, and return at once
 * without one. Clips are kept in a list and applied afresh within each callback's saved cairo
 * state. A picture or sheet that has not arrived is requested, and the page goes on without it.
 */
#include "ui/WebPageContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/PangoSupport.h"
#include "graphics/UIFont.h"
#include "ui/HTMLDocument.h"
#include "ui/WebLineBreaks.h"
#include "ui/WebPageLimits.h"

namespace {

// Words longer than this are measured and wrapped in pieces: one word of a
// hostile page's megabytes would otherwise be one Pango layout.
constexpr std::size_t kLongestWordBytes = 256;
// Shaped words kept at most per page.
constexpr std::size_t kMaxShapedWords = 20000;

void setColor(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Only adds the shape to cairo's current path; the caller then fills it or clips to it. The shape
// runs clockwise from the top right corner, and draw_borders relies on being able to add a second
// one to the same path.
void roundedRect(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
  const double x0 = p.x, y0 = p.y, x1 = p.x + p.width, y1 = p.y + p.height;
  if (!r.top_left_x && !r.top_right_x && !r.bottom_left_x && !r.bottom_right_x) {
    cairo_rectangle(cr, x0, y0, p.width, p.height);
    return;
  }
  auto corner = [&](double cx, double cy, double rx, double ry, double from) {
    // A corner with no height or width has no arc, so the path goes to the sharp corner itself:
    // left of the centre for the two left corners, right of it for the others.
    if (rx <= 0 || ry <= 0) {
      cairo_line_to(cr, cx + (from == M_PI || from == M_PI / 2 ? -rx : rx), cy);
      return;
    }
    // The arc is a quarter of a unit circle stretched to rx by ry, which gives elliptical corners.
    // Points are transformed as they are added, so the restore undoes the scaling and keeps the
    // path.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  // Without a new sub-path the first arc would be joined by a straight line to wherever an earlier
  // shape in the path ended.
  cairo_new_sub_path(cr);
  // Radii stop at half the shorter side so that opposite corners cannot cross: a 100 by 20 box
  // with a radius of 50 gets corners of 10.
  const double limit = std::min(p.width, p.height) / 2.0;
  auto clampR = [&](int v) { return std::min<double>(v, limit); };
  if (r.top_right_x > 0) corner(x1 - clampR(r.top_right_x), y0 + clampR(r.top_right_y), clampR(r.top_right_x), clampR(r.top_right_y), -M_PI / 2);
  else cairo_move_to(cr, x1, y0);
  if (r.bottom_right_x > 0) corner(x1 - clampR(r.bottom_right_x), y1 - clampR(r.bottom_right_y), clampR(r.bottom_right_x), clampR(r.bottom_right_y), 0);
  else cairo_line_to(cr, x1, y1);
  if (r.bottom_left_x > 0) corner(x0 + clampR(r.bottom_left_x), y1 - clampR(r.bottom_left_y), clampR(r.bottom_left_x), clampR(r.bottom_left_y), M_PI / 2);
  else cairo_line_to(cr, x0, y1);
  if (r.top_left_x > 0) corner(x0 + clampR(r.top_left_x), y0 + clampR(r.top_left_y), clampR(r.top_left_x), clampR(r.top_left_y), M_PI);
  else cairo_line_to(cr, x0, y0);
  cairo_close_path(cr);
}

// A CSS family list as Pango families, ending with the system family so
// that every script (Chinese included) finds a face.
std::string pangoFamilies(const char* faceName) {
  // For example, "Helvetica Neue", Arial, sans-serif becomes Helvetica Neue,Arial, followed by the
  // system family. A null or empty list gives the system family alone.
  std::string css = faceName ? faceName : "";
  std::string out;
  std::size_t start = 0;
  while (start <= css.size()) {
    std::size_t comma = css.find(',', start);
    if (comma == std::string::npos) comma = css.size();
    std::string name = css.substr(start, comma - start);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }), name.end());
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    // These generic names are dropped so that the system family at the end answers for them; other
    // names go to Pango as written.
    if (name == "sans-serif" || name == "serif" || name == "system-ui") name.clear();
    if (!name.empty()) out += name + ",";
    start = comma + 1;
  }
  return out + UIFont::systemFamily();
}

// Pango's font maps (and the fonts and shapes made in them) must not be used
// by two threads at once, and the default one is per thread. Each page
// shapes its text in a font map of its own, taken from this pool and given
// back when the page goes: a page laid out on a worker keeps its shapes when
// it is drawn on the main thread, and the next page finds the fonts loaded.
class WebShapingPool {
 public:
  static PangoSupport::GPtr<PangoContext> take() {
    {
      // The lock covers only the idle list. A new font map is made after it is let go, so one
      // page's slow start does not hold up another thread.
      std::lock_guard<std::mutex> lock(mutex());
      if (!idle().empty()) {
        PangoSupport::GPtr<PangoContext> context(idle().back());
        idle().pop_back();
        return context;
      }
    }
    PangoSupport::GPtr<PangoFontMap> map(pango_cairo_font_map_new());
    return PangoSupport::createMeasuringContext(map.get());
  }
  static void giveBack(PangoSupport::GPtr<PangoContext> context) {
    if (!context) return;
    std::lock_guard<std::mutex> lock(mutex());
    // Once the list is full the context stays with its smart pointer, which lets go of it on
    // return.
    if (idle().size() < kMaxIdle) idle().push_back(context.release());
  }

 private:
  // Contexts kept for later pages (each holds its loaded fonts).
  static constexpr std::size_t kMaxIdle = 4;
  static std::mutex& mutex() {
    // Made with new and not destroyed, like the list below, so both still exist if a page is torn
    // down while the program exits, whatever the order of static destruction.
    static std::mutex* made = new std::mutex;
    return *made;
  }
  static std::vector<PangoContext*>& idle() {
    static auto* made = new std::vector<PangoContext*>;
    return *made;
  }
};

}  // namespace

// What a litehtml font handle points to. The ascent and descent are whole pixels and the same ones
// reported to litehtml, because draw_text counts back from the bottom of the box with them.
struct WebPageContainer::Font {
  PangoSupport::FontDescriptionPtr description;
  unsigned decoration = 0;
  int ascent = 0;
  int descent = 0;
  int size = 0;
};

// The resources are kept by pointer, not copied, so they must outlive their use here. The shaping
// context is held until the destructor gives it back.
WebPageContainer::WebPageContainer(WebPageResources& resources, std::string baseURL)
    : resources_(&resources), baseURL_(std::move(baseURL)), shaping_(WebShapingPool::take()) {}

WebPageContainer::~WebPageContainer() {
  for (Font* font : fonts_) delete font;  // handles litehtml holds as integers
  // The layouts refer to the shaping context, so they must go before it returns to the pool, where
  // a page on another thread may take it at once.
  shaped_.clear();
  WebShapingPool::giveBack(std::move(shaping_));
}

std::string WebPageContainer::resolve(const std::string& reference) const {
  if (baseURL_.empty() || baseURL_ == "about:blank") return reference;
  return HTMLDocument::resolveURL(baseURL_, reference);
}

void WebPageContainer::set_base_url(const char* base_url) {
  // A relative base is resolved against the one in force, so img/ lands below the page's own
  // address. A null or empty base changes nothing.
  if (base_url && *base_url) baseURL_ = resolve(base_url);
}

// Hands over the link noted by on_anchor_click and empties it, so one click is answered once; an
// empty string means no link was clicked.
std::string WebPageContainer::takeClickedLink() { return std::exchange(clickedLink_, std::string()); }

void WebPageContainer::on_anchor_click(const char* url, const litehtml::element::ptr&) {
  clickedLink_ = url ? resolve(url) : std::string();
}

// ---- Fonts and text ------------------------------------------------------------------

litehtml::uint_ptr WebPageContainer::create_font(const char* faceName, int size, int weight,
                                                 litehtml::font_style italic, unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
  auto* font = new Font;
  font->description.reset(pango_font_description_new());
  pango_font_description_set_family(font->description.get(), pangoFamilies(faceName).c_str());
  // An absolute size is in pixels times PANGO_SCALE, so no screen resolution enters into it. A
  // size of 0 from the style sheet is shaped at 1.
  pango_font_description_set_absolute_size(font->description.get(), std::max(1, size) * double(PANGO_SCALE));
  pango_font_description_set_weight(font->description.get(), static_cast<PangoWeight>(std::clamp(weight, 100, 900)));
  pango_font_description_set_style(font->description.get(),
                                   italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  font->decoration = decoration;
  font->size = size;
  PangoFontMetrics* metrics =
      pango_context_get_metrics(shaping_.get(), font->description.get(), nullptr);
  // Rounded up so that line boxes hold the whole glyphs: 11.2 and 3.4 become 12 and 4, for a
  // height of 16.
  font->ascent = int(std::ceil(PangoSupport::fromPango(pango_font_metrics_get_ascent(metrics))));
  font->descent = int(std::ceil(PangoSupport::fromPango(pango_font_metrics_get_descent(metrics))));
  pango_font_metrics_unref(metrics);
  if (fm) {
    fm->ascent = font->ascent;
    fm->descent = font->descent;
    fm->height = font->ascent + font->descent;
    fm->x_height = std::max(1, size / 2);
    // draw_text draws a decoration only as wide as the piece it is given, so decorated fonts have
    // their spaces drawn too; otherwise an underline would break between words.
    fm->draw_spaces = decoration != litehtml::font_decoration_none;
  }
  fonts_.insert(font);
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

void WebPageContainer::delete_font(litehtml::uint_ptr handle) {
  auto* font = reinterpret_cast<Font*>(handle);
  // Only a handle still in the set is freed, so an unknown or repeated one does no harm. Its
  // shaped words must go as well: a later font may be allocated at the same address and would be
  // given the old font's widths.
  if (fonts_.erase(font)) delete font;
  if (auto found = shaped_.find(handle); found != shaped_.end()) {
    shapedCount_ -= found->second.size();
    shaped_.erase(found);
  }
}

// Finds or shapes a word in a font; null for no font or empty text. The answer points into the
// cache and lasts only until the cache is emptied at its limit or the font is deleted, so callers
// use it at once.
WebPageContainer::Shaped* WebPageContainer::shapedFor(litehtml::uint_ptr handle, const char* text) {
  auto* font = reinterpret_cast<Font*>(handle);
  if (!font || !text || !*text) return nullptr;
  auto& cache = shaped_[handle];
  if (auto found = cache.find(text); found != cache.end()) return &found->second;
  // A bounded cache: past the limit words are shaped again each time.
  if (shapedCount_ >= kMaxShapedWords) {
    // Only the words are cleared, not the map of fonts, because cache above refers to an entry of
    // that map and is filled below.
    for (auto& [key, words] : shaped_) words.clear();
    shapedCount_ = 0;
  }
  Shaped shaped;
  shaped.layout.reset(pango_layout_new(shaping_.get()));
  pango_layout_set_font_description(shaped.layout.get(), font->description.get());
  pango_layout_set_text(shaped.layout.get(), text, -1);
  PangoRectangle logical;
  pango_layout_get_extents(shaped.layout.get(), nullptr, &logical);
  // The logical width counts advances rather than ink, so a space has a width too. It is rounded
  // up (23.1 gives 24) so that the box litehtml reserves is not narrower than the text.
  shaped.width = int(std::ceil(PangoSupport::fromPango(logical.width)));
  shaped.baseline = PangoSupport::fromPango(pango_layout_get_baseline(shaped.layout.get()));
  ++shapedCount_;
  return &cache.emplace(text, std::move(shaped)).first->second;
}

int WebPageContainer::text_width(const char* text, litehtml::uint_ptr handle) {
  const Shaped* shaped = shapedFor(handle, text);
  return shaped ? shaped->width : 0;
}

void WebPageContainer::draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr handle,
                                 litehtml::web_color color, const litehtml::position& pos) {
  auto* font = reinterpret_cast<Font*>(handle);
  if (!font || !context_ || !text) return;
  const Shaped* shaped = shapedFor(handle, text);
  if (!shaped) return;
  cairo_t* cr = context_->cairo();
  cairo_save(cr);
  applyClips(cr);
  // Pango places a layout by its top, so the layout's own baseline is taken off below: with the
  // box's bottom at 116 and a descent of 4 the baseline is 112, and a layout baseline of 12 puts
  // the top at 100. Words whose fallback faces differ in height thus still share a baseline.
  const double baseline = pos.bottom() - font->descent;
  setColor(cr, color);
  cairo_move_to(cr, pos.x, baseline - shaped->baseline);
  pango_cairo_show_layout(cr, shaped->layout.get());
  // Lines grow with the text: one pixel up to size 14, two at size 28. The y given to line is its
  // top edge.
  const double thickness = std::max(1.0, font->size / 14.0);
  auto line = [&](double y) {
    cairo_rectangle(cr, pos.x, y, pos.width, thickness);
    cairo_fill(cr);
  };
  if (font->decoration & litehtml::font_decoration_underline) line(baseline + 1.5);
  if (font->decoration & litehtml::font_decoration_linethrough) line(baseline - font->ascent * 0.3);
  if (font->decoration & litehtml::font_decoration_overline) line(baseline - font->ascent);
  cairo_restore(cr);
}

void WebPageContainer::transform_text(std::string& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_none) return;
  gchar* out = nullptr;
  if (tt == litehtml::text_transform_uppercase) out = g_utf8_strup(text.c_str(), -1);
  if (tt == litehtml::text_transform_lowercase) out = g_utf8_strdown(text.c_str(), -1);
  if (tt == litehtml::text_transform_capitalize && !text.empty()) {
    // Only the first character is raised and the rest kept as written. It is taken as a whole
    // UTF-8 character, and its upper case may be longer than it was. next points into text, so the
    // new string is built before it replaces the old.
    const gchar* next = g_utf8_next_char(text.c_str());
    gchar* head = g_utf8_strup(text.c_str(), next - text.c_str());
    text = std::string(head) + std::string(next);
    g_free(head);
    return;
  }
  if (out) {
    text = out;
    g_free(out);
  }
}

void WebPageContainer::split_text(const char* text, const std::function<void(const char*)>& on_word,
                                  const std::function<void(const char*)>& on_space) {
  if (!text) return;
  auto word = [&](std::string_view piece) {
    if (piece.empty()) return;
    // Over-long words are cut into pieces on character boundaries.
    std::size_t start = 0;
    while (start < piece.size()) {
      // A 600-byte ASCII word becomes pieces of 256, 256 and 88 bytes. The end moves forward past
      // continuation bytes, so with three-byte characters the first cut falls at 258. Moving
      // forward also means that each round makes progress.
      std::size_t end = std::min(piece.size(), start + kLongestWordBytes);
      while (end < piece.size() && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80) ++end;
      // Words and spaces draw on one count kept for the whole container, not for each call. Past
      // the limit a piece is counted as dropped and litehtml never hears of it.
      if (textPieces_ >= kMaxTextPieces) {
        ++droppedTextPieces_;
      } else {
        ++textPieces_;
        on_word(std::string(piece.substr(start, end - start)).c_str());
      }
      start = end;
    }
  };
  auto space = [&](char c) {
    if (textPieces_ >= kMaxTextPieces) {
      ++droppedTextPieces_;
      return;
    }
    ++textPieces_;
    const char one[2] = {c, 0};
    on_space(one);
  };
  WebLineBreaks::split(text, word, space);
}

void WebPageContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
  if (!context_) return;
  cairo_t* cr = context_->cairo();
  cairo_save(cr);
  applyClips(cr);
  setColor(cr, marker.color);
  const litehtml::position& p = marker.pos;
  // Two thirds of the box's shorter side in whole pixels, and at least 2: a 10 by 10 box gives 6.
  const double size = std::max(2, std::min(p.width, p.height) * 2 / 3);
  const double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0;
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      // The radius is half a pixel short because the one-pixel stroke straddles it; the ring's
      // outer edge then matches a disc of the same size.
      cairo_arc(cr, cx, cy, size / 2 - 0.5, 0, 2 * M_PI);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, cx - size / 2, cy - size / 2, size, size);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_none: break;
    default:
      cairo_arc(cr, cx, cy, size / 2, 0, 2 * M_PI);
      cairo_fill(cr);
  }
  cairo_restore(cr);
}

// ---- Pictures and style sheets -----------------------------------------------------------

UIImage::Ptr WebPageContainer::imageFor(const char* src, const char* baseurl) const {
  if (!src || !*src) return nullptr;
  std::string url = src;
  // A picture named in a linked sheet is relative to that sheet, whose own address may be relative
  // to the page, hence the two steps. Without a base the page's is used.
  url = baseurl && *baseurl ? HTMLDocument::resolveURL(resolve(baseurl), url) : resolve(url);
  return resources_->image(url);
}

void WebPageContainer::load_image(const char* src, const char* baseurl, bool) {
  if (!src || !*src) return;
  std::string url = src;
  // Must build the address just as imageFor does, or the picture would be requested under one
  // address and looked up under another.
  url = baseurl && *baseurl ? HTMLDocument::resolveURL(resolve(baseurl), url) : resolve(url);
  if (!resources_->image(url)) resources_->want(url, false);
}

void WebPageContainer::get_image_size(const char* src, const char* baseurl, litehtml::size& sz) {
  // A picture that has not arrived measures 0 by 0, so the page has to be laid out again once it
  // is there.
  sz.width = sz.height = 0;
  if (auto image = imageFor(src, baseurl)) {
    sz.width = int(std::lround(image->size().width));
    sz.height = int(std::lround(image->size().height));
  }
}

void WebPageContainer::import_css(std::string& text, const std::string& url, std::string& baseurl) {
  const std::string absolute =
      baseurl.empty() ? resolve(url)
                      : HTMLDocument::resolveURL(resolve(baseurl), url);
  // baseurl goes back to litehtml as the sheet's absolute address, so that references inside the
  // sheet are resolved against the sheet and not the page.
  baseurl = absolute;
  if (const std::string* sheet = resources_->styleSheet(absolute)) {
    text = WebPageLimits::filterCSS(*sheet, sheetDepth_, {}, &droppedSelectors_);
  } else {
    // The page is styled without the sheet for now. The request marks it as a style sheet with
    // true, where load_image passes false.
    text.clear();
    resources_->want(absolute, true);
  }
}

// ---- Boxes -------------------------------------------------------------------------------

void WebPageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
  if (!context_) return;
  cairo_t* cr = context_->cairo();
  cairo_save(cr);
  applyClips(cr);
  // The two clips intersect, leaving what lies in both the rounded border box and the clip box.
  // cairo_clip also uses up the path, so the second shape starts clean.
  roundedRect(cr, bg.border_box, bg.border_radius);
  cairo_clip(cr);
  cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
  cairo_clip(cr);
  if (bg.color.alpha > 0) {
    setColor(cr, bg.color);
    cairo_paint(cr);
  }
  if (auto image = imageFor(bg.image.c_str(), bg.baseurl.c_str())) {
    const double w = bg.image_size.width > 0 ? bg.image_size.width : image->size().width;
    const double h = bg.image_size.height > 0 ? bg.image_size.height : image->size().height;
    // Steps of at least one pixel bound the number of tiles by the area's pixels, and make the
    // loops run just once in a direction that does not repeat.
    if (w >= 1 && h >= 1) {
      auto drawAt = [&](double x, double y) { CGContextDrawUIImage(context_, *image, CGRectMake(x, y, w, h)); };
      const litehtml::position& area = bg.clip_box;
      double x0 = bg.position_x, y0 = bg.position_y;
      const bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
      const bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
      // Shifts the start by whole tiles to the last one at or before the area's edge. With a
      // position of 130, an edge at 100 and tiles of 50, 30/50 rounds up to 1 and the start is 80;
      // a start of -20 also moves to 80, skipping tiles out of sight.
      if (repeatX) x0 -= std::ceil((x0 - area.x) / w) * w;
      if (repeatY) y0 -= std::ceil((y0 - area.y) / h) * h;
      // Tiles are bounded by the clip box, whatever the picture's size.
      for (double y = y0; y < (repeatY ? area.bottom() : y0 + 1); y += h)
        for (double x = x0; x < (repeatX ? area.right() : x0 + 1); x += w) drawAt(x, y);
    }
  }
  cairo_restore(cr);
}

void WebPageContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders,
                                    const litehtml::position& p, bool) {
  if (!context_) return;
  cairo_t* cr = context_->cairo();
  cairo_save(cr);
  applyClips(cr);
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
  };
  // The rounded frame is one fill, so it needs four visible sides of equal width, and it takes the
  // top side's colour. Other borders are drawn as four straight bars.
  const bool uniform = visible(borders.top) && borders.top.width == borders.left.width &&
                       borders.top.width == borders.right.width && borders.top.width == borders.bottom.width &&
                       visible(borders.left) && visible(borders.right) && visible(borders.bottom);
  const auto& r = borders.radius;
  if (uniform && (r.top_left_x || r.top_right_x || r.bottom_left_x || r.bottom_right_x)) {
    // A rounded frame: the outer shape less the inner one.
    roundedRect(cr, p, r);
    // A 100 by 40 box with a border of 2 and a radius of 8 has an inner shape of 96 by 36 with a
    // radius of 6, which keeps the frame evenly thick round the corners.
    litehtml::position inner = p;
    const int w = borders.top.width;
    inner.x += w, inner.y += w, inner.width -= 2 * w, inner.height -= 2 * w;
    litehtml::border_radiuses ir = r;
    for (int* v : {&ir.top_left_x, &ir.top_left_y, &ir.top_right_x, &ir.top_right_y, &ir.bottom_left_x,
                   &ir.bottom_left_y, &ir.bottom_right_x, &ir.bottom_right_y})
      *v = std::max(0, *v - w);
    if (inner.width > 0 && inner.height > 0) roundedRect(cr, inner, ir);
    // Both shapes run the same way round, so the default winding rule would fill the middle too;
    // even-odd leaves it open. When the border leaves no inner space, the outer shape is filled
    // whole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setColor(cr, borders.top.color);
    cairo_fill(cr);
  } else {
    auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
      if (!visible(b)) return;
      setColor(cr, b.color);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
    };
    // The bars overlap at the corners, and the later ones win: left and right cover the ends of
    // top and bottom.
    side(borders.top, p.x, p.y, p.width, borders.top.width);
    side(borders.bottom, p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width);
    side(borders.left, p.x, p.y, borders.left.width, p.height);
    side(borders.right, p.right() - borders.right.width, p.y, borders.right.width, p.height);
  }
  cairo_restore(cr);
}

// Only notes the clip; nothing reaches cairo until a callback paints. Clips nest, and del_clip
// takes off the newest.
void WebPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) {
  clips_.push_back(Clip{pos, radius});
}

void WebPageContainer::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

void WebPageContainer::applyClips(cairo_t* cr) const {
  // Each clip narrows the one before, and cairo cannot widen a clip again except by restoring, so
  // callers must have saved the state first.
  for (const Clip& clip : clips_) {
    roundedRect(cr, clip.box, clip.radius);
    cairo_clip(cr);
  }
}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, viewportWidth_, viewportHeight_);
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  // Page width and device width are the same here, so media queries on either agree.
  media.width = media.device_width = viewportWidth_;
  media.height = media.device_height = viewportHeight_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 192;
}

void WebPageContainer::get_language(std::string& language, std::string& culture) const {
  // The same answer for every page, whatever language its markup declares.
  language = "zh";
  culture = "CN";
}

void WebPageContainer::draw(litehtml::document& document, const CGContextRef& context, CGRect clip) {
  if (!context) return;
  context_ = context;
  // Clips left over from an earlier walk would otherwise cut into this one.
  clips_.clear();
  // Whole pixels that cover the clip: the extra 1 makes up for rounding the origin down. From 10.9
  // with a height of 20 the clip ends at 30.9; 10 plus 20 would fall short, 10 plus 21 does not.
  const litehtml::position area(int(std::floor(clip.origin.x)), int(std::floor(clip.origin.y)),
                                int(std::ceil(clip.size.width)) + 1, int(std::ceil(clip.size.height)) + 1);
  // The callbacks ignore the handle passed here and paint through context_. The zero offset makes
  // page coordinates the drawing coordinates.
  document.draw(reinterpret_cast<litehtml::uint_ptr>(this), 0, 0, &area);
  context_.reset();
}
