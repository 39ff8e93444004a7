/*
 * Checks how typed getters read loosely typed JSON: each takes a value by key or dotted path,
 * converts it if its kind allows, and otherwise hands back the caller's default. Nearly all tests
 * read the same constant reply, whose entries cover numbers, booleans, numeric and wordy strings,
 * containers, null and several spellings of one time. Defaults are mostly chosen to differ from
 * the converted value, so a getter that wrongly falls back is caught.
 */
#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

using namespace NSDictionaryAdditions;

namespace {

// The four time numbers and both date texts name the same second: 09:05:03 at +0800 is 01:05:03
// UTC, or 1367888703.
const Json kReply = Json::parse(R"({
  "null": null, "int": 42, "negative": -3, "real": 3.9, "big": 12345678901234,
  "yes": true, "no": false,
  "s12abc": "12abc", "sabc": "abc", "spaced": "  -17xyz", "huge": "99999999999999999999",
  "strue": "true", "syes": "yes", "s2": "2", "sfalse": "false", "sno": "no", "s0": "0", "s007": "007",
  "sfloat": " 2.5e2x", "sdot": ".5",
  "list": [1, 2], "dict": {"code": 7, "inner": null, "name": 5},
  "ms13": "1367888703000", "s10": "1367888703",
  "msNumber": 1367888703000, "sNumber": 1367888703,
  "weibo": "Tue May 07 09:05:03 +0800 2013",
  "rfc": "Tue, 07 May 2013 01:05:03 +0000"
})");

TEST(NSDictionaryAdditionsTest, ConversionTable) {
  struct Case {
    const char* key;
    int asInt;
    bool asBool;
    double asDouble;
  };
  // The three conversions read a string independently, so none can be built on another. "true" is
  // 0 as an int but true as a bool; ".5" is 0.5 as a double but false as a bool; " 2.5e2x" gives 2
  // as an int, which stops at the point, and 250 as a double, which takes the exponent and drops
  // the x.
  const Case cases[] = {
      {"int", 42, true, 42.0},        {"negative", -3, true, -3.0},   {"real", 3, true, 3.9},
      {"yes", 1, true, 1.0},          {"no", 0, false, 0.0},          {"s12abc", 12, true, 12.0},
      {"sabc", 0, false, 0.0},        {"spaced", -17, true, -17.0},  {"strue", 0, true, 0.0},
      {"syes", 0, true, 0.0},         {"s2", 2, true, 2.0},           {"sfalse", 0, false, 0.0},
      {"sno", 0, false, 0.0},         {"s0", 0, false, 0.0},          {"s007", 7, true, 7.0},
      {"sfloat", 2, true, 250.0},     {"sdot", 0, false, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(intValueForKey(kReply, c.key, 99), c.asInt);
    // The default is the opposite of the expected answer, so returning it fails the check.
    EXPECT_EQ(boolValueForKey(kReply, c.key, !c.asBool), c.asBool);
    EXPECT_DOUBLE_EQ(doubleValueForKey(kReply, c.key, 99.0), c.asDouble);
  }
  // Values beyond the int range stop at its maximum instead of wrapping, for digit strings and for
  // real numbers alike.
  EXPECT_EQ(intValueForKey(kReply, "huge"), 2147483647);
  EXPECT_EQ(longLongValueForKey(kReply, "big"), 12345678901234);
  EXPECT_EQ(intValueForKey(kReply, "big"), 2147483647);
  EXPECT_FLOAT_EQ(floatValueForKey(kReply, "real"), 3.9f);
}

TEST(NSDictionaryAdditionsTest, AbsentAndWrongKindGiveTheDefault) {
  // A JSON null counts as absent, just like a missing key.
  EXPECT_EQ(intValueForKey(kReply, "null", 7), 7);
  EXPECT_EQ(intValueForKey(kReply, "missing", 7), 7);
  EXPECT_EQ(stringValueForKey(kReply, "null", ""), "");
  EXPECT_EQ(valueForKey(kReply, "null"), nullptr);
  EXPECT_EQ(intValueForKey(kReply, "list", 7), 7);
  EXPECT_EQ(boolValueForKey(kReply, "dict", true), true);
  EXPECT_EQ(stringValueForKey(kReply, "dict", "d"), "d");
  // Without a default the string getter reports absence as an empty optional, which stays distinct
  // from an empty string.
  EXPECT_FALSE(stringValueForKey(kReply, "missing").has_value());
  // A receiver that is not a dictionary answers with defaults.
  EXPECT_EQ(intValueForKey(Json::array({1}), "0", 5), 5);
  EXPECT_EQ(intValueForKey(Json(), "a", 5), 5);
}

TEST(NSDictionaryAdditionsTest, StringsFromNumbers) {
  EXPECT_EQ(stringValueForKey(kReply, "int", ""), "42");
  EXPECT_EQ(stringValueForKey(kReply, "real", ""), "3.9");
  EXPECT_EQ(stringValueForKey(kReply, "yes", ""), "1");
  EXPECT_EQ(stringValueForKey(kReply, "sabc", ""), "abc");
  // The path form converts as the key form does: the number 5 becomes text.
  EXPECT_EQ(stringValueForKeyPath(kReply, "dict.name", ""), "5");
}

TEST(NSDictionaryAdditionsTest, ContainersByKind) {
  // Strings are not wrapped into containers: the pointer form answers null, and the form with a
  // default returns that default.
  EXPECT_EQ(arrayValueForKey(kReply, "sabc"), nullptr);
  EXPECT_EQ(arrayObjectForKey(kReply, "sabc", Json::array({9})), Json::array({9}));
  // ASSERT ends the test here on null, before the next line dereferences the pointer.
  ASSERT_NE(arrayValueForKey(kReply, "list"), nullptr);
  EXPECT_EQ(arrayValueForKey(kReply, "list")->size(), 2u);
  EXPECT_EQ(dictionaryValueForKey(kReply, "list"), nullptr);
  ASSERT_NE(dictionaryValueForKey(kReply, "dict"), nullptr);
  EXPECT_EQ(dictionaryObjectForKey(kReply, "null", Json::object({{"k", 1}})), Json::object({{"k", 1}}));
}

TEST(NSDictionaryAdditionsTest, KeyPaths) {
  // A path is walked one key at a time, and a step that cannot be taken ends in the default; -1
  // cannot be confused with the stored 7 or 42.
  EXPECT_EQ(intValueForKeyPath(kReply, "dict.code", -1), 7);
  EXPECT_EQ(intValueForKeyPath(kReply, "dict.inner.code", -1), -1);  // through a null
  EXPECT_EQ(intValueForKeyPath(kReply, "nothing.code", -1), -1);     // missing step
  EXPECT_EQ(intValueForKeyPath(kReply, "int.code", -1), -1);         // step through a scalar
  EXPECT_EQ(intValueForKeyPath(kReply, "int", -1), 42);
}

TEST(NSDictionaryAdditionsTest, Times) {
  // Thirteen characters are read as milliseconds and divided by 1000, ten as seconds.
  EXPECT_EQ(timeValueForKey(kReply, "ms13"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "s10"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "msNumber"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "sNumber"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "weibo"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "rfc"), 1367888703);
  EXPECT_EQ(timeValueForKey(kReply, "sabc", 5), 5);
  EXPECT_EQ(timeValueForKey(kReply, "list", 5), 5);
  EXPECT_EQ(timeValueForKeyPath(kReply, "weibo", 5), 1367888703);
  EXPECT_EQ(timeValueForKeyPath(kReply, "s10", 5), 5);  // the key-path form parses only dates
}

TEST(NSDictionaryAdditionsTest, TimeTextLengthsCountCharacters) {
  // The 13- and 10-character rules count characters, so multi-byte text of
  // those byte lengths is no number, and texts of those character lengths are.
  struct Case {
    const char* text;
    std::int64_t time;
  };
  // In the third row the leading digits 136788870300 are taken as milliseconds, and dividing by
  // 1000 drops the remaining 300, leaving 136788870.
  const Case cases[] = {
      {"1中文字体", 5},                 // 5 characters, 13 bytes: not a time, the default
      {"1中文字", 5},                   // 4 characters, 10 bytes
      {"136788870300中", 136788870},   // 13 characters, 15 bytes: milliseconds
      {"136788870中", 136788870},      // 10 characters, 12 bytes: seconds
      {"1367888703000", 1367888703},
      {"1367888703", 1367888703},
      {"136788870", 5},                // 9 characters and no date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(timeValueForKey(Json{{"t", c.text}}, "t", 5), c.time);
  }
}

}  // namespace
