/*
 * Limits how deeply elements nest by leaving out the tags of those beyond maxDepth, while their
 * text and children stay. A single forward scan copies text and comments and counts levels from
 * start and end tags alone; it builds no tree and does not match end tag names to start tags.
 */
#include "ui/HTMLNestingLimit.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace HTMLNestingLimit {
namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that are not counted as a level.
bool isFlat(std::string_view name) {
  // Void elements have no end tag, and for the others listed HTML lets the end tag be omitted.
  // Counting them would raise the depth with nothing sure to lower it again.
  return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                        "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "option", "html", "head", "body"});
}

bool isRawText(std::string_view name) { return isOneOf(name, {"script", "style", "textarea", "title"}); }

// Only the text is lowercased, so needle must already be lower case.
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
    // Inside quotes only the same quote character matters, so a '>' in an attribute value does not
    // end the tag.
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

}  // namespace

std::string apply(std::string_view html, std::size_t maxDepth) {
  std::string out;
  out.reserve(html.size());
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(html.substr(i));
      break;
    }
    out.append(html.substr(i, lt - i));
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", lt + 4);
      const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
      out.append(html.substr(lt, end - lt));
      i = end;
      continue;
    }
    const bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
    std::size_t nameStart = lt + (closing ? 2 : 1);
    std::size_t nameEnd = nameStart;
    while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-'))
      ++nameEnd;
    // A name must start with a letter, so the sign in "a < b" is copied as text and scanning
    // resumes right after it.
    if (nameEnd == nameStart || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
      out.push_back('<');  // not a tag: text
      i = lt + 1;
      continue;
    }
    std::string name(html.substr(nameStart, nameEnd - nameStart));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t end = tagEnd(html, lt);
    const std::string_view tag = html.substr(lt, end - lt);
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    i = end;
    if (isFlat(name) || (selfClosing && !closing)) {
      out.append(tag);
    } else if (closing) {
      // The end tag is tested before the depth drops and the start tag after it rises, so both see
      // the same level. With maxDepth 1, an i inside a b loses both its tags at depth 2, while the
      // b keeps both at depth 1.
      if (depth <= maxDepth) out.append(tag);
      // The depth is unsigned, so a stray end tag at 0 must not lower it.
      if (depth > 0) --depth;
    } else {
      ++depth;
      if (depth <= maxDepth) out.append(tag);
    }
    // Script or style text may contain '<', which would otherwise be counted as tags. The scan
    // stops at the end tag itself, so the next round handles it and lowers the depth.
    if (!closing && isRawText(name)) {
      // The element's text runs to its end tag, markup or not.
      const std::size_t close = findNoCase(html, "</" + name, i);
      const std::size_t stop = close == std::string_view::npos ? html.size() : close;
      out.append(html.substr(i, stop - i));
      i = stop;
    }
  }
  return out;
}

}  // namespace HTMLNestingLimit
