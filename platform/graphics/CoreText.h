#pragma once
// The Core Text stand-in: a framesetter lays out an attributed string (Pango
// underneath) to suggest a frame size or make a frame in a rectangle; a frame
// draws into a context.
//
// Coordinates follow Core Text: a frame's rectangle and its line origins are
// in a y-up space, so callers flip the context first (translate by the
// height, scale by 1 and -1) to see the text upright in a y-down context.

#include <memory>
#include <vector>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/Geometry.h"
#include "graphics/NSAttributedString.h"

class CTFramesetter;
class CTFrame;
using CTFramesetterRef = std::shared_ptr<CTFramesetter>;
using CTFrameRef = std::shared_ptr<CTFrame>;

// The deepest Core Text lays out, in points: a frame taller than this, and a
// size suggested for a taller height or for none, hold only the lines that
// end above it (a suggested size is at most this high, and its fit range
// ends with its last line), so that a text of any length costs at most what
// this many points of lines cost. Lines are also never wrapped wider than
// the widest line a layout measures (8192 points).
inline constexpr double kCoreTextMaxLaidOutHeight = 8192;

// The framesetter keeps a copy of the string (sharing its text).
CTFramesetterRef CTFramesetterCreateWithAttributedString(const NSAttributedString& string);

// The size the string's range needs within constraints (a zero range length
// means to the end); the lines that do not fit the height are left out and
// fitRange, when given, receives the range that fits.
CGSize CTFramesetterSuggestFrameSizeWithConstraints(const CTFramesetterRef& framesetter, CFRange stringRange,
                                                    CGSize constraints, CFRange* fitRange = nullptr);

// A frame of the range laid out in the path's bounding box.
CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange,
                                    const CGPathRef& path);
CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange stringRange, CGRect rect);

// The range whose lines fit in the frame.
CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame);
CFRange CTFrameGetStringRange(const CTFrameRef& frame);
std::size_t CTFrameGetLineCount(const CTFrameRef& frame);
// Baseline origins of the visible lines, relative to the frame rectangle's
// origin, y up (the first line has the largest y).
std::vector<CGPoint> CTFrameGetLineOrigins(const CTFrameRef& frame);
CGRect CTFrameGetFrameRect(const CTFrameRef& frame);

// Draws the visible lines in the context's current y-up user space; each
// run in its colour attribute (black when none).
void CTFrameDraw(const CTFrameRef& frame, const CGContextRef& context);
