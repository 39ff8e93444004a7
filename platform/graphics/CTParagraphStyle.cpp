/*
 * Builds a paragraph style value from a list of settings, starting from the struct's defaults and
 * writing one field for each recognised setting. Settings are applied in list order, so when a
 * specifier comes twice the last one wins.
 */
#include "graphics/CTParagraphStyle.h"

#include <algorithm>

CTParagraphStyle CTParagraphStyleCreate(const std::vector<CTParagraphStyleSetting>& settings) {
  CTParagraphStyle style;
  for (const auto& s : settings) {
    switch (s.spec) {
      case kCTParagraphStyleSpecifierAlignment:
        // The number is cut to an integer and held to the enum's 0 to 4, so the cast gives a
        // declared alignment: 2.9 becomes 2 (centre), 7 becomes 4 (natural).
        style.alignment = CTTextAlignment(std::clamp(int(s.value), 0, 4));
        break;
      case kCTParagraphStyleSpecifierLineBreakMode:
        style.lineBreakMode = CTLineBreakMode(std::clamp(int(s.value), 0, 5));
        break;
      case kCTParagraphStyleSpecifierBaseWritingDirection:
        // Natural is -1 here, so the lower bound differs from the enums above.
        style.baseWritingDirection = CTWritingDirection(std::clamp(int(s.value), -1, 1));
        break;
      case kCTParagraphStyleSpecifierFirstLineHeadIndent: style.firstLineHeadIndent = s.value; break;
      case kCTParagraphStyleSpecifierHeadIndent: style.headIndent = s.value; break;
      case kCTParagraphStyleSpecifierTailIndent: style.tailIndent = s.value; break;
      case kCTParagraphStyleSpecifierDefaultTabInterval: style.defaultTabInterval = s.value; break;
      case kCTParagraphStyleSpecifierLineHeightMultiple: style.lineHeightMultiple = s.value; break;
      case kCTParagraphStyleSpecifierMaximumLineHeight: style.maximumLineHeight = s.value; break;
      case kCTParagraphStyleSpecifierMinimumLineHeight: style.minimumLineHeight = s.value; break;
      case kCTParagraphStyleSpecifierLineSpacing: style.lineSpacing = s.value; break;
      case kCTParagraphStyleSpecifierParagraphSpacing: style.paragraphSpacing = s.value; break;
      case kCTParagraphStyleSpecifierParagraphSpacingBefore: style.paragraphSpacingBefore = s.value; break;
      case kCTParagraphStyleSpecifierTabStops: break;
    }
  }
  return style;
}
