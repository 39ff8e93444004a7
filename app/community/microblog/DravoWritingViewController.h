#pragma once
// What the two modal writing screens on a Dravo post share (the repost
// screen and the comment screen): the text view with its counter of the
// characters left (110, counted in UTF-16 units), the check box, the bar
// that rides above the keyboard, the login gate before sending, the
// progress, success and failure notices on the bottom status bar and the
// close 0.3 s after the main answer.
//
// The typed text goes out only as one request parameter (the Dravo client
// escapes it into the query), with the localized "From" appended. Answers
// are told apart by the path their request ends with; the main answer
// carrying "error" is a failure, but the screen closes all the same; a
// failed request keeps the screen open with its text. An answer refusing
// the Dravo login is neither: the notice says the login expired, the login
// gate opens and the screen stays with its text.
//
// The screen is the delegate of its requests while it lives. When it goes
// away before their answers, it hands them to a keeper that still ends the
// "Sending" notice with the outcome (and its notification); its observers
// and its pending close go with it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/KoluDravoRequest.h"
#include "ui/UIButton.h"
#include "ui/UITextView.h"

// When `answer` refuses the Dravo login: forgets the login, says it expired
// and opens the login gate, running `afterLogin` once a new login
// succeeded; true then. False for any other answer.
bool answerRefusedDravoLogin(const std::string& path, const Json& answer, std::function<void()> afterLogin);

class DravoWritingViewController : public StatisticsViewController,
                                   public UITextViewDelegate,
                                   public KoluDravoRequestDelegate {
 public:
  static constexpr int kMaxLength = 110;
  static constexpr int kKeyboardBarTag = 20;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kCloseDelaySeconds = 0.3;
  static constexpr char kClosePerformName[] = "closeAfterAnswer";

  explicit DravoWritingViewController(std::string nibName);
  ~DravoWritingViewController() override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }

  // ---- Actions ----
  void selectBtnEvent();
  void backeBtnEvent();
  void sendBtnEvent();
  void setThemeInfo();

  // ---- UITextViewDelegate ----
  void textViewDidChange(UITextView& textView) override;

  // ---- KoluDravoRequestDelegate ----
  void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json result) override;
  void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request, const KoluDravoError& error) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const std::string& dravoId() const { return dravoId_; }
  const std::shared_ptr<KoluDravoRequest>& dravoReq() const { return dravoReq_; }
  const UITextView::Ptr& textView() const { return textView_; }
  const UIButton::Ptr& selectBtn() const { return selectBtn_; }
  const UIButton::Ptr& countBtn() const { return countBtn_; }
  const UIButton::Ptr& backButton() const { return backButton_; }
  const UIButton::Ptr& sendButton() const { return sendButton_; }
  bool isClosePending() const;

  // Text length in UTF-16 units, as the counter counts.
  static int textLength(const std::string& text);

 protected:
  // The path of the screen's main request.
  virtual std::string mainPath() const = 0;
  // The localized keys of the title and of the notices.
  virtual std::string titleKey() const = 0;
  virtual std::string successKey() const = 0;
  virtual std::string failureKey() const = 0;
  // Sends the request(s) with the text to send (typed text + "From").
  virtual void sendText(const std::string& text) = 0;
  // Posted after a successful main answer ("" for none).
  virtual std::string successNotification() const { return ""; }
  // The screen's own opening steps, after the shared ones.
  virtual void didLoadWritingView() {}

  // Starts a request of the open API with this screen as delegate.
  std::shared_ptr<KoluDravoRequest> send(const std::string& path, const KoluDravoParams& params);
  void updateCounter();
  std::weak_ptr<DravoWritingViewController> weakWriter();
  virtual void clearRequestDelegates();

  // What a main answer shows, kept at sending for answers that come after
  // the screen went.
  struct AnswerNotices {
    std::string mainPath;
    std::string successKey;
    std::string failureKey;
    std::string successNotification;
  };

  std::string dravoId_;
  std::shared_ptr<KoluDravoRequest> dravoReq_;

  UITextView::Ptr textView_;
  UIButton::Ptr selectBtn_;
  UIButton::Ptr countBtn_;
  UIButton::Ptr backButton_;
  UIButton::Ptr sendButton_;

 private:
  void keyboardWillShow(const NSNotification& notification);
  void closeLater();

  AnswerNotices notices_;
  // The requests sent since the last clearRequestDelegates.
  std::vector<std::shared_ptr<KoluDravoRequest>> sent_;

  ObserverToken themeObserver_;
  ObserverToken keyboardObserver_;
};
