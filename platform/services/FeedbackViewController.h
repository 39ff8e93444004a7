#pragma once
// The analytics service's feedback screen: a conversation with the service.
//
// A title bar (close on the left, the title in the middle), the thread of
// the user's own messages (right, in bubbles of the accent colour) and the
// service's replies (left) in the order they were written or arrived, and
// an input bar at the bottom (a text field and a send button) that rises
// above the keyboard. The thread is the one Analytics keeps on disk, so a
// reopened screen shows everything said so far. Closing dismisses the screen
// and posts AnalyticsFeedbackViewClosedNotification. While shown, the
// screen asks the service for new replies every kReplyPollSeconds, and each
// answer redraws the thread.
//
// The screen draws in the colours of a FeedbackStyle. The application hands
// a provider (and the name of the notification it posts when its look
// changes) through setStyleProvider; without one the screen uses the light
// default.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSTimer.h"
#include "graphics/UIColor.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"

struct FeedbackStyle {
  UIColor::Ptr background;      // behind the thread
  UIColor::Ptr barBackground;   // title bar and input bar
  UIColor::Ptr barText;         // title and the bar buttons
  UIColor::Ptr ownBubble;       // the user's messages
  UIColor::Ptr ownText;
  UIColor::Ptr replyBubble;     // the service's replies
  UIColor::Ptr replyText;
  UIColor::Ptr noteText;        // the empty thread's hint and the sending state
  UIColor::Ptr fieldBackground; // the text field
  UIColor::Ptr fieldText;
  UIColor::Ptr sendButton;      // the send button's face
  UIColor::Ptr sendText;

  // The light look used when the application hands none.
  static FeedbackStyle light();
};

class FeedbackViewController : public UIViewController {
 public:
  // Tags of the views, for tests and scripts.
  static constexpr int kCloseButtonTag = 9101;
  static constexpr int kSendButtonTag = 9102;
  static constexpr int kTextFieldTag = 9103;
  static constexpr int kThreadViewTag = 9104;
  static constexpr int kTitleLabelTag = 9105;
  static constexpr double kBarHeight = 44;
  static constexpr double kInputBarHeight = 48;
  // While the screen is shown it asks for new replies this often, so that
  // a reply appears in the thread as it arrives.
  static constexpr double kReplyPollSeconds = 5;

  using StyleProvider = std::function<FeedbackStyle()>;
  // The look of every feedback screen, asked when a screen loads and again
  // whenever `changedNotification` (if not empty) is posted.
  static void setStyleProvider(StyleProvider provider, std::string changedNotification = "");
  static FeedbackStyle currentStyle();

  FeedbackViewController() = default;
  ~FeedbackViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The close button: dismisses the screen, then posts the closed notification.
  void close();
  // The send button: posts the field's text and shows it in the thread.
  void send();

  const UITextField::Ptr& textField() const { return textField_; }
  const UIScrollView::Ptr& threadView() const { return threadView_; }
  const UIButton::Ptr& sendButton() const { return sendButton_; }
  const UIButton::Ptr& closeButton() const { return closeButton_; }
  // The texts of the thread's bubbles, top to bottom, each with "我：" or
  // "回复：" before it (for tests and scripts).
  std::vector<std::string> threadTexts() const;

 private:
  void refreshThread();
  void applyStyle();
  void layoutForKeyboard(double keyboardHeight, double duration);

  UIView::Ptr titleBar_;
  UILabel::Ptr titleLabel_;
  UIScrollView::Ptr threadView_;
  UIView::Ptr inputBar_;
  UIView::Ptr fieldFace_;
  UITextField::Ptr textField_;
  UIButton::Ptr sendButton_;
  UIButton::Ptr closeButton_;
  struct Bubble {
    UIView::Ptr face;
    UILabel::Ptr label;
    bool own = false;
    bool note = false;
  };
  std::vector<Bubble> bubbles_;
  std::vector<ObserverToken> observers_;
  double keyboardHeight_ = 0;
  std::shared_ptr<NSTimer> replyPoll_;
};
