/*
 * Checks that property lists keep values and their types through writing and reading, in both file
 * formats. One sample tree goes through the file round trip once per format, and the remaining
 * tests cover bad input, the mapping to and from JSON, and the forgiving conversions between
 * types.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"
#include "foundation/PropertyList.h"

namespace {
// The date is a parameter because the formats differ in the precision they keep. The values 0,
// false and "" are there since they are easily confused with each other or with a missing entry.
PlistValue sampleTree(double dateSeconds) {
  PlistDictionary inner;
  inner.set("flag", true);
  inner.set("zero", 0);
  PlistDictionary root;
  root.set("integer", 42);
  root.set("negative", -7);
  // 2 to the power of 40 does not fit in 32 bits.
  root.set("big", std::int64_t{1} << 40);
  root.set("real", 3.25);
  root.set("yes", true);
  root.set("no", false);
  root.set("text", "漫画 & <xml> \"quotes\"");
  root.set("empty", "");
  root.set("date", NSDate(dateSeconds));
  root.set("data", Data{0x00, 0xff, 0x10});
  root.set("array", PlistArray{1, "two", 3.5, PlistArray{}});
  root.set("dict", inner);
  return root;
}

class PropertyListTest : public KLTest, public ::testing::WithParamInterface<PlistFormat> {};

TEST_P(PropertyListTest, EveryValueTypeSurvivesAFileRoundTrip) {
  const std::string path = (home() / "sample.plist").string();
  // XML keeps dates to the whole second; binary keeps the fraction.
  const double date = GetParam() == PlistFormat::xml ? 1367888703.0 : 1367888703.5;
  const PlistValue original = sampleTree(date);
  ASSERT_TRUE(PropertyList::writeFile(original, path, GetParam()).ok());

  auto loaded = PropertyList::readFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // Compares the whole tree, nested containers included.
  EXPECT_EQ(*loaded, original);
  // Types, not just values: an integer stays an integer, a real a real.
  EXPECT_TRUE(loaded->find("integer")->isInteger());
  EXPECT_EQ(*loaded->find("negative")->asInteger(), -7);
  EXPECT_TRUE(loaded->find("real")->isReal());
  EXPECT_TRUE(loaded->find("yes")->isBool());
  EXPECT_DOUBLE_EQ(loaded->find("date")->asDate()->timeIntervalSince1970(), date);
  EXPECT_EQ(loaded->asDictionary()->keys().front(), "integer");  // order kept
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListTest, ::testing::Values(PlistFormat::xml, PlistFormat::binary));

TEST(PropertyList, RejectsWhatIsNotAPropertyList) {
  EXPECT_FALSE(PropertyList::parse(std::string_view("")).ok());
  EXPECT_FALSE(PropertyList::parse(std::string_view("not a plist at all")).ok());
  // Cut off in the middle of a dictionary: a key without a value or closing tags must not give a
  // partial result.
  EXPECT_FALSE(PropertyList::parse(std::string_view("<?xml version=\"1.0\"?><plist><dict><key>a</key>")).ok());
  EXPECT_FALSE(PropertyList::readFile("/nonexistent/file.plist").ok());
  EXPECT_FALSE(PropertyList::serialize(PlistValue()).ok());
}

TEST(PropertyList, JsonMappingOfPlainTypesAndDocumentedLossyOnes) {
  const Json json = Json::parse(R"({"b":true,"i":-3,"u":7,"r":1.5,"s":"x","a":[1,null,"y"],"d":{"k":"v"},"n":null})");
  const PlistValue value = PlistValue::fromJson(json);
  EXPECT_TRUE(value.find("i")->isInteger());
  EXPECT_TRUE(value.find("r")->isReal());
  EXPECT_TRUE(value.find("n")->isNull());
  // In memory the nulls are kept, so the JSON comes back equal. They are lost only when written.
  EXPECT_EQ(value.toJson(), json);

  // Nulls have no property-list form: they are left out when written.
  auto bytes = PropertyList::serialize(value);
  ASSERT_TRUE(bytes.ok());
  auto reread = PropertyList::parse(*bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_FALSE(reread->asDictionary()->contains("n"));
  // [1, null, "y"] shrinks from three entries to two, so "y" moves from index 2 to index 1.
  EXPECT_EQ(reread->find("a")->asArray()->size(), 2u);

  // Dates and data have no JSON type: a date becomes its number of seconds and bytes become Base64
  // text.
  EXPECT_EQ(PlistValue(NSDate(10.5)).toJson(), Json(10.5));
  EXPECT_EQ(PlistValue(Data{'h', 'i'}).toJson(), Json("aGk="));
}

TEST(PropertyList, LenientReaders) {
  // Reads the leading digits and ignores the rest; a real is cut, not rounded.
  EXPECT_EQ(PlistValue("12abc").integerValue(), 12);
  EXPECT_EQ(PlistValue(2.9).integerValue(), 2);
  EXPECT_TRUE(PlistValue("YES").boolValue());
  // Leading zeros are passed over, so the 7 decides.
  EXPECT_TRUE(PlistValue("007").boolValue());
  EXPECT_FALSE(PlistValue("no").boolValue());
  EXPECT_EQ(PlistValue(5).stringValue(), "5");
  // An array has no integer reading, so the caller's fallback of 9 is returned.
  EXPECT_EQ(PlistValue(PlistArray{}).integerValue(9), 9);
}
}  // namespace
