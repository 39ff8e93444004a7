/*
 * Checks the string helpers for hashing, file caching, sizes, versions, queries and trimming,
 * together with Base64 coding. Most tests compare pure results with known values; the cache test
 * works on real files, where a request key is hashed into a file name, written under a folder and
 * found again through the same key. That test depends on its order of steps: miss, write,
 * overwrite, read, remove, miss.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSData+Addtions.h"
#include "QuoralSDK/Additions/NSData+Base64.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TestEnvironment.h"

using namespace NSStringAdditions;
namespace fs = std::filesystem;

namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

class NSStringAdditionsTest : public KLTest {};

TEST_F(NSStringAdditionsTest, Md5Names) {
  EXPECT_EQ(md5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5Hash("中文"), NSDataAddtions::md5Hash(bytes("中文")));
  EXPECT_EQ(md5Hash("chapter_12").size(), 32u);
  // Only "&amp" shrinks to "&"; the semicolon after it stays in the hashed text. Changing this
  // would give such keys other file names, and replies already cached under them would no longer
  // be found.
  EXPECT_EQ(cacheFileName("senior1&amp;x=2"), cacheFileName("senior1&;x=2"));
  EXPECT_EQ(cacheFileName("a&ampb"), md5Hash("a&b"));
}

TEST_F(NSStringAdditionsTest, ReplyCacheWritesReadsAndReplaces) {
  fs::path folder = fs::path(cachePath()) / "bookStore";
  // Files left by an earlier run would turn the first expected miss into a hit.
  fs::remove_all(folder);
  std::string name = cacheFileName("changeColumnCateId7&page=1");

  Data read = bytes("untouched");
  EXPECT_FALSE(isCacheExist("changeColumnCateId7&page=1", folder, read));
  // A miss must leave the caller's buffer as it was.
  EXPECT_EQ(read, bytes("untouched"));

  ASSERT_TRUE(writeFileAtPath(folder, name, bytes("{\"long\":\"reply body\"}")));
  EXPECT_TRUE(fs::is_directory(folder));
  // The second body is shorter on purpose: if the write did not truncate the file, the tail of the
  // first would still be there.
  ASSERT_TRUE(writeFileAtPath(folder, name, bytes("{}")));
  EXPECT_TRUE(isCacheExist("changeColumnCateId7&page=1", folder, read));
  EXPECT_EQ(read, bytes("{}"));

  removeFileAtPath(folder, name);
  EXPECT_FALSE(isCacheExist("changeColumnCateId7&page=1", folder, read));
  removeFileAtPath(folder / "missing", name);  // nothing to do, no failure

  EXPECT_EQ(bookStoreCachePath(), folder.string());
  EXPECT_TRUE(fs::is_directory(decompressionRootPath()));
}

TEST_F(NSStringAdditionsTest, SizesGuidsAndVersions) {
  EXPECT_EQ(fileSizeByteToString(1572864), "1.50M");
  EXPECT_EQ(fileSizeByteToString(1048576), "1.00M");
  // The size is divided by 1048576 and rounded to two places: 5000000 gives 4.768, shown as 4.77.
  EXPECT_EQ(fileSizeByteToString(5000000), "4.77M");
  EXPECT_EQ(fileSizeByteToString(0), "0.00M");
  auto guid = generateGuid();
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_EQ(guid[8], '-');
  EXPECT_NE(guid, generateGuid());

}

TEST_F(NSStringAdditionsTest, VersionStringCompare) {
  struct Case {
    const char* receiver;
    const char* other;
    int order;
  };
  // The text is split at "a". Later parts compare as numbers, so 2 is below 10 in "1.2a2" and
  // "1.2a10", while first parts compare as text, so "1.10" is below "1.9" because '1' sorts before
  // '9'.
  const Case cases[] = {
      {"1.2", "1.2a1", 1},
      {"1.2a1", "1.2", -1},
      {"1.10", "1.9", -1},  // plain string order of the first parts
      {"1.2a2", "1.2a10", -1},
      {"1.2a3", "1.2a3", 0},
      {"2.0", "2.0", 0},
      {"2.0", "1.9a5", 1},
      // Every "a" splits: more parts rank lower, whatever the numbers say.
      {"1.2a1a2", "1.2a1", -1},
      {"1.2a1", "1.2a1a2", 1},
      {"1.2a9", "1.2a1a2", 1},
      {"1.2a1a2", "1.2a1a3", 0},  // equal parts count: only the second part is compared
      {"", "", 0},
      {"", "1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.receiver) + " vs " + c.other);
    EXPECT_EQ(versionStringCompare(c.receiver, c.other), c.order);
  }
}

TEST_F(NSStringAdditionsTest, QueriesAndWhitespace) {
  // Both "&" and ";" separate pairs. A piece without exactly one "=" is dropped, here "c" and
  // "d=1=2", and a repeated key keeps its last value.
  auto query = queryDictionaryUsingEncoding("a=1&b=x%20y;c&d=1=2&a=3");
  EXPECT_EQ(query, Json::parse(R"({"a":"3","b":"x y"})"));
  EXPECT_EQ(stringByAddingQueryDictionary("http://h/p", Json::parse(R"({"k":"a=b?","n":"1"})")),
            "http://h/p?k=a%3Db%3F&n=1");
  // The joining character depends on the URL: "?" if it has no query yet, "&" if it has.
  EXPECT_EQ(stringByAddingQueryDictionary("http://h/p?x=1", Json::parse(R"({"k":"v"})")), "http://h/p?x=1&k=v");
  EXPECT_EQ(URLEncodedString("a b&c/中"), "a%20b%26c%2F%E4%B8%AD");
  EXPECT_EQ(URLDecodedString("a%20b%26c%2F%E4%B8%AD"), "a b&c/中");
  EXPECT_TRUE(isWhitespaceAndNewlines(""));
  EXPECT_TRUE(isWhitespaceAndNewlines(" \n\t"));
  EXPECT_FALSE(isWhitespaceAndNewlines(" x "));
  EXPECT_TRUE(isEmptyOrWhitespace(" \t"));
  // Unlike the check above, this one does not count a newline as blank.
  EXPECT_FALSE(isEmptyOrWhitespace(" \n"));
}

TEST_F(NSStringAdditionsTest, TrimsUnicodeWhitespaceAtBothEndsOnly) {
  struct Case {
    std::string text, trimmed;
  };
  // The cut sequence E3 80 is the start of U+3000 (E3 80 80), so trimming has to match whole
  // characters, not single bytes.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\u3000林晓", "林晓"},
      {"林晓\u3000\u00A0\u2003\u2028\u0085", "林晓"},
      {"\u3000 星河 旅人 \u3000", "星河 旅人"},     // inner spaces stay
      {"\u200B林\u200B", "\u200B林\u200B"},          // a zero-width space is not white space
      {" \xE3\x80", "\xE3\x80"},                     // a cut sequence is content, kept whole
      {"\xFF ", "\xFF"},
      {"a\u3000", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stringByTrimmingWhitespaceAndNewlines(c.text), c.trimmed);
  }
}

TEST(NSDataBase64Test, DecodesTolerantlyAndRefusesGarbage) {
  EXPECT_EQ(NSDataBase64::dataWithBase64EncodedString("aGVs\nbG8=").value_or(Data{}), bytes("hello"));
  EXPECT_EQ(NSDataBase64::dataWithBase64EncodedString("aGVsbG8").value_or(Data{}), bytes("hello"));
  // The fallback is one byte long, so a failed decode cannot pass for the empty result expected
  // here.
  EXPECT_EQ(NSDataBase64::dataWithBase64EncodedString("").value_or(Data{1}), Data{});
  EXPECT_FALSE(NSDataBase64::dataWithBase64EncodedString("aGV*").has_value());
  // One leftover character carries 6 bits, too few for a byte; the 7 characters accepted above
  // leave a group of three, which holds two bytes.
  EXPECT_FALSE(NSDataBase64::dataWithBase64EncodedString("aGVsb").has_value());  // a final group of one
  EXPECT_FALSE(NSDataBase64::dataWithBase64EncodedString("aGVs\xC3\xA9").has_value());
  EXPECT_EQ(NSDataAddtions::base64EncodedString(bytes("hello")), "aGVsbG8=");
  EXPECT_EQ(NSDataAddtions::base64EncodedString({}), "");
}

}  // namespace
