/*
 * Turns a form body or query string into an ordered JSON array of [name, value] pairs and looks
 * values up in it. The text is split on "&" and "=" before decoding, so an escaped "%26" or "%3D"
 * stays inside its name or value.
 */
#include "FormDecoding.h"

#include <cctype>

namespace FormDecoding {

std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

ServiceJson pairs(const std::string& encoded) {
  ServiceJson result = ServiceJson::array();
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find('&', start);
    if (end == std::string::npos) end = encoded.size();
    const std::string piece = encoded.substr(start, end - start);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      // Only the first "=" separates: "a=b=c" gives ["a","b=c"]. Without one, substr(0, npos)
      // takes the whole piece as the name.
      result.push_back({percentDecode(piece.substr(0, eq)), eq == std::string::npos ? "" : percentDecode(piece.substr(eq + 1))});
    }
    start = end + 1;
  }
  return result;
}

std::string field(const ServiceJson& pairs, const std::string& name) {
  for (const auto& pair : pairs)
    if (pair.is_array() && pair.size() == 2 && pair[0] == name) return pair[1].get<std::string>();
  return "";
}

}  // namespace FormDecoding
