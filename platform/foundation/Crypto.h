#pragma once
// Digests, Base64, UUIDs and random tokens (OpenSSL underneath).

#include <optional>
#include <string>
#include <string_view>

#include "Types.h"

class Crypto {
 public:
  // 32 lower-case hex digits of the MD5 digest.
  static std::string md5Hex(std::string_view bytes);
  static std::string md5Hex(const Data& bytes);
  static std::string sha1Hex(std::string_view bytes);
  static std::string sha256Hex(std::string_view bytes);

  // Standard alphabet with "=" padding, no line breaks.
  static std::string base64Encode(const Data& bytes);
  static std::string base64Encode(std::string_view bytes);
  // Accepts padded or unpadded input and ignores whitespace; nullopt for any
  // other character outside the alphabet or a bad length.
  static std::optional<Data> base64Decode(std::string_view text);

  // A new random (version 4) UUID, upper case: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  static std::string uuidString();
  // `byteCount` random bytes from the system's generator, as lower-case hex
  // (for OAuth state values and the like).
  static std::string randomHex(std::size_t byteCount);

  static std::string hexLower(const Data& bytes);
};
