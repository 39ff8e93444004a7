#pragma once
// Query strings for the in-house request layer: a base URL followed by the
// pairs of a dictionary, in the dictionary's own order.

#include <string>

#include "foundation/Types.h"

class URLHelper {
 public:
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
