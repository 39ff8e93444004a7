#pragma once
// Text-view helpers.

#include <string>

class UITextView;

namespace UITextViewAddtions {

// Replaces the selected range with `text` (scrolling off while the text is
// set) and puts the caret right after it. Ranges count UTF-16 units.
void insertString(UITextView& textView, const std::string& text);

}  // namespace UITextViewAddtions
