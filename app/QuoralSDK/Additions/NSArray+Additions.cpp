/*
 * Turns a JSON date text into seconds through parseDateText, with the caller's default for
 * whatever cannot be read.
 */
#include "QuoralSDK/Additions/NSArray+Additions.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

namespace NSArrayAdditions {

std::int64_t getTimeValueForKey(const Json& value, std::int64_t defaultValue) {
  if (!value.is_string()) return defaultValue;
  return NSDictionaryAdditions::parseDateText(value.get<std::string>()).value_or(defaultValue);
}

}  // namespace NSArrayAdditions
