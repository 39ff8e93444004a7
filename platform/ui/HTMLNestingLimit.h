#pragma once
// Bounds how deeply a page's elements nest before it is handed to the layout
// engine, whose parsing, styling and layout recurse once per level: a page of
// a hundred thousand nested elements would otherwise exhaust the stack.
//
// Start tags beyond the limit are dropped with their end tags; their text
// stays. Elements that never nest in practice (void elements, and p, li,
// td... whose start closes the previous one) are not counted. Text inside
// script, style, textarea and title, comments and quoted attribute values
// are copied as they are.

#include <cstddef>
#include <string>
#include <string_view>

namespace HTMLNestingLimit {
std::string apply(std::string_view html, std::size_t maxDepth);
}  // namespace HTMLNestingLimit
