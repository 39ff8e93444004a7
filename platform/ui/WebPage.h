#pragma once
// One page as the web view shows it: the HTML parsed by litehtml with the
// default style, the page's own style sheets and pictures (from
// WebPageResources), laid out for a width, drawn into a context, and asked
// what lies under a finger (a link, a form control).
//
// The page is parsed from text that was already cut to the size limit; what
// it may cost the layout engine is bounded before parsing (WebPageLimits:
// nesting, tables, attributes, elements, selectors) and after it (floats and
// boxes sized to their content, kept below). Memory: a page holds at most
// 10,000 elements and 100,000 words and spaces (WebPageContainer), which
// keeps its layout tree under 64 MB; with its text (at most the page size
// limit) and pictures (the loader's limits) that is the page's whole cost.
// Time: the worst pages measured (bench_webview, BM_Hostile) open in well
// under a second. A page made again
// (rebuild, after a linked style sheet arrived) keeps what was typed into
// its fields.

#include <litehtml.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/CGContext.h"
#include "graphics/Geometry.h"
#include "graphics/UIColor.h"
#include "ui/HTMLDocument.h"
#include "ui/WebForm.h"
#include "ui/WebPageContainer.h"

class WebPage {
 public:
  // Levels of element nesting kept (deeper start tags are dropped).
  static constexpr std::size_t kMaxNesting = 256;
  // Floated elements kept floating on a page; the rest are laid out as blocks.
  static constexpr std::size_t kMaxFloats = 200;
  // Levels of floats, inline blocks, tables and positioned boxes (each lays
  // its content out more than once) inside one another; deeper floats and
  // inline blocks are laid out as blocks.
  static constexpr std::size_t kMaxFittedNesting = 4;

  // What the bounds left out of the page.
  struct Limited {
    std::size_t elements = 0;  // elements kept
    std::size_t tags = 0;
    std::size_t attributes = 0;
    std::size_t selectors = 0;       // in style elements
    std::size_t sheetSelectors = 0;  // in linked sheets
    std::size_t textPieces = 0;
    std::size_t floats = 0;
    std::size_t boxes = 0;
  };

  WebPage(std::string html, std::string url, WebPageResources& resources);
  ~WebPage();

  const std::string& url() const { return url_; }
  // The page's text as it was parsed (within the limits).
  const std::string& html() const { return html_; }

  // ---- Threads ----
  // A page is made and used on one thread at a time. One made on a worker
  // (with a snapshot of its resources) is handed to the main thread, which
  // then calls useResources(); the text it shaped there stays good (its
  // container shapes in a font map of its own).
  void useResources(WebPageResources& resources);
  // What was typed into the fields, and which is focused: carried over to
  // the same page parsed again (when it has the same fields).
  struct Input {
    std::vector<std::string> values;
    long focused = -1;
    bool operator==(const Input&) const = default;
  };
  Input input() const;
  // Answers whether anything changed (the page must be laid out again).
  bool restoreInput(const Input& input);
  // Parses the page again with the resources there are now.
  void rebuild();
  // Lays the page out for a viewport; answers the page's height.
  int layout(int width, int viewportHeight);
  // Lays out again at the last size (a picture arrived).
  int relayout() { return layout(width_, viewportHeight_); }
  int height() const;
  int contentWidth() const;

  // Draws what lies inside `clip`: subtrees wholly above or below it are
  // left out of the layout engine's walk.
  void draw(const CGContextRef& context, CGRect clip);
  // The colour of the page's canvas (the root's or the body's background),
  // nullptr when the page sets none.
  UIColor::Ptr canvasColor() const;

  // ---- Fingers (page coordinates) ----
  // A finger down: the link or control under it shows as pressed. Answers
  // whether the page must be drawn again.
  bool press(CGPoint point);
  bool cancelPress();
  // A finger up where it went down: the link it opens, if any.
  std::string releaseOnLink(CGPoint point);
  // The form control under a point.
  WebFormControl* controlAt(CGPoint point);

  // ---- Forms ----
  WebForm& form() { return form_; }
  WebFormControl* focusedControl() { return focused_; }
  // Focuses a text field (its :focus style applies) or nothing.
  void focus(WebFormControl* control);
  // Types into the focused field; answers false when none is focused.
  bool insertText(const std::string& text);
  bool deleteBackward();

  // Where the caret of the focused field is drawn (after its text), if one
  // is focused.
  std::optional<CGRect> caretRect() const;

  // The number of elements a selector matches.
  std::size_t countOf(const std::string& selector) const;
  // The frame of the first element a selector matches (page coordinates).
  std::optional<CGRect> frameOf(const std::string& selector);
  // Title, readable text and links, resolved against the page.
  const HTMLDocument& summary() const { return summary_; }
  const Limited& limited() const { return limited_; }

 private:
  void parse();
  void summarize();
  void restyle();
  void boundBoxes();
  // Notes the extents after a layout; forgets them when the tree changes.
  void measureExtents();
  void forgetExtents() { extents_.clear(); }

  std::string html_;
  std::string url_;
  WebPageResources* resources_;
  std::unique_ptr<WebPageContainer> container_;
  litehtml::document::ptr document_;
  WebForm form_;
  WebFormControl* focused_ = nullptr;
  HTMLDocument summary_;
  std::size_t depth_ = 0;
  Limited limited_;
  int width_ = 320;
  int viewportHeight_ = 480;
  // The elements in document order, each with how far up and down it and
  // its subtree draw (page coordinates, with room for glyphs and markers
  // past their boxes) and where its subtree ends; empty when unknown.
  struct Extent {
    litehtml::element* element = nullptr;
    int top = 0;
    int bottom = 0;
    std::size_t end = 0;
    bool skippable = false;  // a box's child: leaving it out skips its subtree
  };
  std::vector<Extent> extents_;
};
