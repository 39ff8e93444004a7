#pragma once
// What other code reads of a page without drawing it: the title, the
// readable text (a line per block, whitespace collapsed) and the links
// (href as written, and their text), filled by the web view from the laid-out
// page; and the two text helpers pages need: character references and
// URL resolution.

#include <string>
#include <string_view>
#include <vector>

struct HTMLLink {
  std::string href;  // as written in the page (references decoded)
  std::string text;
};

struct HTMLDocument {
  std::string title;
  std::string text;
  std::vector<HTMLLink> links;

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
