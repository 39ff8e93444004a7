/*
 * Assembles addresses as plain text. The query functions append a JSON object's pairs to a base
 * and return the base alone when given anything but an object; getURL escapes the values,
 * getURLAddQueryParameters does not. Keys are copied unescaped in both.
 */
#include "QuoralSDK/URLHelper.h"

#include "foundation/NSURL.h"

namespace {

// Calling dump() on a string would wrap it in quotes, so strings are taken out directly; the
// number 5 becomes 5 and a boolean true or false.
std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::string URLHelper::addressFromReply(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (auto part : parts) {
    length += part.size();
    // Tested after each part: a total of 4096 bytes passes, 4097 gives an empty address.
    if (length > kReplyAddressLimit) return {};
  }
  std::string address;
  address.reserve(length);
  for (auto part : parts) address += part;
  return address;
}

std::string URLHelper::_encodeString(const std::string& text) {
  // "%" and "#" are not in the classic set: a "%" would be read back as an
  // escape and a "#" would end the query, so both are escaped too.
  return NSURL::percentEscape(text, ";/?:@&=$+{}<>,%#");
}

std::string URLHelper::_queryStringWithBase(const std::string& base, const Json& parameters, bool prefixed) {
  std::string url = base;
  if (!parameters.is_object()) return url;
  bool first = true;
  for (const auto& [key, value] : parameters.items()) {
    if (first) {
      if (prefixed) url += '?';
    } else {
      url += '&';
    }
    first = false;
    // The value "a&b" under key k is added as k=a%26b, so its "&" does not start a new pair.
    url += key + "=" + _encodeString(textOf(value));
  }
  return url;
}

std::string URLHelper::getURL(const std::string& base, const Json& queryParameters) {
  if (!queryParameters.is_object() || queryParameters.empty()) return base;
  return _queryStringWithBase(base, queryParameters, true);
}

std::string URLHelper::getURLAddQueryParameters(const std::string& base, const Json& addQueryParameters) {
  std::string url = base;
  if (!addQueryParameters.is_object()) return url;
  bool first = true;
  for (const auto& [key, value] : addQueryParameters.items()) {
    url += first ? '?' : '&';
    first = false;
    url += key + "=" + textOf(value);
  }
  return url;
}
