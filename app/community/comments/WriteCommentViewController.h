#pragma once
// The writer panel for a new comment on a comic or a reply to a comment:
// laid over the whole main window (its view is added to the window, not
// presented), with the keyboard up. It counts characters (UTF-16 units)
// against 500, offers the Dravo option and, for new comments, the author
// option (which only ever is on together with Dravo), and sends through the
// comment requests of the common kit. Text that was not sent stays for the
// next showing.
//
// Its opener is any screen that answers WriteCommentHost (the comic, the
// chapter and the comment answered); the writer also tells it when it
// closes (WriteCommentClosing) and asks it to reload after an answer
// (CommentListReloading), each only when the opener answers that. The
// opener is not retained.
//
// An answer counts only with a 2xx status and a JSON object for a body: any
// other answer is a failure that keeps the text and shows the failure
// notice, while an empty JSON object counts as sent.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

class CoreTextLabel;
class UIImageView;

// What the writer reads of its opener when it is created.
class WriteCommentHost {
 public:
  virtual ~WriteCommentHost() = default;
  virtual const std::string& bookId() const = 0;
  virtual const std::string& lastReadChapterId() const = 0;
  virtual const std::string& selectedParentCommentId() const = 0;
};

// An opener that reloads its list from the first page after each answer.
class CommentListReloading {
 public:
  virtual ~CommentListReloading() = default;
  virtual void requestCommentsData(bool refresh) = 0;
};

// An opener told when the panel closes.
class WriteCommentClosing {
 public:
  virtual ~WriteCommentClosing() = default;
  virtual void backFromWriteCommentView() = 0;
};

class WriteCommentViewController : public StatisticsViewController, public UITextViewDelegate {
 public:
  using Ptr = std::shared_ptr<WriteCommentViewController>;
  static constexpr int kMaxLength = 500;
  static constexpr double kFadeSeconds = 0.3;
  static constexpr double kDimmedAlpha = 0.5;
  static constexpr double kPortraitPanelHeight = 130;
  static constexpr double kLandscapePanelHeight = 99;

  // `prevVC` should answer WriteCommentHost; it is not retained.
  static Ptr initWithCommentVC(std::weak_ptr<UIViewController> prevVC, bool replyAComment);
  WriteCommentViewController();
  ~WriteCommentViewController() override;
  std::string className() const override { return "WriteCommentViewController"; }

  void setIsReplyAComment(bool reply) { isReplyAComment_ = reply; }
  bool isReplyAComment() const { return isReplyAComment_; }
  void setSelectedParentCommentId(const std::string& id) { selectedParentCommentId_ = id; }
  const std::string& selectedParentCommentId() const { return selectedParentCommentId_; }
  const std::string& bookId() const { return bookId_; }
  const std::string& lastReadChapterId() const { return lastReadChapterId_; }
  void setPrevVC(std::weak_ptr<UIViewController> prevVC) { prevVC_ = std::move(prevVC); }
  std::shared_ptr<UIViewController> prevVC() const { return prevVC_.lock(); }

  void displayVC();
  void hideVC();
  // The panel's view is in a window.
  bool isShown();

  // ---- Actions ----
  void onCancelButtonTap();
  void onSendCommentButtonTap();
  void onSendDravoButtonTap();
  void onSendAtButtonTap();

  // ---- Count ----
  // "写书评(n/500)" or "回复书评(n/500)".
  std::string titleText() const;
  // Whether the count shows in the label colour (1 to 500) or red.
  static bool countInRange(std::size_t length) { return length >= 1 && length <= kMaxLength; }
  // Not blank and at most 500 UTF-16 units.
  static bool isSendable(const std::string& text);
  void refreshTitle();

  // ---- UIViewController ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation != UIInterfaceOrientationPortraitUpsideDown;
  }
  // Lays the panel out for the status bar's orientation: always when
  // forced, else only when it changed.
  void orientationChanged(bool forced);

  // ---- UITextViewDelegate ----
  void textViewDidChange(UITextView& textView) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UITextView::Ptr& contentTextView() const { return contentTextView_; }
  const UIButton::Ptr& sendCommentButton() const { return sendCommentButton_; }
  const UIButton::Ptr& cancelButton() const { return cancelButton_; }
  const UIButton::Ptr& sendDravoButton() const { return sendDravoButton_; }
  const UIButton::Ptr& sendAtButton() const { return sendAtButton_; }
  const UILabel::Ptr& sendDravoLabel() const { return sendDravoLabel_; }
  const UILabel::Ptr& sendAtLabel() const { return sendAtLabel_; }
  const UIView::Ptr& parentView() const { return parentView_; }
  const std::shared_ptr<CoreTextLabel>& titleLabel() const { return titleLabel_; }

 private:
  std::weak_ptr<WriteCommentViewController> weakWriter();
  void setThemeInfo();
  void keyboardWillShow(const NSNotification& notification);
  void keyboardWillHide(const NSNotification& notification);
  void layoutPanel();
  void setOpenerAlpha(double alpha);
  // What a send's answer does. It runs whether or not the writer and its
  // opener are still there: the notice ends and the count and refresh go
  // out either way; only the writer's text and the opener's list need them.
  struct SendAnswer {
    std::weak_ptr<WriteCommentViewController> writer;
    std::weak_ptr<UIViewController> opener;
    bool reply = false;
    bool sendDravo = false;
    bool at = false;
    std::string bookId;
  };
  static void sendAnswered(const SendAnswer& sent, const std::shared_ptr<class HttpRequest>& request);
  static void reloadOpener(const std::weak_ptr<UIViewController>& opener, const std::string& bookId);

  UILabel::Ptr sendAtLabel_;
  UIView::Ptr bgView_;
  std::string lastReadChapterId_;
  bool isReplyAComment_ = false;
  UIButton::Ptr sendDravoButton_;
  std::string selectedParentCommentId_;
  UILabel::Ptr sendDravoLabel_;
  UIButton::Ptr sendAtButton_;
  UIView::Ptr parentView_;
  UIButton::Ptr sendCommentButton_;
  std::weak_ptr<UIViewController> prevVC_;
  std::shared_ptr<CoreTextLabel> titleLabel_;
  UITextView::Ptr contentTextView_;
  std::string bookId_;
  int currnetOrientation_ = 1;
  std::shared_ptr<UIImageView> bgImgVw_;
  UIButton::Ptr cancelButton_;
  std::shared_ptr<UIImageView> textfieldBgImgVw_;

  ObserverToken themeObserver_;
  ObserverToken keyboardShowObserver_;
  ObserverToken keyboardHideObserver_;
  ObserverToken orientationObserver_;
};
