#pragma once
// Pinyin of Chinese text for the shelf search: the whole toneless syllables
// ("中文" gives "ZHONGWEN") and the initials ("ZW"). Works on GB2312
// characters; every other character except ASCII contributes nothing.

#include <optional>
#include <string>
#include <string_view>

namespace NSStringPinyin {

// ASCII passes through with a to z upper-cased (as are 0x60 and 0x7B-0x7F,
// shifted down by 32); each GB2312 hanzi gives its syllable; anything else
// gives nothing. Nullopt for an empty text.
std::optional<std::string> pinyinFromChiniseString(std::string_view text);
// The first letter of each character's pinyin, in order ("ab中1" gives "ABZ1").
std::string pinyinFirstCharFromChineseString(std::string_view text);
// The index letter a text sorts under: an ASCII letter upper-cased, the
// initial of a hanzi from U+4E00 to U+9FA5, else "#".
std::string sortSectionTitle(std::string_view text);

}  // namespace NSStringPinyin
