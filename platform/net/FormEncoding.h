#pragma once
// Form bodies: URL-encoded fields and multipart/form-data, fields in the
// order given.

#include <string>
#include <vector>

#include "foundation/Types.h"
#include "net/HttpResponse.h"

struct HttpFilePart;

namespace FormEncoding {
// Escapes everything except ASCII letters, digits and "-._~".
std::string escape(const std::string& text);
// "k=v&k2=v2" with both sides escaped.
std::string urlEncoded(const HttpHeaders& fields);
Data multipart(const HttpHeaders& fields, const std::vector<HttpFilePart>& files, const std::string& boundary);
}  // namespace FormEncoding
