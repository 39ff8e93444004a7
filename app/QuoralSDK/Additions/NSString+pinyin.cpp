#include "QuoralSDK/Additions/NSString+pinyin.h"

#include "QuoralSDK/Additions/PinyinTables.h"
#include "QuoralSDK/Additions/UnicodeText.h"
#include "foundation/TextEncoding.h"

namespace NSStringPinyin {

std::optional<std::string> pinyinFromChiniseString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto bytes = TextEncoding::toGB18030(std::string(text));
  if (!bytes) return std::string();
  const Data& gb = *bytes;
  std::string result;
  std::size_t i = 0;
  while (i < gb.size()) {
    std::uint8_t lead = gb[i];
    if (lead < 0x80) {
      result.push_back(static_cast<char>(lead > 95 ? lead - 32 : lead));
      ++i;
      continue;
    }
    if (lead == 0x80 || lead == 0xFF || i + 1 >= gb.size()) {
      ++i;
      continue;
    }
    std::uint8_t trail = gb[i + 1];
    if (trail >= 0x30 && trail <= 0x39) {
      // A four-byte GB 18030 sequence: outside GB2312, and none of its bytes
      // may be read as ASCII.
      i += 4;
      continue;
    }
    // A two-byte sequence; only the GB2312 area (both bytes 0xA1 or more)
    // has syllables. Its trail byte is never read as ASCII.
    if (lead >= 0xA1 && trail >= 0xA1) result += PinyinTables::syllableOfRegionCode((lead - 160) * 100 + (trail - 160));
    i += 2;
  }
  return result;
}

std::string pinyinFirstCharFromChineseString(std::string_view text) {
  std::string initials;
  for (char32_t code : UnicodeText::decode(text)) {
    // The platform works per UTF-16 unit: a character beyond the basic plane
    // is two lone surrogates, which convert to nothing.
    if (code > 0xFFFF) continue;
    std::string one;
    UnicodeText::append(one, code);
    auto pinyin = pinyinFromChiniseString(one);
    if (pinyin && !pinyin->empty()) initials.push_back((*pinyin)[0]);
  }
  return initials;
}

std::string sortSectionTitle(std::string_view text) {
  if (text.empty()) return "#";
  char32_t first = UnicodeText::decode(text).front();
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    return std::string(1, static_cast<char>(first >= 'a' ? first - 32 : first));
  }
  char initial = PinyinTables::initialOfCodePoint(first);
  if (initial >= 'a' && initial <= 'z') return std::string(1, static_cast<char>(initial - 32));
  return "#";
}

}  // namespace NSStringPinyin
