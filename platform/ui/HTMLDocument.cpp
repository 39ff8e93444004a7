#include "ui/HTMLDocument.h"

#include "foundation/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

// Character references to NUL or outside Unicode read as U+FFFD, as browsers do.
void appendUTF8(std::string& out, std::uint32_t cp) {
  TextEncoding::appendUtf8(out, cp == 0 || cp > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
}

// The named references pages of this kind use; the rest stay as written.
const std::map<std::string, std::uint32_t, std::less<>>& namedEntities() {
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
  if (semicolon == std::string_view::npos || semicolon - at > 32) return 0;
  const std::string_view body = text.substr(at + 1, semicolon - at - 1);
  if (body.empty()) return 0;
  if (body[0] == '#') {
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
      if (value > 0x10FFFF) value = 0x110000;  // stays out of range without overflowing
    }
    appendUTF8(out, static_cast<std::uint32_t>(value));
    return semicolon - at + 1;
  }
  const auto& table = namedEntities();
  const auto it = table.find(body);
  if (it == table.end()) return 0;
  appendUTF8(out, it->second);
  return semicolon - at + 1;
}

bool isBlockElement(const std::string& name) {
  static const char* const blocks[] = {"p",  "div", "br", "li",  "ul",  "ol",      "tr",      "table",  "h1",
                                       "h2", "h3",  "h4", "h5",  "h6",  "section", "article", "header", "footer",
                                       "hr", "pre", "dl", "dt",  "dd",  "blockquote", "form", "nav",    "body"};
  return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return name == b; });
}

// Collapses runs of whitespace to one space, keeps the line breaks the
// block elements asked for (at most one blank line), trims every line.
class TextCollector {
 public:
  void addText(std::string_view raw) {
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
  void addDecoded(const std::string& text) { addText(text); }
  void breakLine() {
    pendingSpace_ = false;
    if (!line_.empty()) {
      if (!out_.empty()) out_.push_back('\n');
      out_ += line_;
      line_.clear();
    }
  }
  std::string finish() {
    breakLine();
    return out_;
  }

 private:
  std::string out_;
  std::string line_;
  bool pendingSpace_ = false;
};

std::string collapseWhitespace(const std::string& text) {
  TextCollector collector;
  collector.addText(text);
  return collector.finish();
}

struct Tag {
  std::string name;  // lower case, without "/"
  bool closing = false;
  std::string href;  // for <a>
  bool hasHref = false;
  std::size_t end = 0;  // index after ">"
};

// Reads the tag at text[at] == '<'; nullopt when it is no tag.
std::optional<Tag> readTag(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  Tag tag;
  if (i < text.size() && text[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == ':')) ++i;
  if (i == nameStart || !std::isalpha(static_cast<unsigned char>(text[nameStart]))) return std::nullopt;
  tag.name = lower(text.substr(nameStart, i - nameStart));
  // Attributes: name, optional "=" and a quoted or bare value.
  while (i < text.size() && text[i] != '>') {
    if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t attrStart = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '=' && text[i] != '>' &&
           text[i] != '/') {
      ++i;
    }
    const std::string attr = lower(text.substr(attrStart, i - attrStart));
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string value;
    bool hasValue = false;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      hasValue = true;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        const std::size_t close = text.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        value = std::string(text.substr(i, close - i));
        i = close + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>') ++i;
        value = std::string(text.substr(valueStart, i - valueStart));
      }
    }
    if (attr == "href" && hasValue && !tag.hasHref) {
      tag.href = HTMLDocument::decodeEntities(value);
      tag.hasHref = true;
    }
    if (i == attrStart) ++i;  // never stall on an odd character
  }
  if (i >= text.size()) return std::nullopt;
  tag.end = i + 1;
  return tag;
}

// Index of the "</name" that closes a raw-text element, or npos.
std::size_t findClosing(std::string_view text, std::size_t from, std::string_view name) {
  for (std::size_t i = text.find('<', from); i != std::string_view::npos; i = text.find('<', i + 1)) {
    if (i + 1 < text.size() && text[i + 1] == '/' && startsWithNoCase(text, i + 2, name)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string HTMLDocument::decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (const std::size_t used = decodeOne(text, i, out)) {
        i += used;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

HTMLDocument HTMLDocument::parse(std::string_view html) {
  HTMLDocument doc;
  TextCollector body;
  std::optional<HTMLLink> openLink;
  std::size_t i = 0;
  auto addText = [&](std::string_view raw) {
    const std::string decoded = decodeEntities(raw);
    body.addDecoded(decoded);
    if (openLink) openLink->text += decoded;
  };
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      addText(html.substr(i));
      break;
    }
    addText(html.substr(i, lt - i));
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", lt + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    if (lt + 1 < html.size() && (html[lt + 1] == '!' || html[lt + 1] == '?')) {
      const std::size_t close = html.find('>', lt);
      i = close == std::string_view::npos ? html.size() : close + 1;
      continue;
    }
    const auto tag = readTag(html, lt);
    if (!tag) {
      addText(html.substr(lt, 1));
      i = lt + 1;
      continue;
    }
    i = tag->end;
    const std::string& name = tag->name;
    if (!tag->closing && (name == "script" || name == "style" || name == "title" || name == "textarea")) {
      const std::size_t close = findClosing(html, i, name);
      const std::string_view inner = html.substr(i, close == std::string_view::npos ? html.size() - i : close - i);
      if (name == "title" && doc.title.empty()) {
        doc.title = collapseWhitespace(decodeEntities(inner));
      } else if (name == "textarea") {
        addText(inner);
      }
      if (close == std::string_view::npos) break;
      const std::size_t closeEnd = html.find('>', close);
      i = closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
      continue;
    }
    if (name == "a") {
      if (openLink) {
        openLink->text = collapseWhitespace(openLink->text);
        doc.links.push_back(std::move(*openLink));
        openLink.reset();
      }
      if (!tag->closing && tag->hasHref) openLink = HTMLLink{tag->href, ""};
      continue;
    }
    if (isBlockElement(name)) body.breakLine();
  }
  if (openLink) {
    openLink->text = collapseWhitespace(openLink->text);
    doc.links.push_back(std::move(*openLink));
  }
  doc.text = body.finish();
  return doc;
}

namespace {

struct URLParts {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

URLParts splitURL(const std::string& url) {
  URLParts parts;
  std::size_t i = 0;
  const std::size_t colon = url.find(':');
  const std::size_t firstStop = url.find_first_of("/?#");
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
      trailingSlash = true;
    } else if (segment == ".") {
      trailingSlash = true;
    } else if (!(segment.empty() && i == 0 && absolute)) {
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
    if (r.path.empty()) {
      t.path = b.path;
      t.query = r.query ? r.query : b.query;
    } else {
      t.path = removeDotSegments(r.path[0] == '/' ? r.path : merge(b, r.path));
      t.query = r.query;
    }
  }
  t.fragment = r.fragment;
  std::string out;
  if (t.scheme) out += *t.scheme + ":";
  if (t.authority) out += "//" + *t.authority;
  out += t.path;
  if (t.query) out += "?" + *t.query;
  if (t.fragment) out += "#" + *t.fragment;
  return out;
}
