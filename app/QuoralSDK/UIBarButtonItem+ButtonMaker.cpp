/*
 * Builds bar button items by wrapping a custom button in each. The public functions differ only in
 * the title, image, background and insets they pass on; the button is put together in one helper,
 * so a change there reaches every style. The two fixed styles go through the title variant, which
 * forwards to that helper.
 */
#include "QuoralSDK/UIBarButtonItem+ButtonMaker.h"

#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace UIBarButtonItemButtonMaker {
namespace {

UIBarButtonItem::Ptr make(const std::optional<std::string>& title, const UIImage::Ptr& image,
                          const UIImage::Ptr& backgroundImage, UIEdgeInsets insets, TapCallback tap) {
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  if (title) button->setTitle(*title, UIControlStateNormal);
  if (image) button->setImage(image, UIControlStateNormal);
  button->setBackgroundImage(backgroundImage, UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  button->setTitleEdgeInsets(insets);
  // Sizing follows the title, image and font because it measures the content as it stands; a font
  // set afterwards would leave the frame fitted to the old text.
  button->sizeToFit();
  // With an empty callback no target is added, since calling an empty std::function throws.
  if (tap) button->addTarget(nullptr, std::function<void()>(std::move(tap)), UIControlEventTouchUpInside);
  return UIBarButtonItem::createWithCustomView(button);
}

}  // namespace

UIBarButtonItem::Ptr generateButtonWithTitle(const std::string& title, const UIImage::Ptr& backgroundImage,
                                             UIEdgeInsets titleEdgeInsets, TapCallback tap) {
  return make(title, nullptr, backgroundImage, titleEdgeInsets, std::move(tap));
}

UIBarButtonItem::Ptr generateButtonWithImage(const UIImage::Ptr& image, const UIImage::Ptr& backgroundImage,
                                             UIEdgeInsets titleEdgeInsets, TapCallback tap) {
  return make(std::nullopt, image, backgroundImage, titleEdgeInsets, std::move(tap));
}

UIBarButtonItem::Ptr generateBackStyleButtonWithTitle(const std::string& title, TapCallback tap) {
  // Insets run top, left, bottom, right, so the 5 moves the title in from the left.
  return generateButtonWithTitle(title, UIImage::imageNamed("t_btn_left.png"), UIEdgeInsetsMake(0, 5, 0, 0),
                                 std::move(tap));
}

UIBarButtonItem::Ptr generateNormalStyleButtonWithTitle(const std::string& title, TapCallback tap) {
  return generateButtonWithTitle(title, UIImage::imageNamed("t_btn_right.png"), UIEdgeInsetsZero, std::move(tap));
}

}  // namespace UIBarButtonItemButtonMaker
