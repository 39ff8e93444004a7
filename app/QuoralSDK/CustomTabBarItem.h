#pragma once
// A tab bar item whose selected-state image is the one its owner sets as
// the custom highlighted image.

#include <memory>

#include "ui/UITabBarItem.h"

class CustomTabBarItem : public UITabBarItem {
 public:
  using Ptr = std::shared_ptr<CustomTabBarItem>;
  using UITabBarItem::UITabBarItem;

  static Ptr create(std::string title = "", UIImage::Ptr image = nullptr, int tag = 0) {
    return std::make_shared<CustomTabBarItem>(std::move(title), std::move(image), tag);
  }

  const UIImage::Ptr& customHighlightedImage() const { return customHighlightedImage_; }
  void setCustomHighlightedImage(UIImage::Ptr image) {
    customHighlightedImage_ = std::move(image);
    changed();
  }
  UIImage::Ptr selectedImage() const override { return customHighlightedImage_; }

 private:
  UIImage::Ptr customHighlightedImage_;
};
