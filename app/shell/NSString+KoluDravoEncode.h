#pragma once
// Percent-escaping of text for the Dravo open API's URLs in a chosen text
// encoding: besides what a URL never holds, the characters
// "=,!$&'()*+;@?" line feed, '"', "<>#", tab, space, ":" and "/" (and U+FFFC,
// like every non-ASCII character) are escaped.

#include <optional>
#include <string>

namespace NSStringKoluDravoEncode {

// The text encodings the escaping can write.
enum class StringEncoding { UTF8, GB18030 };

// Nullopt when the text cannot be written in that encoding.
std::optional<std::string> URLEncodedStringWithCFStringEncoding(const std::string& text, StringEncoding encoding);
// The same in UTF-8 (invalid UTF-8 gives nullopt).
std::optional<std::string> URLEncodedString(const std::string& text);

}  // namespace NSStringKoluDravoEncode
