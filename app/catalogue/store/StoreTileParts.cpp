/*
 * Makes the caption bar and finds its label again by tag, so that callers need to keep only the
 * bar.
 */
#include "catalogue/store/StoreTileParts.h"

#include "common/ListRowParts.h"
#include "common/ThemeManager.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "ui/CAAnimation.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace StoreTileParts {

std::shared_ptr<UIView> makeCaptionBar(double top, double width, double labelX, double labelWidth, double height) {
  auto bar = UIView::create(CGRectMake(0, top, width, height));
  // Once slid up, the bar lies over the cover button; touches on it must still reach the button.
  bar->setUserInteractionEnabled(false);
  applyCaptionBarTheme(*bar);
  auto label = UILabel::create(CGRectMake(labelX, 0, labelWidth, height));
  label->setTag(kCaptionLabelTag);
  label->setFont(UIFont::systemFontOfSize(13));
  label->setTextAlignment(NSTextAlignmentLeft);
  label->setBackgroundColor(UIColor::clearColor());
  bar->addSubview(label);
  return bar;
}

// Null when there is no bar, no view with the tag, or the tagged view is not a UILabel, so callers
// test the result.
std::shared_ptr<UILabel> captionLabel(const std::shared_ptr<UIView>& bar) {
  return bar ? std::dynamic_pointer_cast<UILabel>(bar->viewWithTag(kCaptionLabelTag)) : nullptr;
}

void applyCaptionBarTheme(UIView& bar) {
  // The alpha goes into the background colour, not the view, so the label's text stays fully
  // opaque.
  bar.setBackgroundColor(ThemeManager::sharedInstance().bookCoverTitleBgColor()->colorWithAlphaComponent(0.7));
}

void fadeIn(UIView& view) { ListRowParts::fadeIn(view); }

bool hasArea(const std::shared_ptr<UIImage>& image) {
  return image && image->size().width > 0 && image->size().height > 0;
}

}  // namespace StoreTileParts
