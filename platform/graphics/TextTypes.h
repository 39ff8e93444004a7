/*
 * Defines two unscoped int enums and, for each, an alias with constants under the older names. An
 * alias is the same type, so values spelled either way go to the same functions and compare with
 * no conversion.
 */
#pragma once
// Text alignment and line-break modes of the platform's text drawing, with
// both the older UI... names and the NS... names (same values).

enum NSTextAlignment : int {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentCenter = 1,
  NSTextAlignmentRight = 2,
  // Neither this nor the next value has an older name.
  NSTextAlignmentJustified = 3,
  NSTextAlignmentNatural = 4,
};
using UITextAlignment = NSTextAlignment;
// Set from the enumerator, not from a number, so a changed value stays equal under both names.
inline constexpr UITextAlignment UITextAlignmentLeft = NSTextAlignmentLeft;
inline constexpr UITextAlignment UITextAlignmentCenter = NSTextAlignmentCenter;
inline constexpr UITextAlignment UITextAlignmentRight = NSTextAlignmentRight;

enum NSLineBreakMode : int {
  NSLineBreakByWordWrapping = 0,
  NSLineBreakByCharWrapping = 1,
  NSLineBreakByClipping = 2,
  NSLineBreakByTruncatingHead = 3,
  NSLineBreakByTruncatingTail = 4,
  NSLineBreakByTruncatingMiddle = 5,
};
using UILineBreakMode = NSLineBreakMode;
inline constexpr UILineBreakMode UILineBreakModeWordWrap = NSLineBreakByWordWrapping;
inline constexpr UILineBreakMode UILineBreakModeCharacterWrap = NSLineBreakByCharWrapping;
inline constexpr UILineBreakMode UILineBreakModeClip = NSLineBreakByClipping;
inline constexpr UILineBreakMode UILineBreakModeHeadTruncation = NSLineBreakByTruncatingHead;
inline constexpr UILineBreakMode UILineBreakModeTailTruncation = NSLineBreakByTruncatingTail;
inline constexpr UILineBreakMode UILineBreakModeMiddleTruncation = NSLineBreakByTruncatingMiddle;
