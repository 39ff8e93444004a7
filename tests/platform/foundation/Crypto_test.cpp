/*
 * Checks MD5, Base64 and random identifiers, using fixed vectors where the answer is known and
 * shape and uniqueness where it is random. The MD5 and Base64 tests walk a table of pairs, and
 * Base64 goes both ways over the same table, so the encoder and decoder must agree with the
 * vectors and not just with each other.
 */
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "foundation/Crypto.h"

namespace {
TEST(Crypto, Md5KnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"漫画", "fe148076937daf13b422c30e6d4329ca"},  // over the UTF-8 bytes
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(Crypto::md5Hex(text), digest) << text;
    // The byte overload must give the digest of the string overload.
    EXPECT_EQ(Crypto::md5Hex(Data(text.begin(), text.end())), digest) << text;
  }
}

TEST(Crypto, Base64Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Crypto::base64Encode(plain), encoded);
    auto decoded = Crypto::base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  EXPECT_EQ(Crypto::base64Decode("Zm9v\r\nYmFy"), (Data{'f', 'o', 'o', 'b', 'a', 'r'}));
  EXPECT_EQ(Crypto::base64Decode("Zg"), (Data{'f'}));  // unpadded
  // A lone "Z" carries six bits, too few for a byte. "Zg" may drop its padding altogether, but
  // "Zg=" has only half of it.
  for (const char* bad : {"Zm9v!", "Z", "Zg=", "Zg==Zg==", "Zm-_", "Zg==="}) {
    EXPECT_FALSE(Crypto::base64Decode(bad).has_value()) << bad;
  }
}

TEST(Crypto, UuidsAreUpperCaseVersion4AndDistinct) {
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string uuid = Crypto::uuidString();
    EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
    seen.insert(uuid);
  }
  // The set drops repeats, so 50 entries mean no two were equal.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(Crypto::randomHex(16).size(), 32u);
  EXPECT_NE(Crypto::randomHex(16), Crypto::randomHex(16));
}
}  // namespace
