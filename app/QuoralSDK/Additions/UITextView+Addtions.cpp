/*
 * Inserts a string at a text view's selection by cutting the current text into the parts before
 * and after it, measured in UTF-16 units, and setting the joined result.
 */
#include "QuoralSDK/Additions/UITextView+Addtions.h"

#include <algorithm>

#include "foundation/TextEncoding.h"
#include "ui/UITextView.h"

namespace UITextViewAddtions {

void insertString(UITextView& textView, const std::string& text) {
  const std::string& current = textView.text();
  const std::size_t total = TextEncoding::utf16Length(current);
  UITextRange16 selection = textView.selectedRange();
  // Clamps a selection that reaches past the text: with 5 units in all, location 4 and length 3
  // give start 4 and end 5.
  const std::size_t start = std::min(selection.location, total);
  const std::size_t end = std::min(start + selection.length, total);
  const std::string before = TextEncoding::utf16Substring(current, 0, start);
  const std::string after = TextEncoding::utf16Substring(current, end, total - end);
  const bool scrolling = textView.isScrollEnabled();
  textView.setScrollEnabled(false);
  textView.setText(before + text + after);
  textView.setScrollEnabled(scrolling);
  textView.setSelectedRange({TextEncoding::utf16Length(before) + TextEncoding::utf16Length(text), 0});
}

}  // namespace UITextViewAddtions
