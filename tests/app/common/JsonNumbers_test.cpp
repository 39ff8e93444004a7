// Whole numbers from outside JSON: every value that would not convert
// exactly reads as missing.

#include <gtest/gtest.h>

#include "common/JsonNumbers.h"

namespace {

// Each row goes through the parser, so the form the number is stored in is the one the text leads
// to: "7" arrives as an integer, "7.0" and "1e10" as floats, 18446744073709551615 as unsigned. A
// float counts as whole when it has no fraction and fits the range.
TEST(JsonNumbersTest, OnlyWholeNumbersInRangeAreRead) {
  struct Case {
    const char* text;
    std::optional<long long> whole;
    // Can be missing while `whole` is set: 2147483648 is one past the largest int but well inside
    // long long.
    std::optional<int> asInt;
  };
  const Case cases[] = {
      {"7", 7, 7},
      {"-3", -3, -3},
      {"7.0", 7, 7},
      {"7.5", std::nullopt, std::nullopt},
      {"-0.25", std::nullopt, std::nullopt},
      {"2147483647", 2147483647LL, 2147483647},
      {"2147483648", 2147483648LL, std::nullopt},
      {"-2147483649", -2147483649LL, std::nullopt},
      {"1e10", 10000000000LL, std::nullopt},
      {"9223372036854775807", LLONG_MAX, std::nullopt},
      {"18446744073709551615", std::nullopt, std::nullopt},   // unsigned, past long long
      {"9223372036854775808.0", std::nullopt, std::nullopt},  // 2^63 as a float
      {"-9223372036854775808.0", LLONG_MIN, std::nullopt},    // -2^63 as a float
      {"1e300", std::nullopt, std::nullopt},
      {"-1e300", std::nullopt, std::nullopt},
      {"\"7\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Json value = Json::parse(c.text);
    EXPECT_EQ(JsonNumbers::wholeNumber(value), c.whole) << c.text;
    EXPECT_EQ(JsonNumbers::intNumber(value), c.asInt) << c.text;
  }
  // A narrower range.
  EXPECT_EQ(JsonNumbers::wholeNumber(Json(5), 0, 4), std::nullopt);
  // Both bounds belong to the range, so 5 passes for 0 to 5.
  EXPECT_EQ(JsonNumbers::wholeNumber(Json(5u), 0, 5), 5);
  // A value below the range is missing too; it is not raised to 4.
  EXPECT_EQ(JsonNumbers::wholeNumber(Json(3u), 4, 10), std::nullopt);
}

}  // namespace
