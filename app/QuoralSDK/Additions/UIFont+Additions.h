#pragma once
// Font metrics the in-house widgets use.

#include "graphics/UIFont.h"

namespace UIFontAdditions {

// Ascender minus descender plus one point.
double LineHeight(const UIFont& font);

}  // namespace UIFontAdditions
