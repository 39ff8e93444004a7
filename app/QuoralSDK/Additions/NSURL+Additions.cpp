/*
 * Splits query strings into a JSON object and turns typed text into a URL. The two functions share
 * no state, and both leave unescaping or URL building to NSURL.
 */
#include "QuoralSDK/Additions/NSURL+Additions.h"

#include <algorithm>
#include <cctype>

#include "foundation/TextEncoding.h"

namespace NSURLAdditions {

Json parseURLQueryString(std::string_view query) {
  Json result = Json::object();
  std::size_t start = 0;
  // The bound includes the size, so an empty query or a trailing "&" yields one last empty piece,
  // which has no "=" and is dropped.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string piece(query.substr(start, end - start));
    std::size_t equals = piece.find('=');
    // "a=" is kept with an empty value, while "a=b=c" is skipped whole.
    if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
      auto value = NSURL::percentUnescape(piece.substr(equals + 1));
      if (TextEncoding::isValidUtf8(value)) result[piece.substr(0, equals)] = value;
    }
    start = end + 1;
  }
  return result;
}

std::optional<NSURL> smartURLForString(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = text.find_last_not_of(" \t");
  std::string trimmed(text.substr(first, last - first + 1));
  std::size_t separator = trimmed.find("://");
  if (separator == std::string::npos) return NSURL::URLWithString("http://" + trimmed);
  std::string scheme = trimmed.substr(0, separator);
  // Lower-cased only for the comparison; the URL is built from the text as typed.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return NSURL::URLWithString(trimmed);
}

}  // namespace NSURLAdditions
