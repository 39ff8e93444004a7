/*
 * Judges the text by its length and characters alone, without converting it.
 */
#include "TextChecks.h"

bool isNumber(const std::string& text) {
  return !text.empty() && text.size() < 9 && text.find_first_not_of("0123456789") == std::string::npos;
}
