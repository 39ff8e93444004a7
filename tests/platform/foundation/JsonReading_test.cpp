// Outside JSON text nested past the bound reads as unusable instead of
// recursing through the stack; brackets inside strings do not count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/JsonReading.h"

namespace {

std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReading, TextNestedPastTheBoundIsUnusableAndTheRestReads) {
  const int limit = JsonReading::kMaxDepth;
  struct Case {
    std::string text;
    bool usable;
  };
  const Case cases[] = {
      {R"({"a":[1,{"b":"x"}]})", true},
      {nestedArrays(limit), true},
      {nestedArrays(limit + 1), false},
      // 100,000 deep inside an object: the library's copies of it recursed
      // once a frame a level, past any stack.
      {"{\"k\":" + nestedArrays(100000) + ",\"z\":1}", false},
      {"{\"deep\":" + nestedArrays(limit - 1) + "}", true},
      // Brackets and escaped quotes in strings are text.
      {"{\"s\":\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}", true},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const Json value = JsonReading::parse(c.text);
    EXPECT_EQ(!value.is_discarded(), c.usable);
    const std::vector<unsigned char> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(!JsonReading::parse(bytes.begin(), bytes.end()).is_discarded(), c.usable);
  }
}

}  // namespace
