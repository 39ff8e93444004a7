/*
 * Turns reply text into a stored JSON value; true means text arrived, not that it parsed.
 */
#include "QuoralSDK/QKCommonJsonParser.h"
#include "foundation/JsonReading.h"

bool QKCommonJsonParser::parse(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  Json value = JsonReading::parse(*text);
  if (value.is_discarded()) root_.reset();
  else root_ = std::move(value);
  return true;
}
