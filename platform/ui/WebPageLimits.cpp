/*
 * Rewrites a page's HTML and CSS as text, leaving out what goes over the limits in Bounds.
 * filterHTML copies the markup tag by tag with running counts of nesting, tables, cells and
 * elements, and notes where the text of each kept style element lands in the output. The page's
 * depth is known only after that pass, so the noted sheets go through filterCSS last and are
 * weighed against it. There SheetFilter walks the rules, recursing into @media and @supports, and
 * keeps or drops a selector by an estimate of its matching cost.
 */
#include "ui/WebPageLimits.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace WebPageLimits {
namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that are not counted as a level.
bool isFlat(std::string_view name) {
  return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                        "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "option", "html", "head", "body"});
}

bool isRawText(std::string_view name) { return isOneOf(name, {"script", "style", "textarea", "title"}); }

// The markup inside a table that only means something inside one.
bool isTablePart(std::string_view name) {
  return isOneOf(name, {"tr", "td", "th", "tbody", "thead", "tfoot", "caption", "col", "colgroup"});
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The end of a tag starting at `at` ('<'): the index after its '>' (quotes
// respected), or the text's end.
std::size_t tagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// The attributes of a tag (from just after its name) as ranges of the tag.
std::vector<std::pair<std::size_t, std::size_t>> attributeRanges(std::string_view tag, std::size_t from) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t i = from;
  while (i < tag.size()) {
    while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/')) ++i;
    if (i >= tag.size() || tag[i] == '>') break;
    // Taking the first character unseen makes each round move on, even at a stray '=' or quote,
    // which then starts a name.
    const std::size_t start = i++;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>' && tag[i] != '=') ++i;
    std::size_t j = i;
    while (j < tag.size() && isSpace(tag[j])) ++j;
    // Spaces around '=' belong to the attribute: `a = "x y" b` gives the two ranges `a = "x y"`
    // and `b`. Without an '=' they stay outside, since i is still at the name's end.
    if (j < tag.size() && tag[j] == '=') {
      ++j;
      while (j < tag.size() && isSpace(tag[j])) ++j;
      if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
        const std::size_t close = tag.find(tag[j], j + 1);
        j = close == std::string_view::npos ? tag.size() : close + 1;
      } else {
        while (j < tag.size() && !isSpace(tag[j]) && tag[j] != '>') ++j;
      }
      i = j;
    }
    ranges.emplace_back(start, i);
  }
  return ranges;
}

// ---- Style sheets ----

// The index after a comment or string starting at `i`, or `i` when none does.
std::size_t skipCommentOrString(std::string_view css, std::size_t i) {
  if (css.compare(i, 2, "/*") == 0) {
    const std::size_t close = css.find("*/", i + 2);
    return close == std::string_view::npos ? css.size() : close + 2;
  }
  if (css[i] == '"' || css[i] == '\'') {
    std::size_t j = i + 1;
    while (j < css.size() && css[j] != css[i]) j += css[j] == '\\' ? 2 : 1;
    // An escape takes two characters, so a backslash at the very end carries j past the text; the
    // clamp keeps the result a usable index.
    return std::min(css.size(), j + 1);
  }
  return i;
}

// The first of `stops` at the outer level of brackets from `i`, or npos.
std::size_t findOuter(std::string_view css, std::size_t i, std::string_view stops) {
  int brackets = 0;
  while (i < css.size()) {
    if (const std::size_t skipped = skipCommentOrString(css, i); skipped != i) {
      i = skipped;
      continue;
    }
    const char c = css[i];
    // With "," as the stop, `:not(a, b), c` gives the second comma, as the first stands at bracket
    // count 1.
    if (brackets == 0 && stops.find(c) != std::string_view::npos) return i;
    if (c == '(' || c == '[') ++brackets;
    if ((c == ')' || c == ']') && brackets > 0) --brackets;
    ++i;
  }
  return std::string_view::npos;
}

// The index after the '}' closing the block opened at `open`.
std::size_t blockEnd(std::string_view css, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < css.size();) {
    if (const std::size_t skipped = skipCommentOrString(css, i); skipped != i) {
      i = skipped;
      continue;
    }
    if (css[i] == '{') ++depth;
    if (css[i] == '}' && --depth == 0) return i + 1;
    ++i;
  }
  return css.size();
}

// The number of ways to pick k out of n, in floating point so that large counts cannot wrap around
// as integers would: choose(100, 2) is 100 / 1 * 99 / 2 = 4950. With fewer than k to pick from it
// is 0.
double choose(double n, std::size_t k) {
  if (k == 0) return 1;
  if (n < double(k)) return 0;
  double out = 1;
  for (std::size_t i = 0; i < k; ++i) out = out * (n - double(i)) / double(i + 1);
  return out;
}

class SheetFilter {
 public:
  SheetFilter(std::size_t depth, const Bounds& bounds) : depth_(depth), bounds_(bounds) {}

  // Copies the rules from `i` to the end of the enclosing block (its '}' is
  // left to the caller).
  std::size_t rules(std::string_view css, std::size_t i, std::string& out) {
    while (i < css.size()) {
      // Whichever comes first tells what the text from i is: a '{' opens a block, a ';' ends a
      // statement such as @import, a '}' closes the enclosing block.
      const std::size_t stop = findOuter(css, i, "{;}");
      if (stop == std::string_view::npos) {
        out.append(css.substr(i));
        return css.size();
      }
      if (css[stop] != '{') {
        out.append(css.substr(i, stop + 1 - i - (css[stop] == '}' ? 1 : 0)));
        if (css[stop] == '}') return stop;
        i = stop + 1;
        continue;
      }
      const std::string_view prelude = css.substr(i, stop - i);
      const std::size_t start = prelude.find_first_not_of(" \t\r\n\f");
      if (start != std::string_view::npos && prelude[start] == '@') {
        const std::string_view at = prelude.substr(start);
        if (at.compare(0, 6, "@media") == 0 || at.compare(0, 9, "@supports") == 0) {
          out.append(prelude).push_back('{');
          i = rules(css, stop + 1, out);
          // The inner call stops at the closing '}' or at the sheet's end; only in the first case
          // is there a brace to write and step over.
          if (i < css.size()) out.push_back('}'), ++i;
        } else {
          const std::size_t end = blockEnd(css, stop);
          out.append(css.substr(i, end - i));
          i = end;
        }
        continue;
      }
      const std::size_t end = blockEnd(css, stop);
      // Only the list before the '{' is rewritten, the declarations go over unchanged. At depth
      // 100 with the default bounds `a b c d, p {...}` keeps just `p` and its block.
      const std::string kept = selectors(prelude);
      if (!kept.empty()) out.append(kept).append(css.substr(stop, end - stop));
      i = end;
    }
    return i;
  }

  std::size_t dropped = 0;

 private:
  std::string selectors(std::string_view list) {
    std::string kept;
    std::size_t i = 0;
    while (i <= list.size()) {
      std::size_t comma = findOuter(list, i, ",");
      if (comma == std::string_view::npos) comma = list.size();
      const std::string_view one = list.substr(i, comma - i);
      if (affordable(one)) {
        if (!kept.empty()) kept.push_back(',');
        kept.append(one);
      } else {
        ++dropped;
      }
      i = comma + 1;
    }
    return kept;
  }

  // Counts the selector's compound parts and the combinators that search
  // (descendant: every ancestor; general sibling: every earlier sibling) and
  // weighs the matches the engine may try for one element.
  bool affordable(std::string_view selector) const {
    std::size_t parts = 0, ancestors = 0, siblings = 0;
    std::size_t i = 0;
    auto skipSpaces = [&] {
      while (i < selector.size() && isSpace(selector[i])) ++i;
    };
    skipSpaces();
    while (i < selector.size()) {
      ++parts;
      const std::size_t end = findOuter(selector, i, " \t\r\n\f>+~");
      i = end == std::string_view::npos ? selector.size() : end;
      // Spaces may also stand around a '>' or end the selector, so they count as a descendant step
      // only when another part follows directly: `a > b ` has none.
      skipSpaces();
      if (i >= selector.size()) break;
      const char c = selector[i];
      if (c == '>' || c == '+' || c == '~') {
        siblings += c == '~';
        ++i;
        skipSpaces();
      } else {
        ++ancestors;
      }
    }
    if (parts > bounds_.maxSelectorParts) return false;
    // A search for k ancestors may try each choice of k levels out of the depth. At depth 100 and
    // the default limit of 5000, `ul li a` has two descendant steps and weighs choose(100, 2) =
    // 4950, so it stays; a third step makes it 161700 and it is dropped.
    const double work = choose(double(depth_), ancestors) * choose(double(bounds_.maxElements), siblings);
    return work <= bounds_.maxSelectorWork;
  }

  std::size_t depth_;
  const Bounds& bounds_;
};

}  // namespace

// rules() returns early at a '}' that no block opened; the loop copies it and goes on, so what
// follows is filtered too. `dropped` is added to, not set, which lets filterHTML sum over its
// sheets.
std::string filterCSS(std::string_view css, std::size_t depth, const Bounds& bounds, std::size_t* dropped) {
  SheetFilter filter(depth, bounds);
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    i = filter.rules(css, i, out);
    if (i < css.size()) out.push_back(css[i++]);  // a stray '}'
  }
  if (dropped) *dropped += filter.dropped;
  return out;
}

FilteredHTML filterHTML(std::string_view html, const Bounds& bounds) {
  FilteredHTML result;
  std::string& out = result.html;
  out.reserve(html.size());
  std::vector<std::pair<std::size_t, std::size_t>> sheets;  // style elements' text in `out`
  // Nesting is a count, not a stack of names: a counted end tag lowers it whatever it closes. The
  // tests against 0 before lowering keep surplus end tags from wrapping these unsigned counts.
  std::size_t depth = 0, deepest = 0;
  std::size_t tables = 0, deepestTable = 0;
  std::size_t cells = 0;
  bool past = false;  // the element limit
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      if (!past) out.append(html.substr(i));
      break;
    }
    if (!past) out.append(html.substr(i, lt - i));
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", lt + 4);
      const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
      if (!past) out.append(html.substr(lt, end - lt));
      i = end;
      continue;
    }
    const bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
    std::size_t nameStart = lt + (closing ? 2 : 1);
    std::size_t nameEnd = nameStart;
    while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-'))
      ++nameEnd;
    // A doctype goes this way too: its '<' is copied here and the rest follows as text in the next
    // round.
    if (nameEnd == nameStart || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
      if (!past) out.push_back('<');  // not a tag: text
      i = lt + 1;
      continue;
    }
    std::string name(html.substr(nameStart, nameEnd - nameStart));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t end = tagEnd(html, lt);
    const std::string_view tag = html.substr(lt, end - lt);
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    i = end;

    // The limit trips at the first start tag past the allowed number, so end tags before that one
    // still go out. From then on tags and text alike are left out.
    if (!past && !closing && result.elements >= bounds.maxElements) past = true;
    bool keep = !past;
    if (keep && name == "table") {
      // A start tag is counted before the check and an end tag after it, so both ends of a table
      // see the same number: with a limit of 4, the fifth nested table and its end tag both
      // compare 5 and are dropped. The nesting count below keeps the same order.
      if (!closing) ++tables;
      keep = tables <= bounds.maxTableNesting;
      if (closing && tables > 0) --tables;
    } else if (keep && isTablePart(name)) {
      keep = tables <= bounds.maxTableNesting;
      if (name == "td" || name == "th" || name == "tr") {
        // Rows are not counted but are held to the cell limit. The count never falls, so once it
        // is passed, row and cell tags are dropped for the rest of the page, in later tables as
        // well.
        if (!closing && name != "tr") ++cells;
        keep = keep && cells <= bounds.maxTableCells;
      }
    }
    if (keep && !isFlat(name) && !(selfClosing && !closing)) {
      if (closing) {
        keep = depth <= bounds.maxNesting;
        if (depth > 0) --depth;
      } else {
        ++depth;
        keep = depth <= bounds.maxNesting;
      }
    }
    if (keep && !closing) {
      ++result.elements;
      deepest = std::max(deepest, depth);
      if (name == "table") deepestTable = std::max(deepestTable, tables);
      const auto attributes = attributeRanges(tag, nameEnd - lt);
      if (attributes.size() > bounds.maxAttributes) {
        result.droppedAttributes += attributes.size() - bounds.maxAttributes;
        out.append(tag.substr(0, nameEnd - lt));
        for (std::size_t a = 0; a < bounds.maxAttributes; ++a) {
          out.push_back(' ');
          out.append(tag.substr(attributes[a].first, attributes[a].second - attributes[a].first));
        }
        out.append(selfClosing ? "/>" : ">");
      } else {
        out.append(tag);
      }
    } else if (keep) {
      out.append(tag);
    } else {
      ++result.droppedTags;
    }
    // Done for dropped elements too: i has to pass the content before tags are looked for again,
    // or a script's `a<b` would open an element. The end tag is left for the next round, which
    // counts it.
    if (!closing && isRawText(name)) {
      // The element's text runs to its end tag, markup or not.
      const std::size_t close = findNoCase(html, "</" + name, i);
      const std::size_t stop = close == std::string_view::npos ? html.size() : close;
      // The start tag is already in `out` and the text is not yet, so out.size() is where the
      // sheet will begin.
      if (keep && name == "style") sheets.emplace_back(out.size(), stop - i);
      if (keep || (!past && (name == "textarea" || name == "title"))) out.append(html.substr(i, stop - i));
      i = stop;
    }
  }
  // Tables add their implied body, row and cell levels; html and body two more.
  result.depth = deepest + 3 * deepestTable + 2;
  // The noted positions refer to `out`, so the result is built in a second string; changing a
  // sheet's length in place would shift the positions after it.
  if (!sheets.empty()) {
    std::string rewritten;
    rewritten.reserve(out.size());
    std::size_t from = 0;
    for (const auto& [at, length] : sheets) {
      rewritten.append(out, from, at - from);
      rewritten += filterCSS(std::string_view(out).substr(at, length), result.depth, bounds, &result.droppedSelectors);
      from = at + length;
    }
    rewritten.append(out, from, std::string::npos);
    out = std::move(rewritten);
  }
  return result;
}

}  // namespace WebPageLimits
