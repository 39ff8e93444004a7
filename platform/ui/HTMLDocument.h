#pragma once
// What the web view shows of a page, without a layout engine: the title
// (from the title element), the readable text (tags dropped, scripts and
// styles skipped, whitespace collapsed, a line break at block elements) and
// the links (href and their text). Entities are decoded in all three.
//
// The reader is forgiving: unclosed tags, stray "<" and unknown entities
// never fail; whatever cannot be read as markup is kept as text.

#include <string>
#include <string_view>
#include <vector>

struct HTMLLink {
  std::string href;  // as written in the page (entities decoded)
  std::string text;
};

struct HTMLDocument {
  std::string title;
  std::string text;
  std::vector<HTMLLink> links;

  static HTMLDocument parse(std::string_view html);

  // Replaces named ("&amp;", "&nbsp;"...) and numeric ("&#20013;", "&#x4E2D;")
  // character references by UTF-8. Unknown names and references without the
  // closing ";" stay as written; code points that are no characters (0,
  // surrogates, beyond U+10FFFF) become U+FFFD.
  static std::string decodeEntities(std::string_view text);

  // Resolves a reference (absolute, scheme-relative, absolute-path, relative,
  // query-only or fragment-only) against an absolute base URL, with dot
  // segments removed. An absolute reference comes back as it stands.
  static std::string resolveURL(const std::string& base, const std::string& reference);
};
