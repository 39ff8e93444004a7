#pragma once
// UIButton: a control with a title, an image and a background image per
// control state, laid out inside its content edge insets.
//
// Values per state fall back as on the platform: the exact state, then (for
// highlighted|selected) selected, then normal.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"
#include "ui/UIControl.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

enum UIButtonType : int {
  UIButtonTypeCustom = 0,
  UIButtonTypeRoundedRect = 1,
  UIButtonTypeDetailDisclosure = 2,
  UIButtonTypeInfoLight = 3,
  UIButtonTypeInfoDark = 4,
  UIButtonTypeContactAdd = 5,
};

class UIButton : public UIControl {
 public:
  using Ptr = std::shared_ptr<UIButton>;

  static Ptr buttonWithType(UIButtonType type);
  static Ptr create(CGRect frame = CGRectZero);
  explicit UIButton(CGRect frame = CGRectZero, UIButtonType type = UIButtonTypeCustom);

  UIButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(UIColor::Ptr color, unsigned state);
  UIColor::Ptr titleColorForState(unsigned state) const;
  void setTitleShadowColor(UIColor::Ptr color, unsigned state);
  UIColor::Ptr titleShadowColorForState(unsigned state) const;
  void setImage(UIImage::Ptr image, unsigned state);
  UIImage::Ptr imageForState(unsigned state) const;
  void setBackgroundImage(UIImage::Ptr image, unsigned state);
  UIImage::Ptr backgroundImageForState(unsigned state) const;

  // For the current state.
  std::string currentTitle() const { return titleForState(state()).value_or(""); }
  UIColor::Ptr currentTitleColor() const { return titleColorForState(state()); }
  UIImage::Ptr currentImage() const { return imageForState(state()); }
  UIImage::Ptr currentBackgroundImage() const { return backgroundImageForState(state()); }

  // The label and image view the button shows (created with the button).
  const UILabel::Ptr& titleLabel();
  const UIImageView::Ptr& imageView();
  // The background image view, behind everything else.
  const UIImageView::Ptr& backgroundImageView();

  UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets) { contentInsets_ = insets; setNeedsLayout(); }
  UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets insets) { titleInsets_ = insets; setNeedsLayout(); }
  UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets) { imageInsets_ = insets; setNeedsLayout(); }
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
  bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool on) { adjustsImageWhenDisabled_ = on; }
  bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }
  bool reversesTitleShadowWhenHighlighted() const { return reversesTitleShadow_; }
  void setReversesTitleShadowWhenHighlighted(bool on) { reversesTitleShadow_ = on; }
  // True while the image is drawn darkened (highlighted or disabled and the
  // matching adjusts flag on, with no image of its own for that state).
  bool isImageAdjusted() const;

  // Layout rects, in bounds space.
  virtual CGRect contentRectForBounds(CGRect bounds) const;
  virtual CGRect titleRectForContentRect(CGRect contentRect) const;
  virtual CGRect imageRectForContentRect(CGRect contentRect) const;
  virtual CGRect backgroundRectForBounds(CGRect bounds) const { return bounds; }

  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  // A rounded-rect button without a background image draws its rounded
  // border, filled while highlighted.
  void drawRect(CGRect rect) override;

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  static T lookup(const std::map<unsigned, T>& table, unsigned state);
  void ensureSubviews();
  void applyState();
  CGSize titleSize() const;
  CGSize imageSize() const;

  UIButtonType type_;
  std::map<unsigned, std::optional<std::string>> titles_;
  std::map<unsigned, UIColor::Ptr> titleColors_;
  std::map<unsigned, UIColor::Ptr> shadowColors_;
  std::map<unsigned, UIImage::Ptr> images_;
  std::map<unsigned, UIImage::Ptr> backgroundImages_;
  UILabel::Ptr titleLabel_;
  UIImageView::Ptr imageView_;
  UIImageView::Ptr backgroundView_;
  UIEdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool adjustsImageWhenDisabled_ = true;
  bool showsTouchWhenHighlighted_ = false;
  bool reversesTitleShadow_ = false;
};
