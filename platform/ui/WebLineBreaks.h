#pragma once
// Where a page's text may break between lines, as the words and spaces the
// layout engine places one by one: spaces break; Chinese, Japanese and
// Korean characters break before and after each, except that closing
// punctuation (。，、」） and the like) never starts a line and opening
// punctuation (「（ and the like) never ends one - each stays with its
// neighbouring character.

#include <functional>
#include <string_view>

namespace WebLineBreaks {
// Calls `word` for each unbreakable piece and `space` for each space
// character, in order.
void split(std::string_view text, const std::function<void(std::string_view)>& word,
           const std::function<void(char)>& space);
}  // namespace WebLineBreaks
