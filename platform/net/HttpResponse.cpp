/*
 * Finds response headers by linear scan, with a name comparison that request checks share.
 */
#include "net/HttpResponse.h"

#include <cctype>

bool httpHeaderNameEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F may be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // A header present with no value gives an empty string, not nullopt.
    if (httpHeaderNameEquals(key, name)) return value;
  }
  return std::nullopt;
}
