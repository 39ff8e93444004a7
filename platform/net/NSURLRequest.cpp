/*
 * Looks up and edits a request's headers in their ordered list, matching names with
 * httpHeaderNameEquals and stopping at the first match; a new name goes to the end.
 */
#include "net/NSURLRequest.h"

std::string NSURLRequest::valueForHTTPHeaderField(const std::string& name) const {
  for (const auto& [key, value] : headers_) {
    if (httpHeaderNameEquals(key, name)) return value;
  }
  return "";
}

void NSMutableURLRequest::setValue(const std::string& value, const std::string& headerName) {
  for (auto& entry : headers_) {
    if (httpHeaderNameEquals(entry.first, headerName)) {
      // Only the value changes: the entry keeps its position and the spelling of its name.
      entry.second = value;
      return;
    }
  }
  headers_.emplace_back(headerName, value);
}

void NSMutableURLRequest::addValue(const std::string& value, const std::string& headerName) {
  for (auto& entry : headers_) {
    if (httpHeaderNameEquals(entry.first, headerName)) {
      entry.second += ", " + value;
      return;
    }
  }
  headers_.emplace_back(headerName, value);
}
