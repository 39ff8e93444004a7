/*
 * Draws a horizontal progress bar from theme images, back to front: stretched track, filled part,
 * overlay. Setting a value only stores it and asks for a redraw; the widths are worked out from
 * the bounds while drawing.
 */
#include "library/download/DownloadProgressView.h"

#include <algorithm>
#include <cmath>

#include "common/ThemeManager.h"

DownloadProgressView::DownloadProgressView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  setClipsToBounds(false);
}

void DownloadProgressView::setDownloadPercent(float percent) {
  // NaN and infinities count as 0; clamp alone would let NaN reach the width.
  downloadPercent_ = std::isfinite(percent) ? std::clamp(percent, 0.0f, 1.0f) : 0.0f;
  setNeedsDisplay();
}

void DownloadProgressView::drawRect(CGRect) {
  auto& theme = ThemeManager::sharedInstance();
  const CGFloat w = bounds().size.width;
  const CGFloat h = bounds().size.height;
  if (auto track = theme.imageNamed("dlmgr_download_progressbar_bg")) {
    if (auto stretched = track->stretchableImageWithLeftCapWidth(3, 3)) stretched->drawInRect(CGRectMake(0, 0, w - 1, h));
  }
  // Leaves 3 points free at each end: width 106 at 0.5 fills 50.
  const CGFloat filled = (w - 6) * downloadPercent_;
  if (filled > 0) {
    if (auto inner = theme.imageNamed("dlmgr_download_progressbar_inner")) {
      if (auto stretched = inner->stretchableImageWithLeftCapWidth(2, 2))
        stretched->drawInRect(CGRectMake(3, 3, filled, h - 6));
    }
  }
  if (auto sep = theme.imageNamed("dlmgr_download_progressbar_sep")) sep->drawInRect(CGRectMake(1, 3, w - 2, h - 6));
}
