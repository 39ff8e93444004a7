#pragma once
// HTML character references: decoding named and numeric references and
// writing text with references for the HTML-special and non-ASCII characters.

#include <optional>
#include <string>
#include <string_view>

namespace HTMLEntities {

// The character of a named reference ("amp" gives '&'); nullopt when unknown.
std::optional<char32_t> lookup(std::string_view name);
// Replaces "&name;", "&#123;" and "&#x7B;" by their characters. Unknown
// names, references without ";" and numbers outside Unicode stay as written.
std::string decode(std::string_view text);
// Writes &, <, >, " and ' and every character outside ASCII as references.
std::string encode(std::string_view text);

}  // namespace HTMLEntities
