#pragma once
// Colours from hexadecimal text.

#include <string_view>

#include "graphics/UIColor.h"

namespace UIColorAdditions {

// "#FFAA00", "0xffaa00" or " ffaa00 " (whitespace trimmed, any case):
// red, green and blue pairs, alpha 1; a pair that is not hexadecimal counts
// as 0. Nullptr when fewer than 6 characters, or not exactly 6 after the
// prefix is removed.
UIColor::Ptr colorWithHexString(std::string_view text);

}  // namespace UIColorAdditions
