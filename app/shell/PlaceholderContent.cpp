/*
 * Puts a centred label on a view, themes both at once, and returns the token of an observer that
 * repeats the theming on each theme change.
 */
#include "shell/PlaceholderContent.h"

#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "ui/UILabel.h"

namespace {
// Lets applyTheme find the label again through the view, so the observer need hold only the view.
constexpr int kLabelTag = 4711;

void applyTheme(const UIView::Ptr& view) {
  view->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (auto label = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kLabelTag))) {
    label->setTextColor(ThemeManager::sharedInstance().titleColor());
  }
}
}  // namespace

ObserverToken PlaceholderContent::install(const UIView::Ptr& view, const std::string& text) {
  if (!view) return {};
  // Half of the 44 height is taken off the middle: in a view 480 high the label runs from 218 to
  // 262.
  auto label = UILabel::create(CGRectMake(0, view->bounds().size.height / 2 - 22, view->bounds().size.width, 44));
  label->setTag(kLabelTag);
  label->setText(text);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setFont(UIFont::systemFontOfSize(20));
  label->setBackgroundColor(UIColor::clearColor());
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                             UIViewAutoresizingFlexibleBottomMargin);
  view->addSubview(label);
  applyTheme(view);
  // Weak, so the observer does not keep a closed screen's view alive.
  std::weak_ptr<UIView> weak = view;
  return NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto alive = weak.lock()) applyTheme(alive);
  });
}
