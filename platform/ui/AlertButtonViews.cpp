/*
 * Builds the small views that make up an alert's content, each returned configured but not yet
 * added to a parent. The caller chooses positions; only the label works out its own height.
 */
#include "ui/AlertButtonViews.h"

#include <cmath>

namespace AlertButtonViews {

UILabel::Ptr makeLabel(const std::string& text, const UIFont::Ptr& font, UIColor::Ptr color, CGFloat x, CGFloat y,
                       CGFloat width) {
  auto label = UILabel::create(CGRectMake(x, y, width, 0));
  label->setText(text);
  label->setFont(font);
  label->setTextColor(std::move(color));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(NSTextAlignmentCenter);
  // Zero lifts the line limit, so the measurement below can count wrapped lines.
  label->setNumberOfLines(0);
  const CGSize size = label->sizeThatFits({width, 10000});
  // The height is rounded up so a fractional result does not cut the last line: 40.3 becomes 41.
  // Empty text is forced to height 0 and takes no room in a stack.
  label->setFrame(CGRectMake(x, y, width, text.empty() ? 0 : std::ceil(size.height)));
  return label;
}

UIButton::Ptr makeButton(const std::string& title, CGRect frame, bool bold, UIColor::Ptr titleColor,
                         UIColor::Ptr background, std::function<void()> onTap) {
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame(frame);
  button->setTitle(title, UIControlStateNormal);
  button->setTitleColor(std::move(titleColor), UIControlStateNormal);
  button->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
  button->setBackgroundColor(std::move(background));
  button->addTarget(nullptr, std::move(onTap), UIControlEventTouchUpInside);
  return button;
}

UIView::Ptr makeLine(CGRect frame) {
  auto line = UIView::create(frame);
  line->setBackgroundColor(UIColor::colorWithWhite(0.78, 1));
  line->setUserInteractionEnabled(false);
  return line;
}

}  // namespace AlertButtonViews
