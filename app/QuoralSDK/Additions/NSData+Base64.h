#pragma once
// Base64 decoding and encoding of raw bytes.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Types.h"

namespace NSDataBase64 {

// Whitespace and "=" are skipped wherever they stand; any other character
// outside the standard alphabet, non-ASCII text, or a final group of one
// character gives nullopt. Empty text gives empty data.
std::optional<Data> dataWithBase64EncodedString(std::string_view text);
std::string base64Encoding(const Data& data);

}  // namespace NSDataBase64
