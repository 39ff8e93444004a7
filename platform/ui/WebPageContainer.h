#pragma once
// The web view's document container: what litehtml asks of its host. Text is
// measured and drawn with Pango in the configured system family (the CJK
// family as fallback), boxes, borders and pictures with Cairo, in CSS pixels
// that are the platform's points; drawing into a context at the screen's
// scale gives the screen's sharpness.
//
// The container never fetches anything itself. Linked style sheets and
// pictures are looked up in what the page's owner already holds
// (WebPageResources); what is missing is noted as wanted, and the owner
// fetches it and lays the page out again when it arrives.

#include <litehtml.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "graphics/CGContext.h"
#include "graphics/PangoSupport.h"
#include "graphics/UIImage.h"

// What a page may use that came from the network, by absolute URL.
class WebPageResources {
 public:
  virtual ~WebPageResources() = default;
  // A fetched style sheet's text; nullptr while it is not there (yet).
  virtual const std::string* styleSheet(const std::string& url) const = 0;
  // A fetched picture; nullptr while it is not there or could not be read.
  virtual UIImage::Ptr image(const std::string& url) const = 0;
  // Asks for a sheet or picture the page names and does not have yet.
  virtual void want(const std::string& url, bool styleSheet) = 0;
};

class WebPageContainer : public litehtml::document_container {
 public:
  WebPageContainer(WebPageResources& resources, std::string baseURL);
  ~WebPageContainer();

  // Where sheets and pictures are looked up from now on (a page laid out on
  // a worker thread with a snapshot moves to its web view's loader).
  void setResources(WebPageResources& resources) { resources_ = &resources; }
  // The viewport litehtml lays out for (CSS pixels).
  void setViewport(int width, int height) { viewportWidth_ = width, viewportHeight_ = height; }
  const std::string& baseURL() const { return baseURL_; }
  const std::string& caption() const { return caption_; }
  // An address of the page resolved against its base.
  std::string resolve(const std::string& reference) const;

  // Draws `document` into `context` (points) inside `clip`.
  void draw(litehtml::document& document, const CGContextRef& context, CGRect clip);

  // How deep the page's elements nest: linked sheets' selectors are bounded
  // for it (WebPageLimits).
  void setSheetDepth(std::size_t depth) { sheetDepth_ = depth; }
  std::size_t droppedSelectors() const { return droppedSelectors_; }
  // Words and spaces past kMaxTextPieces, left out of the page.
  std::size_t droppedTextPieces() const { return droppedTextPieces_; }
  // Words and spaces a page holds at most (each is an element of the layout
  // engine's, a few hundred bytes).
  static constexpr std::size_t kMaxTextPieces = 100000;

  // The link followed by the last on_lbutton_up, taken once.
  std::string takeClickedLink();

  // ---- litehtml::document_container ----
  litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const char* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font, litehtml::web_color color,
                 const litehtml::position& pos) override;
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const char* src, const char* baseurl, bool redraw_on_ready) override;
  void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const char* caption) override { caption_ = caption ? caption : ""; }
  void set_base_url(const char* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
  void set_cursor(const char*) override {}
  void transform_text(std::string& text, litehtml::text_transform tt) override;
  void import_css(std::string& text, const std::string& url, std::string& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(std::string& language, std::string& culture) const override;
  void split_text(const char* text, const std::function<void(const char*)>& on_word,
                  const std::function<void(const char*)>& on_space) override;

 private:
  struct Font;
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
  };
  UIImage::Ptr imageFor(const char* src, const char* baseurl) const;
  // The shaped text of a word in a font, made once and kept for measuring
  // and drawing (pages repeat their words and characters).
  void applyClips(cairo_t* cr) const;

  WebPageResources* resources_;
  std::string baseURL_;
  std::string caption_;
  std::string clickedLink_;
  std::size_t sheetDepth_ = 0;
  std::size_t droppedSelectors_ = 0;
  std::size_t textPieces_ = 0;
  std::size_t droppedTextPieces_ = 0;
  int viewportWidth_ = 320;
  int viewportHeight_ = 480;
  std::vector<Clip> clips_;
  std::set<Font*> fonts_;
  struct Shaped {
    PangoSupport::GPtr<PangoLayout> layout;
    int width = 0;
    double baseline = 0;
  };
  // The page's own Pango context and font map (WebPageContainer.cpp): its
  // shapes stay good on whichever thread the page is used next.
  PangoSupport::GPtr<PangoContext> shaping_;
  std::unordered_map<litehtml::uint_ptr, std::unordered_map<std::string, Shaped>> shaped_;
  std::size_t shapedCount_ = 0;
  Shaped* shapedFor(litehtml::uint_ptr font, const char* text);
  CGContextRef context_;  // while drawing
};
