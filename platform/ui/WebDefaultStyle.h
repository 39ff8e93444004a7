#pragma once
// The style every page starts from before its own sheets: the usual
// presentation of HTML elements (blocks, headings, lists, tables, links,
// form controls), written for the web view.

namespace WebDefaultStyle {
// CSS text, valid for the life of the program.
const char* css();
}  // namespace WebDefaultStyle
