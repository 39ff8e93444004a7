#pragma once
// UIBarButtonItem: an item of a navigation bar or toolbar: a title, an image,
// a system item or a custom view, with one action callback.
//
// Items are not views: a bar shows `view()`, which is the custom view when
// one is set, else a button the item makes once and keeps up to date. The
// action runs when that button is tapped (or sendAction is called) while the
// item is enabled. The action must capture its owner weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"
#include "ui/UIView.h"

class UIButton;

enum UIBarButtonItemStyle : int {
  UIBarButtonItemStylePlain = 0,
  UIBarButtonItemStyleBordered = 1,
  UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : int {
  UIBarButtonSystemItemDone = 0,
  UIBarButtonSystemItemCancel,
  UIBarButtonSystemItemEdit,
  UIBarButtonSystemItemSave,
  UIBarButtonSystemItemAdd,
  UIBarButtonSystemItemFlexibleSpace,
  UIBarButtonSystemItemFixedSpace,
  UIBarButtonSystemItemCompose,
  UIBarButtonSystemItemReply,
  UIBarButtonSystemItemAction,
  UIBarButtonSystemItemOrganize,
  UIBarButtonSystemItemBookmarks,
  UIBarButtonSystemItemSearch,
  UIBarButtonSystemItemRefresh,
  UIBarButtonSystemItemStop,
  UIBarButtonSystemItemCamera,
  UIBarButtonSystemItemTrash,
  UIBarButtonSystemItemPlay,
  UIBarButtonSystemItemPause,
  UIBarButtonSystemItemRewind,
  UIBarButtonSystemItemFastForward,
  UIBarButtonSystemItemUndo,
  UIBarButtonSystemItemRedo,
  UIBarButtonSystemItemPageCurl,
};

class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
 public:
  using Ptr = std::shared_ptr<UIBarButtonItem>;
  using Action = std::function<void(UIBarButtonItem& item)>;

  static Ptr createWithTitle(std::string title, UIBarButtonItemStyle style, Action action = {});
  static Ptr createWithImage(UIImage::Ptr image, UIBarButtonItemStyle style, Action action = {});
  static Ptr createWithImage(UIImage::Ptr image, UIImage::Ptr landscapeImagePhone, UIBarButtonItemStyle style,
                             Action action);
  static Ptr createWithBarButtonSystemItem(UIBarButtonSystemItem item, Action action = {});
  static Ptr createWithCustomView(UIView::Ptr view);
  UIBarButtonItem() = default;
  virtual ~UIBarButtonItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const UIImage::Ptr& image() const { return image_; }
  void setImage(UIImage::Ptr image);
  const UIImage::Ptr& landscapeImagePhone() const { return landscapeImage_; }
  void setLandscapeImagePhone(UIImage::Ptr image) { landscapeImage_ = std::move(image); }
  UIBarButtonItemStyle style() const { return style_; }
  void setStyle(UIBarButtonItemStyle style) { style_ = style; }
  std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
  bool isFlexibleSpace() const { return systemItem_ == UIBarButtonSystemItemFlexibleSpace; }
  bool isFixedSpace() const { return systemItem_ == UIBarButtonSystemItemFixedSpace; }
  const UIView::Ptr& customView() const { return customView_; }
  void setCustomView(UIView::Ptr view);
  // Width of a fixed space (and of the item when above 0).
  CGFloat width() const { return width_; }
  void setWidth(CGFloat width) { width_ = width; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const UIColor::Ptr& tintColor() const { return tintColor_; }
  void setTintColor(UIColor::Ptr color) { tintColor_ = std::move(color); }
  void setBackgroundImage(UIImage::Ptr image, unsigned state);

  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }
  // Runs the action when the item is enabled.
  void sendAction();

  // What a bar shows for this item: the custom view, else the item's button
  // (nullptr for spaces).
  UIView::Ptr view();
  // The size the item takes in a bar.
  CGSize preferredSize();

 private:
  void updateButton();

  std::string title_;
  UIImage::Ptr image_;
  UIImage::Ptr landscapeImage_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
  std::optional<UIBarButtonSystemItem> systemItem_;
  UIView::Ptr customView_;
  std::shared_ptr<UIButton> button_;
  CGFloat width_ = 0;
  bool enabled_ = true;
  int tag_ = 0;
  UIColor::Ptr tintColor_;
  Action action_;
};
