#pragma once
// The JSON reply parser: `root` is the JSON value of the last reply that had
// any text (nullopt when that text was no JSON).

#include <optional>

#include "QuoralSDK/QKActionParser.h"
#include "foundation/Types.h"

class QKCommonJsonParser : public QKActionParser {
 public:
  // No text or an empty one: false, and the previous root stays. Otherwise
  // true, with the root read from the text.
  bool parse(const std::optional<std::string>& text) override;
  const std::optional<Json>& root() const { return root_; }

 private:
  std::optional<Json> root_;
};
