/*
 * Forwards both conversions to Crypto, so digest and Base64 have one implementation to maintain.
 */
#include "QuoralSDK/Additions/NSData+Addtions.h"

#include "foundation/Crypto.h"

namespace NSDataAddtions {

std::string md5Hash(const Data& data) { return Crypto::md5Hex(data); }

std::string base64EncodedString(const Data& data) { return Crypto::base64Encode(data); }

}  // namespace NSDataAddtions
