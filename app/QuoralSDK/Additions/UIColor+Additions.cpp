/*
 * Turns hexadecimal colour text into an opaque UIColor: trims and upper-cases it, strips the
 * prefix, then reads three pairs scaled to 0..1.
 */
#include "QuoralSDK/Additions/UIColor+Additions.h"

#include <cctype>
#include <string>

namespace UIColorAdditions {
namespace {

// Expects upper-case digits, which the caller ensures. "FF" gives 15 * 16 + 15 = 255; one bad
// digit makes the whole pair 0, so "1G" is 0, not 1.
int hexPair(const std::string& pair) {
  int value = 0;
  for (char c : pair) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

UIColor::Ptr colorWithHexString(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return nullptr;
  std::size_t last = text.find_last_not_of(" \t\r\n");
  std::string hex(text.substr(first, last - first + 1));
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (hex.size() < 6) return nullptr;
  if (hex.rfind("0X", 0) == 0) hex.erase(0, 2);
  if (hex.rfind("#", 0) == 0) hex.erase(0, 1);
  // Checked after the prefix is gone: "#FFAA00" shrinks from 7 to 6 and passes, "0XFFAA" from 6 to
  // 4 and fails.
  if (hex.size() != 6) return nullptr;
  return UIColor::colorWithRGBA(hexPair(hex.substr(0, 2)) / 255.0, hexPair(hex.substr(2, 2)) / 255.0,
                                hexPair(hex.substr(4, 2)) / 255.0, 1.0);
}

}  // namespace UIColorAdditions
