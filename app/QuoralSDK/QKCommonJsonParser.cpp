#include "QuoralSDK/QKCommonJsonParser.h"

bool QKCommonJsonParser::parse(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded()) root_.reset();
  else root_ = std::move(value);
  return true;
}
