/*
 * Keeps the parameters in a plain vector searched from the front. Entries are added only through
 * setObject, whose replace-or-append keeps a key from appearing twice, so lookups can stop at the
 * first match.
 */
#include "shell/KoluDravoParams.h"

#include <algorithm>

KoluDravoParams::KoluDravoParams(std::initializer_list<std::pair<std::string, std::string>> texts) {
  // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3 ends as a=3,
  // b=2.
  for (const auto& [key, value] : texts) setObject(value, key);
}

void KoluDravoParams::setObject(KoluDravoParamValue value, const std::string& key) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (found != entries_.end()) {
    found->second = std::move(value);
  } else {
    entries_.emplace_back(key, std::move(value));
  }
}

void KoluDravoParams::removeObjectForKey(const std::string& key) {
  std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

// The pointer leads into the vector, so use it before the next set or removal.
const KoluDravoParamValue* KoluDravoParams::objectForKey(const std::string& key) const {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::string> KoluDravoParams::stringForKey(const std::string& key) const {
  const auto* value = objectForKey(key);
  if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}
