/*
 * Common base of the screens that write and send a text. Loading connects the controls and ends in
 * didLoadWritingView; a tap on send passes the login gate and calls the subclass's sendText, which
 * uses send for its requests. Each answer is matched by the end of its URL against mainPath: the
 * main one decides the notice, any other only ends a notice in progress. If the screen goes first,
 * its destructor hands open requests to a WriterAnswerKeeper, which shows the same outcomes
 * without a screen.
 */
#include "community/microblog/DravoWritingViewController.h"

#include <set>

#include "common/ScreenParts.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WriterParts.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSBundle.h"
#include "shell/AppContext.h"
#include "shell/KoluDravo.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UITextInput.h"
#include "widgets/BottomStatusBar.h"

namespace {

// The size check comes first because the subtraction would wrap around for a text shorter than the
// tail, which counts as no match.
bool textEndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the answers of a writer's requests once the screen has gone, so
// that the "Sending" notice still ends with the outcome. Each keeper holds
// itself in a set until its answer came.
class WriterAnswerKeeper : public KoluDravoRequestDelegate {
 public:
  // Copied strings, since the screen that supplied them no longer exists when the answer comes.
  struct Notices {
    std::string mainPath, successKey, failureKey, successNotification;
  };
  static void adopt(const std::shared_ptr<KoluDravoRequest>& request, Notices notices) {
    auto keeper = std::make_shared<WriterAnswerKeeper>(std::move(notices));
    // In the set before it becomes the delegate, so the keeper already has an owner that lasts
    // beyond this function.
    kept().insert(keeper);
    request->setDelegate(keeper);
  }
  explicit WriterAnswerKeeper(Notices notices) : notices_(std::move(notices)) {}

  void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json answer) override {
    // Leaves the set on every path, whatever the answer, while self keeps the keeper alive until
    // the method returns.
    auto self = release();
    if (!request || !textEndsWith(request->url(), notices_.mainPath)) return endProgress();
    if (KoluDravo::isTokenRefusal(answer)) {
      if (auto dravo = AppContext::sharedContext()->koludravo()) dravo->forgetRefusedLogin(notices_.mainPath, answer);
      BottomStatusBar::shared()->showError(NSLocalizedString("DravoLoginExpired"), DravoWritingViewController::kNoticeSeconds);
    } else if (answer.is_object() && !answer.contains("error")) {
      BottomStatusBar::shared()->showSuccess(NSLocalizedString(notices_.successKey), DravoWritingViewController::kNoticeSeconds);
      if (!notices_.successNotification.empty())
        NSNotificationCenter::defaultCenter().postNotificationName(notices_.successNotification);
    } else {
      BottomStatusBar::shared()->showError(NSLocalizedString(notices_.failureKey), DravoWritingViewController::kNoticeSeconds);
    }
  }
  void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request, const KoluDravoError&) override {
    auto self = release();
    if (!request || !textEndsWith(request->url(), notices_.mainPath)) return endProgress();
    BottomStatusBar::shared()->showError(NSLocalizedString(notices_.failureKey), DravoWritingViewController::kNoticeSeconds);
  }

 private:
  static std::set<std::shared_ptr<WriterAnswerKeeper>>& kept() {
    // Allocated once and never deleted, so the set is not destroyed among the other static objects
    // at exit while a keeper may still need it.
    static auto* keepers = new std::set<std::shared_ptr<WriterAnswerKeeper>>();
    return *keepers;
  }
  // Leaves the set; the caller holds the keeper until it returns.
  std::shared_ptr<WriterAnswerKeeper> release() {
    for (const auto& keeper : kept()) {
      if (keeper.get() != this) continue;
      // A copy, because keeper refers to the element that erase destroys; it also keeps this
      // object alive for the caller.
      auto self = keeper;
      kept().erase(self);
      return self;
    }
    return nullptr;
  }
  // A side request's answer ends only a notice still in progress.
  static void endProgress() {
    if (BottomStatusBar::shared()->state() == BottomStatusBarProgress) BottomStatusBar::shared()->dismiss();
  }

  Notices notices_;
};

}  // namespace

// Returns false for any other answer, which the caller then handles itself; true means the notice
// and the new login are taken care of. afterLogin may be empty and runs only if the login
// succeeds.
bool answerRefusedDravoLogin(const std::string& path, const Json& answer, std::function<void()> afterLogin) {
  if (!KoluDravo::isTokenRefusal(answer)) return false;
  auto context = AppContext::sharedContext();
  if (auto dravo = context->koludravo()) dravo->forgetRefusedLogin(path, answer);
  context->userLoginWithBlock([afterLogin = std::move(afterLogin)](bool loggedIn) {
    if (loggedIn && afterLogin) afterLogin();
  });
  // After the login gate opens, so that the notice stands over it and is
  // read there rather than hidden under it.
  BottomStatusBar::shared()->showError(NSLocalizedString("DravoLoginExpired"), DravoWritingViewController::kNoticeSeconds);
  return true;
}

DravoWritingViewController::DravoWritingViewController(std::string nibName)
    : StatisticsViewController(std::move(nibName)) {}

DravoWritingViewController::~DravoWritingViewController() {
  // The delayed close is registered under this address, so it has to be withdrawn before the
  // address can belong to another object.
  DelayedPerform::cancelPreviousPerformRequests(this);
  // Answers still to come end the "Sending" notice without the screen.
  for (const auto& request : sent_) {
    if (!request) continue;
    // A connected request still has an answer to come and gets a keeper; any other is just
    // detached.
    if (request->isConnected()) {
      // Uses the strings saved by send, because the subclass part is already destroyed here and
      // the virtual mainPath, successKey and the others no longer reach its overrides.
      WriterAnswerKeeper::adopt(request, {notices_.mainPath, notices_.successKey, notices_.failureKey,
                                          notices_.successNotification});
    } else {
      request->setDelegate({});
    }
  }
  if (textView_) textView_->setDelegate({});
}

void DravoWritingViewController::clearRequestDelegates() {
  if (dravoReq_) dravoReq_->setDelegate({});
  for (const auto& request : sent_) {
    if (request) request->setDelegate({});
  }
  // Emptying the list also keeps the destructor from giving keepers to requests that were let go
  // on purpose.
  sent_.clear();
}

std::weak_ptr<DravoWritingViewController> DravoWritingViewController::weakWriter() {
  return std::static_pointer_cast<DravoWritingViewController>(sharedController());
}

int DravoWritingViewController::textLength(const std::string& text) {
  return static_cast<int>(WriterParts::textLength(text));
}

// Looks for the same object and name that closeLater registers.
bool DravoWritingViewController::isClosePending() const { return DelayedPerform::hasPending(this, kClosePerformName); }

std::map<std::string, LayoutOwner::OutletSetter> DravoWritingViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["textView"] = bind(textView_);
  bindings["selectBtn"] = bind(selectBtn_);
  bindings["countBtn"] = bind(countBtn_);
  bindings["backButton"] = bind(backButton_);
  bindings["sendButton"] = bind(sendButton_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> DravoWritingViewController::actionBindings() {
  using ScreenParts::action;
  const auto weak = weakWriter();
  return {
      {"selectBtnEvent:", action(weak, &DravoWritingViewController::selectBtnEvent)},
      {"backeBtnEvent:", action(weak, &DravoWritingViewController::backeBtnEvent)},
      {"sendBtnEvent:", action(weak, &DravoWritingViewController::sendBtnEvent)},
  };
}

// ---------------------------------------------------------------- opening

void DravoWritingViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakWriter();
  auto& center = NSNotificationCenter::defaultCenter();
  themeObserver_ = ScreenParts::observeTheme(weak, &DravoWritingViewController::setThemeInfo);
  if (backButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backButton_));
  if (sendButton_) navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(sendButton_));
  // Observed before the text view becomes first responder below, so that the first appearance of
  // the keyboard is not missed.
  keyboardObserver_ = center.addObserver(UIKeyboardWillShowNotification, [weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->keyboardWillShow(note);
  });
  if (textView_) {
    textView_->setDelegate(std::static_pointer_cast<UITextViewDelegate>(weak.lock()));
    textView_->setReturnKeyType(UIReturnKeyDefault);
    textView_->becomeFirstResponder();
  }
  setThemeInfo();
  // Comes last, so that a subclass finds outlets, delegate and theme in place and its own settings
  // are not overwritten by them.
  didLoadWritingView();
}

void DravoWritingViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  // The view was not in a window yet when it loaded: the keyboard comes up
  // now that it is.
  if (textView_ && !textView_->isFirstResponder()) textView_->becomeFirstResponder();
}

// Runs once on loading and again on each theme change, so everything it sets must bear being set
// repeatedly. Outlets missing from the layout are skipped.
void DravoWritingViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  navigationItem()->setTitleView(theme.navigationTitleLabel(NSLocalizedString(titleKey())));
  WriterParts::setButtonImages(backButton_, sendButton_, {selectBtn_});
  if (selectBtn_) {
    selectBtn_->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    if (auto box = selectBtn_->superview()) {
      box->setBackgroundColor(theme.isDayTheme() ? UIColor::colorWithRGBA(216 / 255.0, 216 / 255.0, 216 / 255.0, 1)
                                                 : UIColor::blackColor());
    }
  }
  if (countBtn_) countBtn_->setTitleColor(theme.titleColor(), UIControlStateNormal);
  // Without a background image the view keeps the background it has.
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  if (textView_) textView_->setTextColor(theme.titleColor());
}

// Moves the bar with the tag kKeyboardBarTag onto the top edge of the keyboard, using the
// keyboard's own duration and curve. Nothing moves when the notification carries no end frame or
// the view has no such bar.
void DravoWritingViewController::keyboardWillShow(const NSNotification& notification) {
  const auto move = WriterParts::keyboardMove(notification);
  auto bar = move && move->end ? view()->viewWithTag(kKeyboardBarTag) : nullptr;
  if (!bar) return;
  CGRect frame = bar->frame();
  // In a view 416 high, a keyboard of 216 and a bar of 40 give y = 416 - 216 - 40 = 160.
  frame.origin.y = view()->bounds().size.height - move->end->size.height - frame.size.height;
  std::weak_ptr<UIView> weakBar = bar;
  UIView::animateWithDuration(move->duration, 0, move->curveOptions, [weakBar, frame] {
    if (auto b = weakBar.lock()) b->setFrame(frame);
  }, nullptr);
}

// ---------------------------------------------------------------- editing

void DravoWritingViewController::updateCounter() {
  // Keeps the remaining count and the send button in step with the text; a missing text view
  // counts as empty text. Only isSendable decides whether the button is enabled.
  const std::string text = textView_ ? textView_->text() : "";
  if (countBtn_) countBtn_->setTitle(std::to_string(kMaxLength - textLength(text)), UIControlStateNormal);
  if (sendButton_) sendButton_->setEnabled(WriterParts::isSendable(text, kMaxLength));
}

void DravoWritingViewController::textViewDidChange(UITextView&) { updateCounter(); }

void DravoWritingViewController::selectBtnEvent() {
  // The button's selected state is the only record of the choice; the subclasses read it in
  // sendText.
  if (selectBtn_) selectBtn_->setSelected(!selectBtn_->isSelected());
}

void DravoWritingViewController::backeBtnEvent() {
  // Serves both the back button and the delayed close after sending.
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

// ---------------------------------------------------------------- sending

void DravoWritingViewController::sendBtnEvent() {
  auto weak = weakWriter();
  // The rest runs only after a successful login, and the text is read at that point, not at the
  // tap. Without a login nothing is sent and the text stays.
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    // Shown before sending, so that the answer finds a notice in progress that it can replace or
    // dismiss.
    BottomStatusBar::shared()->showProgress(NSLocalizedString("Sending"));
    // The localized "From" text is added only to what is sent; the text view and its counter never
    // contain it.
    const std::string text = (self->textView_ ? self->textView_->text() : "") + NSLocalizedString("From");
    self->sendText(text);
  });
}

// Sends by POST with this screen as delegate. The result is null when no koludravo object is
// available, so callers must not rely on a request.
std::shared_ptr<KoluDravoRequest> DravoWritingViewController::send(const std::string& path,
                                                                   const KoluDravoParams& params) {
  auto dravo = AppContext::sharedContext()->koludravo();
  if (!dravo) return nullptr;
  // Saved with every send, while the virtual calls still reach the subclass; the destructor
  // depends on this copy.
  notices_ = AnswerNotices{mainPath(), successKey(), failureKey(), successNotification()};
  auto request = dravo->requestWithURL(path, params, "POST",
                                       std::static_pointer_cast<KoluDravoRequestDelegate>(weakWriter().lock()));
  // The list also holds side requests such as the repost of a comment, so that clearing and the
  // destructor reach them too.
  if (request) sent_.push_back(request);
  return request;
}

void DravoWritingViewController::requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request,
                                                                   Json answer) {
  // On the comment screen mainPath is "comments/create.json", so the answer to
  // "statuses/repost.json" ends up in this branch.
  if (!request || !textEndsWith(request->url(), mainPath())) {
    // The comment screen's additional repost reports nothing of its own;
    // it ends only a notice still in progress, never the main answer's.
    if (BottomStatusBar::shared()->state() == BottomStatusBarProgress) BottomStatusBar::shared()->dismiss();
    return;
  }
  // A refused login is not a failed comment: the text stays for the send
  // after the new login.
  if (answerRefusedDravoLogin(mainPath(), answer, nullptr)) return;
  // Success takes an object without an "error" entry; an array, a null or an object with that
  // entry shows the failure notice.
  if (answer.is_object() && !answer.contains("error")) {
    BottomStatusBar::shared()->showSuccess(NSLocalizedString(successKey()), kNoticeSeconds);
    if (const std::string name = successNotification(); !name.empty())
      NSNotificationCenter::defaultCenter().postNotificationName(name);
  } else {
    BottomStatusBar::shared()->showError(NSLocalizedString(failureKey()), kNoticeSeconds);
  }
  // Reached after a success and after an answered error alike; a side answer or a refused login
  // has returned above and leaves the screen open.
  closeLater();
}

// No close is scheduled here. A side request that fails only ends a notice in progress, so it
// cannot replace the outcome of the main one.
void DravoWritingViewController::requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request,
                                                         const KoluDravoError&) {
  if (request && textEndsWith(request->url(), mainPath())) {
    // The text stays for another try.
    BottomStatusBar::shared()->showError(NSLocalizedString(failureKey()), kNoticeSeconds);
  } else if (BottomStatusBar::shared()->state() == BottomStatusBarProgress) {
    BottomStatusBar::shared()->dismiss();
  }
}

// The wait leaves the screen up for a moment after the notice. The name lets isClosePending find
// the close and the destructor cancel it, and the weak pointer makes it do nothing once the screen
// is gone.
void DravoWritingViewController::closeLater() {
  auto weak = weakWriter();
  DelayedPerform::perform(this, kClosePerformName, kCloseDelaySeconds, [weak] {
    if (auto self = weak.lock()) self->backeBtnEvent();
  });
}
