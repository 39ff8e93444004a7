/*
 * Checks the text, converts it to the requested encoding and percent-escapes the resulting bytes.
 */
#include "shell/NSString+KoluDravoEncode.h"

#include "foundation/NSURL.h"
#include "foundation/TextEncoding.h"

namespace NSStringKoluDravoEncode {

std::optional<std::string> URLEncodedStringWithCFStringEncoding(const std::string& text, StringEncoding encoding) {
  if (!TextEncoding::isValidUtf8(text)) return std::nullopt;
  std::string bytes = text;
  if (encoding == StringEncoding::GB18030) {
    // Escaping works on bytes, so conversion must come first: U+4E2D is the three bytes E4 B8 AD
    // in UTF-8 but the two bytes D6 D0 in GB18030.
    auto converted = TextEncoding::toGB18030(text);
    if (!converted) return std::nullopt;
    bytes.assign(converted->begin(), converted->end());
  }
  // Non-ASCII bytes (U+FFFC among them) are always escaped.
  static const std::string kEscaped = "=,!$&'()*+;@?\n\"<>#\t :/";
  return NSURL::percentEscape(bytes, kEscaped);
}

std::optional<std::string> URLEncodedString(const std::string& text) {
  return URLEncodedStringWithCFStringEncoding(text, StringEncoding::UTF8);
}

}  // namespace NSStringKoluDravoEncode
