#pragma once
// URL helpers: query strings as dictionaries and URLs from typed text.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/NSURL.h"
#include "foundation/Types.h"

namespace NSURLAdditions {

// Pieces split at "&"; a piece of exactly one "=" gives an entry whose value
// is percent-unescaped (UTF-8); a later key replaces an earlier one.
Json parseURLQueryString(std::string_view query);
// Blanks and tabs trimmed; empty gives nullopt; without "://" the URL
// "http://" + text; with it, the URL only when the scheme is http or https
// (any case).
std::optional<NSURL> smartURLForString(std::string_view text);

}  // namespace NSURLAdditions
