#pragma once
// Digest and Base64 text of raw bytes.

#include <string>

#include "foundation/Types.h"

namespace NSDataAddtions {

// MD5 (RFC 1321) as 32 lower-case hex digits.
std::string md5Hash(const Data& data);
// Base64, standard alphabet, "=" padding, no line breaks; "" for no bytes.
std::string base64EncodedString(const Data& data);

}  // namespace NSDataAddtions
