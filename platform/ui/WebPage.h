#pragma once
// One page as the web view shows it: the HTML parsed by litehtml with the
// default style, the page's own style sheets and pictures (from
// WebPageResources), laid out for a width, drawn into a context, and asked
// what lies under a finger (a link, a form control).
//
// The page is parsed from text that was already cut to the size limit; its
// nesting is bounded before parsing (HTMLNestingLimit). A page made again
// (rebuild, after a linked style sheet arrived) keeps what was typed into
// its fields.

#include <litehtml.h>

#include <memory>
#include <optional>
#include <string>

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

  WebPage(std::string html, std::string url, WebPageResources& resources);
  ~WebPage();

  const std::string& url() const { return url_; }
  // Parses the page again with the resources there are now.
  void rebuild();
  // Lays the page out for a viewport; answers the page's height.
  int layout(int width, int viewportHeight);
  // Lays out again at the last size (a picture arrived).
  int relayout() { return layout(width_, viewportHeight_); }
  int height() const;
  int contentWidth() const;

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

  // The frame of the first element a selector matches (page coordinates).
  std::optional<CGRect> frameOf(const std::string& selector);
  // Title, readable text and links, resolved against the page.
  const HTMLDocument& summary() const { return summary_; }

 private:
  void parse();
  void summarize();
  void restyle();

  std::string html_;
  std::string url_;
  WebPageResources& resources_;
  std::unique_ptr<WebPageContainer> container_;
  litehtml::document::ptr document_;
  WebForm form_;
  WebFormControl* focused_ = nullptr;
  HTMLDocument summary_;
  int width_ = 320;
  int viewportHeight_ = 480;
};
