/*
 * Places the text caret and paints it, leaving the context's other drawing state as it was.
 */
#include "ui/TextCaret.h"

#include <algorithm>

namespace TextCaret {

UIColor::Ptr color() { return UIColor::colorWithRGBA(0.26, 0.42, 0.95, 1); }

CGRect rectOnLine(CGRect line, CGFloat minX, CGFloat maxX) {
  // The inner max keeps the upper bound from falling below minX in a very narrow area. Between 0
  // and 100, x stops at 98.
  const CGFloat x = std::clamp(line.origin.x, minX, std::max(minX, maxX - kWidth));
  return CGRectMake(x, line.origin.y, kWidth, line.size.height);
}

void draw(const CGContextRef& context, CGRect caret) {
  if (!context) return;
  CGContextSaveGState(context);
  CGContextSetFillColorWithColor(context, color());
  CGContextFillRect(context, caret);
  CGContextRestoreGState(context);
}

}  // namespace TextCaret
