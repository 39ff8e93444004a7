#pragma once
// UIActionSheet: a list of choices sliding up over the window. Buttons are
// numbered as on the phone: the destructive button first (index 0) when
// there is one, then the others, then the cancel button last.
// Presses and dismissal work as for UIAlertView.
//
// While shown, the sheet covers its window: the screen behind it dims and a
// tap outside the panel of buttons does nothing (as on a phone, where only a
// button, the cancel one included, leaves the sheet).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIView.h"

class UIActionSheet;

class UIActionSheetDelegate {
 public:
  virtual ~UIActionSheetDelegate() = default;
  virtual void clickedButtonAtIndex(UIActionSheet& sheet, int index) { (void)sheet; (void)index; }
  virtual void willPresentActionSheet(UIActionSheet& sheet) { (void)sheet; }
  virtual void didPresentActionSheet(UIActionSheet& sheet) { (void)sheet; }
  virtual void willDismissWithButtonIndex(UIActionSheet& sheet, int index) { (void)sheet; (void)index; }
  virtual void didDismissWithButtonIndex(UIActionSheet& sheet, int index) { (void)sheet; (void)index; }
  virtual void actionSheetCancel(UIActionSheet& sheet) { (void)sheet; }
};

class UIActionSheet : public UIView {
 public:
  using Ptr = std::shared_ptr<UIActionSheet>;
  using ButtonBlock = std::function<void(UIActionSheet& sheet, int buttonIndex)>;
  static constexpr double kAnimationDuration = 0.3;
  // How dark the screen behind a shown sheet gets.
  static constexpr double kDimmingAlpha = 0.4;

  // initWithTitle:delegate:cancelButtonTitle:destructiveButtonTitle:otherButtonTitles:
  static Ptr create(const std::string& title, std::weak_ptr<UIActionSheetDelegate> delegate,
                    const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                    const std::vector<std::string>& otherButtonTitles = {});
  UIActionSheet();

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }

  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }
  int firstOtherButtonIndex() const;

  void setClickedButtonBlock(ButtonBlock block) { clickedBlock_ = std::move(block); }
  void setDidDismissBlock(ButtonBlock block) { didDismissBlock_ = std::move(block); }

  bool isVisible() const { return visible_; }
  // Shows the sheet at the bottom of `view`'s window (showInView:); nullptr: the key window.
  void showInView(const UIView::Ptr& view);
  void pressButtonAtIndex(int index);
  void dismissWithClickedButtonIndex(int index, bool animated);
  void dismissAnimated(bool animated);

  static std::vector<Ptr> visibleSheets();
  static Ptr topVisibleSheet();
  // The drawn button that presses `index` (nullptr until shown).
  std::shared_ptr<UIView> buttonViewAtIndex(int index) const;
  // The panel of buttons that slides up (nullptr until shown).
  std::shared_ptr<UIView> panelView() const { return panel_; }

 private:
  void finishDismiss(int index, bool report, bool animated);
  // The title row and one drawn button per row, `width` wide.
  void buildRows(CGFloat width);

  std::string title_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  std::weak_ptr<UIActionSheetDelegate> delegate_;
  ButtonBlock clickedBlock_;
  ButtonBlock didDismissBlock_;
  bool visible_ = false;
  std::vector<std::shared_ptr<UIView>> buttonViews_;
  std::shared_ptr<UIView> dimming_;
  std::shared_ptr<UIView> panel_;
};
