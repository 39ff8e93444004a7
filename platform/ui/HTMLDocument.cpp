/*
 * Provides two independent text helpers for pages. Entity decoding scans once from left to right
 * and replaces each reference it recognises, copying everything else. URL resolution splits the
 * reference and the base into parts, chooses each part from one or the other, cleans the path of
 * dot segments and joins the parts again.
 */
#include "ui/HTMLDocument.h"

#include "foundation/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>

namespace {

// Character references to NUL or outside Unicode read as U+FFFD, as browsers do.
void appendUTF8(std::string& out, std::uint32_t cp) {
  TextEncoding::appendUtf8(out, cp == 0 || cp > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
}

// The named references pages of this kind use; the rest stay as written.
const std::map<std::string, std::uint32_t, std::less<>>& namedEntities() {
  // The transparent comparator lets a string_view be looked up without building a string. Names
  // match by exact case.
  static const std::map<std::string, std::uint32_t, std::less<>> table = {
      {"amp", '&'},       {"lt", '<'},         {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
      {"nbsp", 0xA0},     {"copy", 0xA9},      {"reg", 0xAE},      {"trade", 0x2122},  {"hellip", 0x2026},
      {"mdash", 0x2014},  {"ndash", 0x2013},   {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
      {"rdquo", 0x201D},  {"middot", 0xB7},    {"times", 0xD7},    {"divide", 0xF7},   {"yen", 0xA5},
      {"euro", 0x20AC},   {"pound", 0xA3},     {"cent", 0xA2},     {"sect", 0xA7},     {"deg", 0xB0},
      {"plusmn", 0xB1},   {"laquo", 0xAB},     {"raquo", 0xBB},    {"bull", 0x2022},   {"ensp", 0x2002},
      {"emsp", 0x2003},   {"thinsp", 0x2009},  {"zwnj", 0x200C},   {"zwj", 0x200D},    {"iexcl", 0xA1},
      {"iquest", 0xBF},   {"para", 0xB6},      {"larr", 0x2190},   {"rarr", 0x2192},   {"uarr", 0x2191},
      {"darr", 0x2193},
  };
  return table;
}

// Decodes one reference starting at text[at] == '&'; answers the length
// consumed, 0 when it is no reference.
std::size_t decodeOne(std::string_view text, std::size_t at, std::string& out) {
  const std::size_t semicolon = text.find(';', at + 1);
  // A semicolon more than 32 characters away is taken as ordinary punctuation and not as the end
  // of this reference.
  if (semicolon == std::string_view::npos || semicolon - at > 32) return 0;
  const std::string_view body = text.substr(at + 1, semicolon - at - 1);
  if (body.empty()) return 0;
  if (body[0] == '#') {
    // For the body "#x4E2D" the digits are "4E2D", which add up to 20013. A bare "#" or "#x" has
    // no digits and is rejected below.
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : digits) {
      const int digit = std::isdigit(static_cast<unsigned char>(c))          ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                               : -1;
      if (digit < 0) return 0;
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
      // Clamping on each digit keeps the next multiplication small however long the number is, and
      // appendUTF8 turns the clamped value into U+FFFD.
      if (value > 0x10FFFF) value = 0x110000;  // stays out of range without overflowing
    }
    appendUTF8(out, static_cast<std::uint32_t>(value));
    return semicolon - at + 1;
  }
  const auto& table = namedEntities();
  const auto it = table.find(body);
  // Nothing has been written to out on any path that answers 0, so the caller can copy the
  // ampersand itself.
  if (it == table.end()) return 0;
  appendUTF8(out, it->second);
  return semicolon - at + 1;
}

}  // namespace

std::string HTMLDocument::decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and stops there. When
      // nothing was consumed, the ampersand is copied as plain text.
      if (const std::size_t used = decodeOne(text, i, out)) {
        i += used;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

namespace {

// The optionals tell an absent part from an empty one: "a?" has an empty query, "a" has none. The
// path always exists and may be empty.
struct URLParts {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

URLParts splitURL(const std::string& url) {
  URLParts parts;
  std::size_t i = 0;
  const std::size_t colon = url.find(':');
  const std::size_t firstStop = url.find_first_of("/?#");
  // A colon ends a scheme only when it comes before any slash, question mark or hash, so "a/b:c"
  // is all path.
  if (colon != std::string::npos && colon > 0 && (firstStop == std::string::npos || colon < firstStop) &&
      std::isalpha(static_cast<unsigned char>(url[0]))) {
    const std::string scheme = url.substr(0, colon);
    if (std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        })) {
      parts.scheme = scheme;
      i = colon + 1;
    }
  }
  if (url.compare(i, 2, "//") == 0) {
    const std::size_t end = url.find_first_of("/?#", i + 2);
    parts.authority = url.substr(i + 2, (end == std::string::npos ? url.size() : end) - i - 2);
    i = end == std::string::npos ? url.size() : end;
  }
  // Stops at whichever of the two marks comes first, so a question mark after the hash stays in
  // the fragment.
  const std::size_t pathEnd = url.find_first_of("?#", i);
  parts.path = url.substr(i, (pathEnd == std::string::npos ? url.size() : pathEnd) - i);
  i = pathEnd == std::string::npos ? url.size() : pathEnd;
  if (i < url.size() && url[i] == '?') {
    const std::size_t hash = url.find('#', i);
    parts.query = url.substr(i + 1, (hash == std::string::npos ? url.size() : hash) - i - 1);
    i = hash == std::string::npos ? url.size() : hash;
  }
  if (i < url.size() && url[i] == '#') parts.fragment = url.substr(i + 1);
  return parts;
}

// Walks the path segment by segment, using out as a stack: ".." drops the last kept segment and
// does nothing when the stack is empty. "/a/b/../c" keeps a, adds and drops b, then adds c, giving
// "/a/c".
std::string removeDotSegments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  bool trailingSlash = false;
  while (i <= path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::string segment = path.substr(i, (slash == std::string::npos ? path.size() : slash) - i);
    const bool last = slash == std::string::npos;
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
      // A path ending in a dot segment names a directory, so it must end in a slash: "/a/b/.."
      // gives "/a/". A later ordinary segment clears the flag.
      trailingSlash = true;
    } else if (segment == ".") {
      trailingSlash = true;
    } else if (!(segment.empty() && i == 0 && absolute)) {
      // Only the empty segment before a leading slash is skipped, since the result already starts
      // with that slash. Other empty ones are kept, so "/a/" keeps its final slash.
      out.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    i = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k > 0) result += "/";
    result += out[k];
  }
  if (trailingSlash && (result.empty() || result.back() != '/')) result += "/";
  return result;
}

// Replaces everything after the base path's last slash: "/a/b" with "c" gives "/a/c". An authority
// with no path needs the slash added, or the path would run into the host.
std::string merge(const URLParts& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  const std::size_t slash = base.path.rfind('/');
  return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

}  // namespace

std::string HTMLDocument::resolveURL(const std::string& base, const std::string& reference) {
  const URLParts r = splitURL(reference);
  if (r.scheme) return reference;
  const URLParts b = splitURL(base);
  URLParts t;
  t.scheme = b.scheme;
  if (r.authority) {
    t.authority = r.authority;
    t.path = removeDotSegments(r.path);
    t.query = r.query;
  } else {
    t.authority = b.authority;
    // With no path of its own, the reference stays on the base's page and keeps its query unless
    // it brings one: "#x" against "/p?q" gives "/p?q#x".
    if (r.path.empty()) {
      t.path = b.path;
      t.query = r.query ? r.query : b.query;
    } else {
      t.path = removeDotSegments(r.path[0] == '/' ? r.path : merge(b, r.path));
      // Once the reference has a path, the base's query no longer applies, even if the reference
      // has none.
      t.query = r.query;
    }
  }
  // The base's fragment is never carried over.
  t.fragment = r.fragment;
  std::string out;
  if (t.scheme) out += *t.scheme + ":";
  if (t.authority) out += "//" + *t.authority;
  out += t.path;
  // Tests presence, not length, so an empty query keeps its question mark.
  if (t.query) out += "?" + *t.query;
  if (t.fragment) out += "#" + *t.fragment;
  return out;
}
