#pragma once
// Query strings for the in-house request layer: a base URL followed by the
// pairs of a dictionary, in the dictionary's own order.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/Types.h"

class URLHelper {
 public:
  // The longest address taken from a reply that is asked for (bytes): an
  // address is a few hundred bytes; anything past a few KB is not one.
  static constexpr std::size_t kReplyAddressLimit = 4096;
  // An address from a reply (a cover, picture or avatar), joined from its
  // parts (a base path and a name, or one whole address): the joined text
  // when it is at most kReplyAddressLimit bytes long, else "" (no address:
  // nothing is asked for). The length is checked before anything is copied.
  static std::string addressFromReply(std::initializer_list<std::string_view> parts);
  static std::string addressFromReply(std::string_view address) { return addressFromReply({address}); }

  // The text percent-escaped as UTF-8, with ";/?:@&=$+{}<>," escaped too, and
  // "%" and "#" as well, so that a value arrives as it was given.
  static std::string _encodeString(const std::string& text);
  // The base, then "key=escaped value" for each pair: "?" before the first
  // when prefixed (nothing otherwise), "&" before every later one. String
  // values go as they are, other values as their JSON text.
  static std::string _queryStringWithBase(const std::string& base, const Json& parameters, bool prefixed);
  // The base unchanged without parameters, else the query with "?" first.
  static std::string getURL(const std::string& base, const Json& queryParameters);
  // The base, "?" before the first pair and "&" before the others, pairs
  // taken as they are (unescaped), even when the base already has a query.
  static std::string getURLAddQueryParameters(const std::string& base, const Json& addQueryParameters);
};
