#pragma once
// UIAlertView: a titled message with buttons, shown as a dimming view over
// the key window with a centred box (title, message, the text fields of its
// style, a row of two buttons or a column of others). A tap on a drawn
// button presses it; a tap elsewhere on the dimming view does nothing. Buttons are numbered as on the platform: the cancel button
// first (index 0) when there is one, then the others in order.
//
// A press (pressButtonAtIndex, or dismissWithClickedButtonIndex) tells the
// delegate clickedButtonAtIndex, willDismiss and didDismiss, and runs the
// blocks; dismissAnimated takes the alert away without reporting a press.
// The delegate is held weakly; a shown alert is kept alive by the list of
// visible alerts until it is dismissed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIView.h"

class UIAlertView;
class UITextField;

class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(UIAlertView& alert, int index) { (void)alert; (void)index; }
  virtual void willPresentAlertView(UIAlertView& alert) { (void)alert; }
  virtual void didPresentAlertView(UIAlertView& alert) { (void)alert; }
  virtual void willDismissWithButtonIndex(UIAlertView& alert, int index) { (void)alert; (void)index; }
  virtual void didDismissWithButtonIndex(UIAlertView& alert, int index) { (void)alert; (void)index; }
  virtual void alertViewCancel(UIAlertView& alert) { (void)alert; }
};

enum UIAlertViewStyle : int {
  UIAlertViewStyleDefault = 0,
  UIAlertViewStyleSecureTextInput = 1,
  UIAlertViewStylePlainTextInput = 2,
  UIAlertViewStyleLoginAndPasswordInput = 3,
};

class UIAlertView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIAlertView>;
  using ButtonBlock = std::function<void(UIAlertView& alert, int buttonIndex)>;
  static constexpr double kAnimationDuration = 0.2;

  // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
  static Ptr create(const std::string& title, const std::string& message,
                    std::weak_ptr<UIAlertViewDelegate> delegate = {}, const std::string& cancelButtonTitle = "",
                    const std::vector<std::string>& otherButtonTitles = {});
  UIAlertView();

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  const std::string& message() const { return message_; }
  void setMessage(const std::string& message) { message_ = message; }
  std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Appends a button; answers its index.
  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  int firstOtherButtonIndex() const;

  UIAlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(UIAlertViewStyle style);
  // The text fields of the input styles (nullptr when none at `index`).
  std::shared_ptr<UITextField> textFieldAtIndex(int index) const;

  // Block callbacks, run after the delegate's.
  void setClickedButtonBlock(ButtonBlock block) { clickedBlock_ = std::move(block); }
  void setDidDismissBlock(ButtonBlock block) { didDismissBlock_ = std::move(block); }

  bool isVisible() const { return visible_; }
  // Shows the alert over the key window.
  void show();
  // A press of button `index` (as the user would), then dismissal.
  void pressButtonAtIndex(int index);
  // Dismisses as if button `index` was pressed (the delegate hears the press).
  void dismissWithClickedButtonIndex(int index, bool animated);
  // Takes the alert away without reporting any press.
  void dismissAnimated(bool animated);

  // The drawn box and the button that presses `index` (nullptr until shown).
  std::shared_ptr<UIView> boxView() const { return box_; }
  std::shared_ptr<UIView> buttonViewAtIndex(int index) const;

  // Alerts on screen, oldest first.
  static std::vector<Ptr> visibleAlerts();
  static Ptr topVisibleAlert();

 private:
  void finishDismiss(int index, bool report, bool animated);
  // Builds the box: title, message, text fields and buttons, centred in `area`.
  void buildBox(CGRect area);

  std::string title_;
  std::string message_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  UIAlertViewStyle style_ = UIAlertViewStyleDefault;
  std::vector<std::shared_ptr<UITextField>> textFields_;
  std::weak_ptr<UIAlertViewDelegate> delegate_;
  ButtonBlock clickedBlock_;
  ButtonBlock didDismissBlock_;
  bool visible_ = false;
  std::shared_ptr<UIView> box_;
  std::vector<std::shared_ptr<UIView>> buttonViews_;
};
