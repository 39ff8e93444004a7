#pragma once
// The Dravo share screen: a logged-in user writes up to 80 characters
// (UTF-16 units) and shares a comic through the comic service's "/qz/share",
// which publishes the post and may credit points. The share sheet presents
// it modally with the comic's ids, name, image and the share's origin.
//
// The return key sends; a blank text shows a pointing tip instead. While the
// request runs the text is locked and the send button disabled. A readable
// answer empties the text, shows its notice, reports the share under the
// origin's analytics event and closes the screen 0.4 s later; an unreadable
// answer or one with an "error" text, and a network failure, keep the screen
// open with its text.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

class HttpRequest;
class PopTipView;

class ShareViewController : public StatisticsViewController, public UITextViewDelegate {
 public:
  using Ptr = std::shared_ptr<ShareViewController>;
  static constexpr int kMaxLength = 80;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kCloseDelaySeconds = 0.4;
  static constexpr double kTipSeconds = 2;
  static constexpr char kSharePath[] = "/qz/share";
  static constexpr char kSharingText[] = "正在分享...";
  static constexpr char kCreditFormat[] = ",积分+%d";
  static constexpr char kSharedLabel[] = "分享成功";
  static constexpr char kClosePerformName[] = "closeAfterAnswer";

  ShareViewController();
  ~ShareViewController() override;
  std::string className() const override { return "ShareViewController"; }

  // ---- What is shared (set by the share sheet) ----
  // Origin: 2 detail page or cover viewer, 3 reader, 4 end-of-chapter page,
  // 5 comment list.
  void setSourcePage(int page) { sourcePage_ = page; }
  int sourcePage() const { return sourcePage_; }
  void setComicId(const std::string& id) { comicId_ = id; }
  const std::string& comicId() const { return comicId_; }
  void setChapterId(const std::string& id) { chapterId_ = id; }
  const std::string& chapterId() const { return chapterId_; }
  void setAuthorId(const std::string& id) { authorId_ = id; }
  const std::string& authorId() const { return authorId_; }
  void setShareImgUrl(const std::string& url) { shareImgUrl_ = url; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  void setComicName(const std::string& name) { comicName_ = name; }
  const std::string& comicName() const { return comicName_; }

  // The analytics event of a sent share by origin; "" for origins that
  // report none.
  static std::string sharedEventForSource(int sourcePage);

  // ---- Actions ----
  void myBackBtnPress();
  void myShareBtnPress();

  // ---- Screen ----
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }

  // ---- UITextViewDelegate ----
  bool shouldChangeTextInRange(UITextView& textView, UITextRange16 range, const std::string& replacementText) override;
  void textViewDidChange(UITextView& textView) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UITextView::Ptr& textView() const { return textView_; }
  const UILabel::Ptr& numTextLabel() const { return numTextLabel_; }
  const UIButton::Ptr& backButton() const { return backButton_; }
  const UIButton::Ptr& sendButton() const { return sendButton_; }
  const UIImageView::Ptr& leftMark() const { return leftMark_; }
  const UIImageView::Ptr& rightMarkView() const { return rightMarkView_; }
  bool isSending() const { return static_cast<bool>(request_); }
  bool isClosePending() const;
  // The pointing tip of a blank send while it shows.
  std::shared_ptr<PopTipView> emptyTip() const;

 private:
  std::weak_ptr<ShareViewController> weakScreen();
  void setThemeInfo();
  void updateCounter();
  void showEmptyTip();
  void sendShare();
  void setEditingLocked(bool locked);
  void requestFinished(const Data& body);
  void requestFailed();

  int sourcePage_ = 0;
  std::string comicId_;
  std::string chapterId_;
  std::string authorId_;
  std::string shareImgUrl_;
  std::string comicName_;

  UITextView::Ptr textView_;
  UILabel::Ptr numTextLabel_;
  UIButton::Ptr backButton_;
  UIButton::Ptr sendButton_;
  UIImageView::Ptr leftMark_;
  UIImageView::Ptr rightMarkView_;
  std::weak_ptr<PopTipView> emptyTip_;
  std::shared_ptr<HttpRequest> request_;
  ObserverToken themeObserver_;
};
