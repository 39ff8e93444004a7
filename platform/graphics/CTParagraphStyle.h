#pragma once
// Core Text paragraph settings, as a plain value. Build one directly or from
// a list of settings (CTParagraphStyleCreate), as the platform does.

#include <cstdint>
#include <vector>

enum CTTextAlignment : uint8_t {
  kCTTextAlignmentLeft = 0,
  kCTTextAlignmentRight = 1,
  kCTTextAlignmentCenter = 2,
  kCTTextAlignmentJustified = 3,
  kCTTextAlignmentNatural = 4,
};
inline constexpr CTTextAlignment kCTLeftTextAlignment = kCTTextAlignmentLeft;
inline constexpr CTTextAlignment kCTRightTextAlignment = kCTTextAlignmentRight;
inline constexpr CTTextAlignment kCTCenterTextAlignment = kCTTextAlignmentCenter;
inline constexpr CTTextAlignment kCTJustifiedTextAlignment = kCTTextAlignmentJustified;
inline constexpr CTTextAlignment kCTNaturalTextAlignment = kCTTextAlignmentNatural;

// In a framesetter, the truncating and clipping modes keep each paragraph on
// one line (cut at the frame's width); the wrapping modes wrap.
enum CTLineBreakMode : uint8_t {
  kCTLineBreakByWordWrapping = 0,
  kCTLineBreakByCharWrapping = 1,
  kCTLineBreakByClipping = 2,
  kCTLineBreakByTruncatingHead = 3,
  kCTLineBreakByTruncatingTail = 4,
  kCTLineBreakByTruncatingMiddle = 5,
};

enum CTWritingDirection : int8_t {
  kCTWritingDirectionNatural = -1,
  kCTWritingDirectionLeftToRight = 0,
  kCTWritingDirectionRightToLeft = 1,
};

enum CTParagraphStyleSpecifier : uint32_t {
  kCTParagraphStyleSpecifierAlignment = 0,
  kCTParagraphStyleSpecifierFirstLineHeadIndent = 1,
  kCTParagraphStyleSpecifierHeadIndent = 2,
  kCTParagraphStyleSpecifierTailIndent = 3,
  kCTParagraphStyleSpecifierTabStops = 4,
  kCTParagraphStyleSpecifierDefaultTabInterval = 5,
  kCTParagraphStyleSpecifierLineBreakMode = 6,
  kCTParagraphStyleSpecifierLineHeightMultiple = 7,
  kCTParagraphStyleSpecifierMaximumLineHeight = 8,
  kCTParagraphStyleSpecifierMinimumLineHeight = 9,
  kCTParagraphStyleSpecifierLineSpacing = 10,
  kCTParagraphStyleSpecifierParagraphSpacing = 11,
  kCTParagraphStyleSpecifierParagraphSpacingBefore = 12,
  kCTParagraphStyleSpecifierBaseWritingDirection = 13,
};

struct CTParagraphStyle {
  CTTextAlignment alignment = kCTTextAlignmentNatural;
  CTLineBreakMode lineBreakMode = kCTLineBreakByWordWrapping;
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  // > 0: distance of the line end from the leading margin; <= 0: from the trailing margin.
  double tailIndent = 0;
  double defaultTabInterval = 0;
  double lineHeightMultiple = 0;  // 0: natural
  double maximumLineHeight = 0;   // 0: no limit
  double minimumLineHeight = 0;
  double lineSpacing = 0;         // added between lines
  double paragraphSpacing = 0;
  double paragraphSpacingBefore = 0;
  CTWritingDirection baseWritingDirection = kCTWritingDirectionNatural;
  bool operator==(const CTParagraphStyle&) const = default;
};

// One setting; enumerated values (alignment, break mode, direction) are given as numbers.
struct CTParagraphStyleSetting {
  CTParagraphStyleSpecifier spec;
  double value;
};

// Unknown specifiers (tab stops) are ignored.
CTParagraphStyle CTParagraphStyleCreate(const std::vector<CTParagraphStyleSetting>& settings);
