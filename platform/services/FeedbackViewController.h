#pragma once
// The analytics service's feedback screen: the replies received so far, a
// text field for a new message, a send button and a close button. Closing
// dismisses the screen and posts AnalyticsFeedbackViewClosedNotification.

#include <memory>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"

class FeedbackViewController : public UIViewController {
 public:
  // Tags of the views, for tests and scripts.
  static constexpr int kCloseButtonTag = 9101;
  static constexpr int kSendButtonTag = 9102;
  static constexpr int kTextFieldTag = 9103;
  static constexpr int kThreadLabelTag = 9104;

  FeedbackViewController() = default;

  void loadView() override;
  void viewDidLoad() override;

  // The close button: dismisses the screen, then posts the closed notification.
  void close();
  // The send button: posts the field's text and shows it in the thread.
  void send();

  const UITextField::Ptr& textField() const { return textField_; }
  const UILabel::Ptr& threadLabel() const { return threadLabel_; }

 private:
  void refreshThread();

  UITextField::Ptr textField_;
  UILabel::Ptr threadLabel_;
  UIButton::Ptr sendButton_;
  UIButton::Ptr closeButton_;
  std::vector<std::string> sent_;
  ObserverToken repliesObserver_;
};
