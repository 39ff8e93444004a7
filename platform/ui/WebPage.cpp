/*
 * Builds a litehtml document from page HTML and runs layout, drawing, touches, text input and a
 * plain summary on that one tree. The constructor filters the markup to set limits, then parse
 * makes the container, the document, the form controls and the summary in that order. layout gives
 * the elements their positions and measures how far each subtree reaches, which draw uses to skip
 * what lies outside the clip. focused_ points into the form's control list and extents_ holds bare
 * element pointers, so neither may be used once the tree they came from is gone.
 */
#include "ui/WebPage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string_view>

#include "ui/WebPageLimits.h"
#include "ui/WebDefaultStyle.h"

namespace {

// One layout-engine context (holding the parsed default style) for the
// process; pages are made and used on the main thread.
litehtml::context& engineContext() {
  // The lambda runs on the first call only, so the default sheet is parsed once. The context is
  // not deleted, so documents destroyed late in the program's exit still find it.
  static litehtml::context* context = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(WebDefaultStyle::css());
    return made;
  }();
  return *context;
}

// Gives an empty string for a null element or one without a tag name, which is how summarize
// recognises text.
std::string pageTagOf(const litehtml::element::ptr& element) {
  const char* tag = element ? element->get_tagName() : nullptr;
  std::string out = tag ? tag : "";
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isBlockTag(const std::string& tag) {
  static const char* const blocks[] = {"p",  "div", "br", "li",  "ul",  "ol",      "tr",      "table",  "h1",
                                       "h2", "h3",  "h4", "h5",  "h6",  "section", "article", "header", "footer",
                                       "hr", "pre", "dl", "dt",  "dd",  "blockquote", "form", "nav",    "body"};
  return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return tag == b; });
}

// Collapses runs of whitespace to one space and keeps one line per block.
class TextCollector {
 public:
  // The pending space is kept between calls, so runs that span two pieces still collapse: "a "
  // followed by " b" gives "a b". A space is written only ahead of a later character, so lines
  // neither start nor end with one.
  void add(const std::string& raw) {
    for (char c : raw) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        pendingSpace_ = true;
      } else {
        if (pendingSpace_ && !line_.empty()) line_.push_back(' ');
        pendingSpace_ = false;
        line_.push_back(c);
      }
    }
  }
  void breakLine() {
    pendingSpace_ = false;
    // An empty line adds nothing, so nested blocks that open or close together leave no blank
    // lines.
    if (line_.empty()) return;
    if (!out_.empty()) out_.push_back('\n');
    out_ += line_;
    line_.clear();
  }
  std::string finish() {
    breakLine();
    // Moves the text out, so a collector is finished with after this call.
    return std::move(out_);
  }

 private:
  std::string out_, line_;
  bool pendingSpace_ = false;
};

bool isTableInside(litehtml::style_display display) {
  return display == litehtml::display_table_row || display == litehtml::display_table_row_group ||
         display == litehtml::display_table_header_group || display == litehtml::display_table_footer_group ||
         display == litehtml::display_table_cell || display == litehtml::display_table_caption ||
         display == litehtml::display_table_column || display == litehtml::display_table_column_group;
}

bool isTable(litehtml::style_display display) {
  return display == litehtml::display_table || display == litehtml::display_inline_table;
}

// Whether the layout engine draws the element's children one by one, each
// only when visible: boxes do; inline elements place their backgrounds from
// all their children, and tables draw their cells from their grid.
bool drawsChildrenAsBoxes(litehtml::style_display display) {
  // Table cells and captions are not listed here, because what they hold is drawn as ordinary
  // boxes.
  return display != litehtml::display_inline && display != litehtml::display_inline_text && !isTable(display) &&
         display != litehtml::display_table_row && display != litehtml::display_table_row_group &&
         display != litehtml::display_table_header_group && display != litehtml::display_table_footer_group &&
         display != litehtml::display_table_column && display != litehtml::display_table_column_group;
}

// Placement covers the content only, so padding and borders are added back. Content at x 20, 100
// wide, with 6 of padding and 1 of border on each side, gives x 13 and width 114.
CGRect frameOfElement(const litehtml::element::ptr& e) {
  const litehtml::position content = e->get_placement();
  const double left = e->padding_left() + e->border_left();
  const double top = e->padding_top() + e->border_top();
  return CGRectMake(content.x - left, content.y - top, content.width + left + e->padding_right() + e->border_right(),
                    content.height + top + e->padding_bottom() + e->border_bottom());
}

}  // namespace

// Only the address of the resources is kept: they must outlive the page or be replaced through
// useResources.
WebPage::WebPage(std::string html, std::string url, WebPageResources& resources)
    : url_(std::move(url)), resources_(&resources) {
  WebPageLimits::Bounds bounds;
  bounds.maxNesting = kMaxNesting;
  auto filtered = WebPageLimits::filterHTML(html, bounds);
  html_ = std::move(filtered.html);
  depth_ = filtered.depth;
  limited_.elements = filtered.elements;
  limited_.tags = filtered.droppedTags;
  limited_.attributes = filtered.droppedAttributes;
  limited_.selectors = filtered.droppedSelectors;
  parse();
}

WebPage::~WebPage() {
  // The document's fonts belong to the container: release the document first.
  form_.attach(nullptr);
  // The form holds a shared pointer to the same document, so this reset destroys it only after the
  // form has let go.
  document_.reset();
}

// The old focus, form and document go before the container is replaced, since the document uses
// the container to the end. The new container must know the viewport and sheet depth before the
// document is created, because creation already calls on it.
void WebPage::parse() {
  forgetExtents();
  focused_ = nullptr;
  form_.attach(nullptr);
  document_.reset();
  container_ = std::make_unique<WebPageContainer>(*resources_, url_);
  container_->setViewport(width_, viewportHeight_);
  container_->setSheetDepth(depth_);
  document_ = litehtml::document::createFromUTF8(html_.c_str(), container_.get(), &engineContext());
  // Read only now, because the container does its counting while the document is being created.
  limited_.sheetSelectors = container_->droppedSelectors();
  limited_.textPieces = container_->droppedTextPieces();
  boundBoxes();
  // Must follow boundBoxes, so that the value texts are added to a tree whose styles are settled,
  // and come after document_ is set.
  form_.attach(document_);
  summarize();
}

// Floats and boxes sized to their content lay their content out again for
// each float beside them and each such box around them: past the limits
// they are laid out as plain blocks.
void WebPage::boundBoxes() {
  if (!document_ || !document_->root()) return;
  std::size_t floats = 0;
  limited_.floats = limited_.boxes = 0;
  std::function<void(const litehtml::element::ptr&, std::size_t)> walk = [&](const litehtml::element::ptr& e,
                                                                              std::size_t fitted) {
    bool floating = e->get_float() != litehtml::float_none;
    // Floats are counted in document order, so the first kMaxFloats may stay floating. fitted is
    // the number of content-sized boxes around this element.
    if (floating && (++floats > kMaxFloats || fitted >= kMaxFittedNesting)) {
      e->add_style("float: none !important", "");
      e->parse_styles(true);
      floating = false;
      ++limited_.floats;
    }
    // Read after a refused float has been parsed again, since that can change the element's
    // display too.
    const litehtml::style_display display = e->get_display();
    bool fitting = display == litehtml::display_inline_block;
    if (fitting && fitted >= kMaxFittedNesting) {
      e->add_style("display: block !important", "");
      e->parse_styles(true);
      fitting = false;
      ++limited_.boxes;
    }
    const litehtml::element_position position = e->get_element_position();
    // Tables, cells and positioned boxes also size to their content, so they add a level for what
    // is inside them, though only floats and inline blocks are rewritten here.
    fitting = fitting || floating || display == litehtml::display_table || display == litehtml::display_inline_table ||
              display == litehtml::display_table_cell || position == litehtml::element_position_absolute ||
              position == litehtml::element_position_fixed;
    const std::size_t count = e->get_children_count();
    for (std::size_t i = 0; i < count; ++i) walk(e->get_child(int(i)), fitted + (fitting ? 1 : 0));
  };
  walk(document_->root(), 0);
}

void WebPage::useResources(WebPageResources& resources) {
  // Both pointers must change: the container uses its own now, and the next parse builds a new
  // container from this one.
  resources_ = &resources;
  if (container_) container_->setResources(resources);
}

// Records the focus as an index, because a pointer into the control list would not survive the
// parse that follows in rebuild.
WebPage::Input WebPage::input() const {
  Input input;
  for (std::size_t i = 0; i < form_.controls().size(); ++i) {
    input.values.push_back(form_.controls()[i].value);
    if (&form_.controls()[i] == focused_) input.focused = static_cast<long>(i);
  }
  return input;
}

// Returns whether anything changed and leaves the layout to the caller, as rebuild does with its
// relayout.
bool WebPage::restoreInput(const Input& input) {
  auto& controls = form_.controls();
  // Values are matched to controls by position, so a page with a different number of controls
  // takes none of them.
  if (controls.size() != input.values.size()) return false;
  bool changed = false;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].value == input.values[i]) continue;
    controls[i].value = input.values[i];
    forgetExtents();  // the field's text element is made anew
    form_.show(controls[i]);
    changed = true;
  }
  WebFormControl* wanted = input.focused >= 0 ? &controls[std::size_t(input.focused)] : nullptr;
  // Focus returns only to a text field; if the control at that index is now of another kind, the
  // present focus stays as it is.
  if (wanted != focused_ && (!wanted || wanted->isTextField())) {
    if (focused_) focused_->element->set_pseudo_class("focus", false);
    focused_ = wanted;
    if (focused_) focused_->element->set_pseudo_class("focus", true);
    restyle();
    changed = true;
  }
  return changed;
}

// The input is read first because parse clears the focus and fills the control list anew from the
// page.
void WebPage::rebuild() {
  const Input kept = input();
  parse();
  restoreInput(kept);
  relayout();
}

int WebPage::layout(int width, int viewportHeight) {
  width_ = std::max(1, width);
  viewportHeight_ = std::max(1, viewportHeight);
  if (!document_) return 0;
  container_->setViewport(width_, viewportHeight_);
  forgetExtents();
  // The container must already have the new viewport, as media queries are checked against it.
  // Rendering then uses the rules that match, and the extents are measured last, from the finished
  // positions.
  document_->media_changed();
  document_->render(width_);
  measureExtents();
  return height();
}

// Each element is drawn at its position plus its parent's drawing origin
// (the table's for rows, row groups and cells, which the table draws from
// its grid). What it draws stays within its box widened by its padding and
// borders, and for text two font sizes up and down (accents, underlines,
// list markers); a list marker picture may be any size, so such an item is
// never left out.
void WebPage::measureExtents() {
  extents_.clear();
  if (!document_ || !document_->root()) return;
  struct Span {
    int top, bottom;
  };
  // Far beyond page coordinates, yet small enough that adding padding and borders to it does not
  // overflow an int.
  constexpr int kUnbounded = 1 << 29;
  std::function<Span(const litehtml::element::ptr&, int, int, int, bool)> add =
      [&](const litehtml::element::ptr& e, int originY, int tableY, int fontSize, bool skippable) -> Span {
    // An index rather than a reference is kept, since the recursive calls push to the vector and
    // may move its storage.
    const std::size_t index = extents_.size();
    extents_.push_back(Extent{e.get(), 0, 0, 0, skippable});
    const litehtml::style_display display = e->get_display();
    const litehtml::position& pos = e->get_position();
    const int y = originY + pos.y;
    if (const int size = e->get_font_size(); size > 0) fontSize = size;
    // With a 16 pixel font this is 40, so a 20 pixel line at y 100 without padding or borders
    // spans 60 to 160.
    const int ink = 8 + 2 * fontSize;
    Span span{y - e->padding_top() - e->border_top() - ink,
              y + pos.height + e->padding_bottom() + e->border_bottom() + ink};
    if (display == litehtml::display_list_item) {
      const char* image = e->get_style_property("list-style-image", true, nullptr);
      if (image && *image && std::string_view(image) != "none") span = Span{-kUnbounded, kUnbounded};
    }
    const bool table = isTable(display);
    const int childTableY = table ? y : tableY;
    const bool boxes = drawsChildrenAsBoxes(display);
    const std::size_t count = e->get_children_count();
    for (std::size_t i = 0; i < count; ++i) {
      const litehtml::element::ptr child = e->get_child(int(i));
      // Rows, groups and cells are placed from the table's origin, even through nested groups; the
      // content of a cell is placed from the cell itself.
      const bool inTable = (table || isTableInside(display)) && isTableInside(child->get_display());
      const Span inner = add(child, inTable ? childTableY : y, childTableY, fontSize, boxes);
      // A parent's span takes in its children's, so content that overflows its box keeps the
      // parent from being skipped.
      span.top = std::min(span.top, inner.top);
      span.bottom = std::max(span.bottom, inner.bottom);
    }
    if (display == litehtml::display_inline) {
      // Its background and borders wrap its children's boxes.
      span.top -= e->padding_top() + e->border_top();
      span.bottom += e->padding_bottom() + e->border_bottom();
    }
    extents_[index].top = span.top;
    extents_[index].bottom = span.bottom;
    // Entries are in document order, so the subtree fills the range from index up to, but not
    // including, end.
    extents_[index].end = extents_.size();
    return span;
  };
  // The root is not skippable and starts from a font size of 16, used until an element reports its
  // own.
  add(document_->root(), 0, 0, 16, false);
}

int WebPage::height() const { return document_ ? document_->height() : 0; }
int WebPage::contentWidth() const { return document_ ? document_->width() : 0; }

void WebPage::draw(const CGContextRef& context, CGRect clip) {
  if (!document_) return;
  // Subtrees outside the clip are marked skipped for this draw only, as
  // the layout engine marks what it leaves out (it then walks past them).
  const int top = int(std::floor(clip.origin.y)) - 1, bottom = int(std::ceil(CGRectGetMaxY(clip))) + 1;
  std::vector<litehtml::element*> hidden;
  for (std::size_t i = 0; i < extents_.size();) {
    const Extent& extent = extents_[i];
    // An element that cannot be skipped is stepped over singly, so its children are still tested.
    // With no extents measured the loop does nothing and the whole page is drawn.
    if (!extent.skippable || (extent.bottom >= top && extent.top <= bottom)) {
      ++i;
      continue;
    }
    // Elements the layout engine had already marked are not recorded, so the loop after drawing
    // does not make them visible.
    if (!extent.element->skip()) {
      extent.element->skip(true);
      hidden.push_back(extent.element);
    }
    i = extent.end;
  }
  container_->draw(*document_, context, clip);
  for (litehtml::element* element : hidden) element->skip(false);
  // Drawn after the page so that it lies on top of the field's background and text.
  if (const auto caret = caretRect(); caret && CGRectIntersectsRect(*caret, clip)) {
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, UIColor::colorWithRGBA(0.26, 0.42, 0.95, 1));
    CGContextFillRect(context, *caret);
    CGContextRestoreGState(context);
  }
}

std::optional<CGRect> WebPage::caretRect() const {
  if (!document_ || !focused_ || !focused_->element) return std::nullopt;
  const litehtml::element::ptr& field = focused_->element;
  const litehtml::position box = field->get_placement();
  // The field shows its value as one text child; an empty field shows a
  // no-break space, and the caret stands before it.
  litehtml::position text = box;
  if (field->get_children_count() > 0) text = field->get_child(int(field->get_children_count()) - 1)->get_placement();
  double x = focused_->value.empty() ? text.x : text.right();
  // Keeps the two pixel caret inside the field: for a box from 10 to 110, text ending at 130 puts
  // it at 108. The max keeps the upper bound from falling below the lower one in a very narrow
  // box, which clamp requires.
  x = std::clamp<double>(x, box.x, std::max(box.x, box.right() - 2));
  const double height = std::max(1, std::min(text.height, box.height));
  return CGRectMake(x, text.y, 2, height);
}

std::size_t WebPage::countOf(const std::string& selector) const {
  if (!document_ || !document_->root()) return 0;
  return document_->root()->select_all(selector).size();
}

// The root element's background comes first, then the body's. A fully transparent colour counts as
// none, and the result is null when neither has one.
UIColor::Ptr WebPage::canvasColor() const {
  if (!document_ || !document_->root()) return nullptr;
  auto colorOf = [](const litehtml::element::ptr& e) -> UIColor::Ptr {
    const litehtml::background* bg = e ? e->get_background(true) : nullptr;
    if (!bg || bg->m_color.alpha == 0) return nullptr;
    const auto& c = bg->m_color;
    return UIColor::colorWithRGBA(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
  };
  if (auto color = colorOf(document_->root())) return color;
  return colorOf(document_->root()->select_one("body"));
}

// ---- Fingers -----------------------------------------------------------------------------

bool WebPage::press(CGPoint point) {
  if (!document_) return false;
  litehtml::position::vector boxes;
  // floor rather than a plain cast, so -0.5 becomes -1 and a point just off the page does not land
  // on its first row or column.
  const int x = int(std::floor(point.x)), y = int(std::floor(point.y));
  return document_->on_lbutton_down(x, y, x, y, boxes);
}

bool WebPage::cancelPress() {
  if (!document_) return false;
  litehtml::position::vector boxes;
  return document_->on_mouse_leave(boxes);
}

std::string WebPage::releaseOnLink(CGPoint point) {
  if (!document_) return "";
  litehtml::position::vector boxes;
  const int x = int(std::floor(point.x)), y = int(std::floor(point.y));
  // The result is thrown away: a link left from an earlier tap must not be returned for this one.
  container_->takeClickedLink();
  document_->on_lbutton_up(x, y, x, y, boxes);
  // Ends the hover and pressed state that the touch left, as a finger has no resting position.
  document_->on_mouse_leave(boxes);
  return container_->takeClickedLink();
}

WebFormControl* WebPage::controlAt(CGPoint point) {
  if (!document_ || !document_->root()) return nullptr;
  const int x = int(std::floor(point.x)), y = int(std::floor(point.y));
  auto element = document_->root()->get_element_by_point(x, y, x, y);
  // A hit usually lands on the text inside a control, so controlFor climbs from there to the
  // control.
  return element ? form_.controlFor(element) : nullptr;
}

// ---- Forms -------------------------------------------------------------------------------

void WebPage::restyle() {
  // Applies pseudo-class changes to the styles but computes no positions, so callers still have to
  // lay out again.
  if (!document_ || !document_->root()) return;
  litehtml::position::vector boxes;
  document_->root()->find_styles_changes(boxes, 0, 0);
}

void WebPage::focus(WebFormControl* control) {
  // Anything but a text field counts as no control, so focusing a button takes the focus away from
  // the current field.
  if (control && !control->isTextField()) control = nullptr;
  if (control == focused_) return;
  if (focused_) focused_->element->set_pseudo_class("focus", false);
  focused_ = control;
  if (focused_) focused_->element->set_pseudo_class("focus", true);
  restyle();
  relayout();
}

bool WebPage::insertText(const std::string& text) {
  if (!focused_) return false;
  // Text goes at the end of the value, which is also where caretRect puts the caret.
  focused_->value += text;
  form_.show(*focused_);
  relayout();
  return true;
}

bool WebPage::deleteBackward() {
  if (!focused_) return false;
  std::string& value = focused_->value;
  // An empty field still reports the key as handled, but needs no new layout.
  if (value.empty()) return true;
  // Steps back over UTF-8 continuation bytes to remove one whole code point: a followed by 中 is
  // four bytes, cut moves from 3 to 1, and a remains.
  std::size_t cut = value.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  value.erase(cut);
  form_.show(*focused_);
  relayout();
  return true;
}

std::optional<CGRect> WebPage::frameOf(const std::string& selector) {
  if (!document_ || !document_->root()) return std::nullopt;
  auto element = document_->root()->select_one(selector);
  if (!element) return std::nullopt;
  return frameOfElement(element);
}

// ---- Summary -----------------------------------------------------------------------------

void WebPage::summarize() {
  summary_ = HTMLDocument{};
  TextCollector title;
  title.add(container_->caption());
  summary_.title = title.finish();
  if (!document_) return;
  TextCollector text;
  std::function<void(const litehtml::element::ptr&)> walk = [&](const litehtml::element::ptr& e) {
    const std::string tag = pageTagOf(e);
    // By now input and textarea hold the text children made by show, so skipping them keeps field
    // values out of the summary.
    if (tag == "head" || tag == "script" || tag == "style" || tag == "title" || tag == "input" || tag == "textarea")
      return;
    const std::size_t count = e->get_children_count();
    if (tag.empty() && count == 0) {
      if (!e->is_comment()) {
        std::string piece;
        e->get_text(piece);
        text.add(piece);
      }
      return;
    }
    const bool block = isBlockTag(tag);
    // Broken before and after the block, so text on either side gets its own line: a div holding
    // One, followed by loose text two, gives two lines.
    if (block) text.breakLine();
    // The link's text is gathered apart for the list, and the walk still enters its children, so
    // the same words also appear in the page text.
    if (tag == "a" && e->get_attr("href")) {
      std::string inner;
      e->get_text(inner);
      TextCollector collapsed;
      collapsed.add(inner);
      summary_.links.push_back(HTMLLink{e->get_attr("href"), collapsed.finish()});
    }
    for (std::size_t i = 0; i < count; ++i) walk(e->get_child(int(i)));
    if (block) text.breakLine();
  };
  walk(document_->root());
  summary_.text = text.finish();
}
