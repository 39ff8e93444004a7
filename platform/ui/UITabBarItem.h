#pragma once
// UITabBarItem: what a tab bar shows for one screen: a title, an image, the
// image of the selected state, a tag and a badge text. A tab bar that shows
// the item lays itself out again when the item changes.

#include <memory>
#include <string>

#include "graphics/UIImage.h"

class UIView;

class UITabBarItem : public std::enable_shared_from_this<UITabBarItem> {
 public:
  using Ptr = std::shared_ptr<UITabBarItem>;

  static Ptr create(std::string title = "", UIImage::Ptr image = nullptr, int tag = 0) {
    return std::make_shared<UITabBarItem>(std::move(title), std::move(image), tag);
  }
  UITabBarItem(std::string title = "", UIImage::Ptr image = nullptr, int tag = 0)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
  virtual ~UITabBarItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; changed(); }
  const UIImage::Ptr& image() const { return image_; }
  void setImage(UIImage::Ptr image) { image_ = std::move(image); changed(); }
  // The image of the selected state; the plain image unless a subclass or
  // the owner gives another.
  virtual UIImage::Ptr selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
  void setSelectedImage(UIImage::Ptr image) { selectedImage_ = std::move(image); changed(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& badgeValue() const { return badgeValue_; }
  void setBadgeValue(const std::string& value) { badgeValue_ = value; changed(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; changed(); }

  // The bar showing this item (set by the bar).
  void setOwningBar(std::weak_ptr<UIView> bar) { bar_ = std::move(bar); }

 protected:
  void changed();

 private:
  std::string title_;
  UIImage::Ptr image_;
  UIImage::Ptr selectedImage_;
  int tag_ = 0;
  std::string badgeValue_;
  bool enabled_ = true;
  std::weak_ptr<UIView> bar_;
};
