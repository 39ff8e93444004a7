#pragma once
// Dates of the microblog API's texts.

#include <cstdint>

#include "foundation/Types.h"

namespace NSArrayAdditions {

// A date text ("Tue May 07 09:05:03 +0800 2013", or the RFC 822 form) as
// seconds since 1970; a JSON null counts as empty text; the default when
// the value is missing, not text, or matches neither form.
std::int64_t getTimeValueForKey(const Json& value, std::int64_t defaultValue);

}  // namespace NSArrayAdditions
