/*
 * Parses JSON text only after a flat scan, without recursion, has counted its open brackets, so
 * text nested too deep never reaches the recursive parser.
 */
#include "foundation/JsonReading.h"

namespace JsonReading {

bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character is never a quote's end
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closing brackets stop at zero; a negative depth would let later openings go past the
      // limit.
      --depth;
    }
  }
  return false;
}

Json parse(std::string_view text) {
  if (nestsDeeperThan(text, kMaxDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace JsonReading
