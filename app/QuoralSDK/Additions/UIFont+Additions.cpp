/*
 * Works out line height: ascender 12 and descender -3 give 16.
 */
#include "QuoralSDK/Additions/UIFont+Additions.h"

namespace UIFontAdditions {

double LineHeight(const UIFont& font) { return font.ascender() - font.descender() + 1.0; }

}  // namespace UIFontAdditions
