/*
 * Holds the base style sheet for HTML as one string literal. Plain tag rules set display types,
 * margins and fonts, while attribute and state selectors refine links and form controls. WebPage
 * loads the text once into the layout context its pages share, so an edit here changes the look
 * they start from.
 */
#include "ui/WebDefaultStyle.h"

namespace WebDefaultStyle {

// The pointer refers to a string literal, so the caller must neither free it nor write through it.
const char* css() {
  // Between selectors of equal weight the later rule wins, so order matters here. The pre-wrap of
  // textarea must follow the nowrap shared by the controls, and input:active must follow the
  // submit button rule to darken a pressed button. Heavier selectors win wherever they stand, as
  // input[type="hidden"] does over the shared inline-block. Margins in em scale with the element's
  // own font size: an h1 inside 16px text is 32px high, so its 0.67em margins come to 21.44px.
  return R"CSS(
html { display: block; position: relative; }
head, style, script, title, meta, link, base, noscript, template { display: none; }
body { display: block; margin: 8px; line-height: 1.3; }
p, div, section, article, header, footer, nav, aside, main, address, figure, figcaption, form, fieldset,
blockquote, center, hr, pre, details, summary { display: block; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
center { text-align: center; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
br { display: block; }
hr { border: 1px inset #999999; margin-top: 0.5em; margin-bottom: 0.5em; height: 0; }
a[href] { color: #0645ad; text-decoration: underline; }
a[href]:active { background-color: #b4d2f0; }
img { display: inline-block; }
ul, ol, menu, dir { display: block; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dl, dt, dd { display: block; }
dd { margin-left: 40px; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, button, select, textarea { display: inline-block; font-size: 14px; color: #000000;
  border: 1px solid #a0a0a0; padding: 4px 6px; background-color: #ffffff; line-height: 1.3;
  white-space: nowrap; vertical-align: middle; }
input { width: 160px; overflow: hidden; }
input[type="hidden"] { display: none; }
input[type="submit"], input[type="button"], input[type="reset"], button { width: auto;
  background-color: #e8e8e8; border-radius: 4px; padding: 4px 12px; text-align: center; }
input:focus, textarea:focus { border-color: #3b82d6; }
input:active, button:active { background-color: #c8c8c8; }
textarea { width: 200px; height: 60px; white-space: pre-wrap; }
)CSS";
}

}  // namespace WebDefaultStyle
