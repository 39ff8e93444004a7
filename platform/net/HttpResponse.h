#pragma once
// What came back for an HTTP request: the status, the headers in the order
// they arrived (of the last response when redirects were followed) and the
// body (empty for downloads to a file).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Types.h"

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  int statusCode = 0;
  std::string statusMessage;
  HttpHeaders headers;
  Data body;
  // The URL of the last response (after redirects).
  std::string url;
  // The body stopped at the request's limit (HttpBodyLimit::KeepStart).
  bool truncated = false;

  // The first header of that name (case-insensitive).
  std::optional<std::string> header(const std::string& name) const;
  bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// Case-insensitive ASCII comparison for header names.
bool httpHeaderNameEquals(const std::string& a, const std::string& b);
