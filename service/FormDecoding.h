#pragma once
// Decoding of URL-encoded forms and query strings, keeping the pairs in the
// order they were sent (the tests check the client's order on the wire).

#include <string>

#include "Catalogue.h"

namespace FormDecoding {
// "%41+b" -> "A b"; a malformed escape stays as written.
std::string percentDecode(const std::string& text);
// "a=1&b=2" -> [["a","1"],["b","2"]], in order; a piece without "=" has "".
ServiceJson pairs(const std::string& encoded);
// The value of the first pair named `name` in pairs(), or "" when none is.
std::string field(const ServiceJson& pairs, const std::string& name);
}  // namespace FormDecoding
