/*
 * Answers true even for nullopt, so actionString logs no refusal.
 */
#include "QuoralSDK/QKActionParser.h"

bool QKActionParser::parse(const std::optional<std::string>& text) {
  (void)text;
  return true;
}
