/*
 * Wraps OpenSSL digests and random bytes, and implements Base64 and hex by hand. The digest
 * functions share one helper that ends in lower-case hex, and the Data overloads view their bytes
 * as text without copying them.
 */
#include "Crypto.h"

#include <array>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
std::string digestHex(const EVP_MD* md, std::string_view bytes) {
  // The buffer fits the largest digest OpenSSL produces; length then tells how many bytes this
  // algorithm wrote, and only those are turned into hex.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, md, nullptr);
  return Crypto::hexLower(Data(digest.begin(), digest.begin() + length));
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string_view asView(const Data& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

std::string Crypto::hexLower(const Data& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0f]);
  }
  return out;
}

std::string Crypto::md5Hex(std::string_view bytes) { return digestHex(EVP_md5(), bytes); }
std::string Crypto::md5Hex(const Data& bytes) { return md5Hex(asView(bytes)); }
std::string Crypto::sha1Hex(std::string_view bytes) { return digestHex(EVP_sha1(), bytes); }
std::string Crypto::sha256Hex(std::string_view bytes) { return digestHex(EVP_sha256(), bytes); }

std::string Crypto::base64Encode(const Data& bytes) { return base64Encode(asView(bytes)); }

std::string Crypto::base64Encode(std::string_view bytes) {
  std::string out;
  // Each started group of three bytes takes four characters, so 4 bytes reserve (4 + 2) / 3 * 4 =
  // 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned keep a char of 0x80 or above from being sign-extended over the
    // neighbouring bytes.
    const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  // One or two bytes may remain. The single byte "M" (0x4D) splits into 19 and 16, then two pads,
  // giving "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= std::uint8_t(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Collects six bits per symbol and emits a byte whenever eight are available. Empty or
// all-whitespace input yields empty data, not nullopt.
std::optional<Data> Crypto::base64Decode(std::string_view text) {
  Data out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t symbols = 0, padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int index = base64Index(c);
    if (index < 0 || padding > 0) return std::nullopt;  // foreign character, or data after padding
    ++symbols;
    // Bits already emitted stay in the buffer and are eventually shifted out at the top; the mask
    // on output hides them, so only the count in bits matters.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
    }
  }
  // A lone symbol after full groups carries six bits, too few for a byte, so 1, 5 or 9 symbols are
  // refused.
  if (symbols % 4 == 1 || padding > 2) return std::nullopt;
  // Padding may be left out, but if present it must complete the group: "TQ" and "TQ==" pass,
  // "TQ=" does not.
  if (padding > 0 && (symbols + padding) % 4 != 0) return std::nullopt;
  return out;
}

std::string Crypto::uuidString() {
  std::array<unsigned char, 16> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  // The masks clear the version and variant bits before setting them, leaving 122 random bits.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go before these byte indexes, which makes hex groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

std::string Crypto::randomHex(std::size_t byteCount) {
  Data bytes(byteCount);
  if (byteCount > 0) RAND_bytes(bytes.data(), static_cast<int>(byteCount));
  return hexLower(bytes);
}
