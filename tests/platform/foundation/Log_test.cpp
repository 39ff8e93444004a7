// Log lines: text from outside never splits a line or reaches the output
// with terminal controls in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setSink([this](LogLevel, std::string_view text) { lines.emplace_back(text); });
  }
  void TearDown() override { Log::setSink({}); }
  std::vector<std::string> lines;
};

TEST_F(LogTest, EscapesControlCharactersInEveryValue) {
  struct Case {
    std::string value;
    const char* printed;
  };
  const Case cases[] = {
      {"plain name.jpg", "plain name.jpg"},
      {"a\nb", "a\\nb"},
      {"a\r\n[error] forged", "a\\r\\n[error] forged"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},                     // so an escape in the text stays unambiguous
      {"next\xC2\x85line", "next\\u0085line"},              // U+0085
      {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\u2028ps\\u2029"},  // U+2028, U+2029
      {"中文 ok \xC2\xA0", "中文 ok \xC2\xA0"},              // other text as it is
  };
  for (const auto& c : cases) {
    lines.clear();
    Log::warn() << "entry: " << c.value;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("entry: ") + c.printed) << c.printed;
  }
}

TEST_F(LogTest, EscapesValuesOfEveryKindAndKeepsSecretsMasked) {
  Log::error() << 'x' << '\n' << std::string_view("v\nw") << " " << 42 << " " << Secret("tok\nen");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "x\\nv\\nw 42 ******");
}

}  // namespace
