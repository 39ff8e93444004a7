/*
 * Checks and splits URL text into stored components, and converts between raw and percent-escaped
 * text. Parsing validates the whole text first, then cuts pieces off a shrinking view, so the
 * order of the cuts decides which delimiter wins. Components stay escaped as written. The path and
 * query helpers split first and unescape afterwards, so an escaped delimiter is never taken for a
 * real one.
 */
#include "NSURL.h"

#include <cctype>
#include <cstring>

namespace {
bool isUnsafe(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

// Gives -1 for a character that is no hex digit; callers test for a negative result before using
// the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSchemeText(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::optional<NSURL> NSURL::URLWithString(const std::string& text) {
  if (text.empty()) return std::nullopt;
  bool seenHash = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (isUnsafe(c)) return std::nullopt;
    // Both digits must lie inside the text, so "%4" at the end is refused just like "%zz".
    if (c == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
      return std::nullopt;
    }
    if (c == '#') {
      if (seenHash) return std::nullopt;
      seenHash = true;
    }
  }

  NSURL url;
  url.text_ = text;
  std::string_view rest = text;

  if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    const auto firstDelimiter = rest.find_first_of("/?#");
    // A colon after the first delimiter belongs to a later part, as in "/a:b". Without a
    // delimiter, npos is the largest value and the comparison still holds. Text that is no scheme
    // stays in place and ends up in the path.
    if (colon < firstDelimiter && isSchemeText(rest.substr(0, colon))) {
      url.scheme_ = lower(std::string(rest.substr(0, colon)));
      rest.remove_prefix(colon + 1);
    }
  }

  // The fragment goes before the query because it may itself hold a "?": "a#b?c" has the fragment
  // "b?c" and no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = rest.substr(hash + 1);
    url.hasFragment_ = true;
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    url.query_ = rest.substr(question + 1);
    url.hasQuery_ = true;
    rest = rest.substr(0, question);
  }

  // The query is already gone here, so "//host?x=1" yields the host "host" even without a slash.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

    // The last "@" ends the user info and the first colon inside it ends the user: "a:b:c@host"
    // gives user "a" and password "b:c".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userInfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      const auto colon = userInfo.find(':');
      url.user_ = userInfo.substr(0, colon);
      if (colon != std::string_view::npos) url.password_ = userInfo.substr(colon + 1);
    }
    std::string_view portText;
    // The brackets stay in the host, and the colons between them are not mistaken for the start of
    // a port.
    if (!authority.empty() && authority[0] == '[') {  // IPv6 literal
      const auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      url.host_ = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        portText = after.substr(1);
      }
    } else {
      const auto colon = authority.rfind(':');
      url.host_ = authority.substr(0, colon);
      if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
      if (url.host_.find_first_of("[]") != std::string::npos) return std::nullopt;
    }
    // A bare trailing colon, as in "host:", leaves the port unset.
    if (!portText.empty()) {
      // Five digits make at most 99999, so the sum below cannot overflow before the range check.
      if (portText.size() > 5) return std::nullopt;
      int port = 0;
      for (char c : portText) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        port = port * 10 + (c - '0');
      }
      if (port > 65535) return std::nullopt;
      url.port_ = port;
    }
  }
  url.path_ = rest;
  return url;
}

std::optional<NSURL> NSURL::fileURLWithPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  return URLWithString("file://" + percentEscape(path, "?#%;[]"));
}

std::string NSURL::filePath() const { return percentUnescape(path_); }

std::string NSURL::lastPathComponent() const {
  std::string_view path = path_;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  // Splitting comes before unescaping, so "/a/b%2Fc/" gives "b/c" and not "c".
  return percentUnescape(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
}

std::string NSURL::percentEscape(const std::string& text, const std::string& reservedCharacters) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnsafe(c) || (c != 0 && reservedCharacters.find(ch) != std::string::npos)) {
      out.push_back('%');
      // The high half of the byte comes first: "/" is 0x2F and becomes "%2F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

const std::string& NSURL::reservedForQueryValue() {
  static const std::string reserved = "!*'();:@&=+$,/?%#[]";
  return reserved;
}

std::string NSURL::percentUnescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      // Skips the two digits. Output is not scanned again, so "%2541" becomes "%41" and not "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

QueryItems NSURL::parseQuery(const std::string& query) {
  QueryItems items;
  std::size_t start = 0;
  // A final piece sets start to size + 1, which ends the loop. "a=1%262&b" gives ("a", "1&2") and
  // ("b", "").
  while (start <= query.size()) {
    std::size_t end = query.find_first_of("&;", start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      if (eq == std::string::npos) {
        items.emplace_back(percentUnescape(piece), "");
      } else {
        items.emplace_back(percentUnescape(piece.substr(0, eq)), percentUnescape(piece.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return items;
}

std::string NSURL::buildQuery(const QueryItems& items) {
  std::string out;
  for (const auto& [key, value] : items) {
    // Each pair adds at least "=", so the text is empty only before the first pair, even when keys
    // are empty.
    if (!out.empty()) out.push_back('&');
    out += percentEscape(key, reservedForQueryValue());
    out.push_back('=');
    out += percentEscape(value, reservedForQueryValue());
  }
  return out;
}
