#pragma once
// Where a search result's title or author shows the keyword in red.
//
// n is the number of exact (case-sensitive, non-overlapping) occurrences of
// the keyword. With n > 0 the text is searched case-insensitively from the
// start n times, each search beginning after the previous match, and each
// match is coloured; a search that finds nothing ends the colouring. An
// empty keyword colours nothing.
//
// Ranges are in UTF-16 units, as attributed strings count, and always cover
// whole characters. Case is folded for ASCII and Latin-1 letters.

#include <string>
#include <vector>

#include "graphics/NSRange.h"

namespace SearchKeywordHighlight {
// Exact occurrences of `keyword` in `text`, non-overlapping; 0 for an empty
// keyword.
std::size_t exactOccurrences(const std::string& text, const std::string& keyword);
// The ranges to colour, first to last.
std::vector<NSRange> rangesToColour(const std::string& text, const std::string& keyword);
}  // namespace SearchKeywordHighlight
