#pragma once
// Bounds what a page may cost the layout engine before it sees the page.
// litehtml's parsing, styling and layout recurse per level and retry work
// per level (tables and shrink-to-fit boxes lay their content out more than
// once, descendant selectors search every ancestor again for each part), so
// a few hundred hostile bytes could otherwise hold a thread for minutes.
//
// The HTML is filtered as text:
// - start tags nested deeper than `maxNesting` levels are dropped with their
//   end tags (their text stays); elements that never nest in practice (void
//   elements, and p, li, td... whose start closes the previous one) are not
//   counted;
// - tables nested deeper than `maxTableNesting` lose their table markup (the
//   cells' text stays, in the enclosing cell);
// - a tag keeps its first `maxAttributes` attributes;
// - after `maxTableCells` cells the further row and cell markup is dropped;
// - after `maxElements` start tags the rest of the page is left out (the
//   page shows what it has: a page of that many elements is long already);
// - style elements' sheets are filtered as below.
// Text inside script, style, textarea and title, comments and quoted
// attribute values are copied as they are.
//
// Style sheets are filtered as text: a selector whose ancestor searches
// could cost more than `maxSelectorWork` matches per element at the page's
// depth, or with more than `maxSelectorParts` compound parts, is dropped
// (a rule left with none is dropped whole).

#include <cstddef>
#include <string>
#include <string_view>

namespace WebPageLimits {

struct Bounds {
  std::size_t maxNesting = 256;
  std::size_t maxTableNesting = 4;
  std::size_t maxAttributes = 64;
  std::size_t maxTableCells = 5000;
  std::size_t maxElements = 10000;
  std::size_t maxSelectorParts = 8;
  double maxSelectorWork = 5000;
};

struct FilteredHTML {
  std::string html;
  // How deep the kept elements may nest in the document tree (an upper
  // estimate: implied rows and bodies of tables included).
  std::size_t depth = 0;
  std::size_t elements = 0;
  std::size_t droppedTags = 0;
  std::size_t droppedAttributes = 0;
  std::size_t droppedSelectors = 0;
};

FilteredHTML filterHTML(std::string_view html, const Bounds& bounds = {});

// A sheet for a page whose elements nest at most `depth` deep; `dropped`
// (when given) counts the selectors left out.
std::string filterCSS(std::string_view css, std::size_t depth, const Bounds& bounds = {},
                      std::size_t* dropped = nullptr);

}  // namespace WebPageLimits
