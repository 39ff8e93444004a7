/*
 * Decodes Base64 through a lookup table, gathering four characters of six bits into three bytes,
 * and leaves encoding to Crypto. A shorter last group is settled after the loop.
 */
#include "QuoralSDK/Additions/NSData+Base64.h"

#include <array>

#include "foundation/Crypto.h"

namespace NSDataBase64 {
namespace {

// Real values run from 0 to 63, so 127 cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 127;

std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

bool isSkipped(unsigned char c) { return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<Data> dataWithBase64EncodedString(std::string_view text) {
  static const std::array<std::uint8_t, 256> kTable = makeTable();  // built once, thread-safe
  Data out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t group = 0;
  int count = 0;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return std::nullopt;
    if (isSkipped(c)) continue;
    std::uint8_t value = kTable[c];
    if (value == kInvalid) return std::nullopt;
    group = (group << 6) | value;
    if (++count == 4) {
      // The casts keep just the low eight bits of each shifted group.
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // One leftover character holds 6 bits, too few for a byte. Two hold 12 bits: one byte and 4 bits
  // to drop. Three hold 18: "TWE=" leaves 79236, which yields 77 and 97, the text "Ma".
  if (count == 1) return std::nullopt;
  if (count == 2) out.push_back(static_cast<std::uint8_t>(group >> 4));
  if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

std::string base64Encoding(const Data& data) { return Crypto::base64Encode(data); }

}  // namespace NSDataBase64
