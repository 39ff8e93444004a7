/*
 * Shows a panel on the main window for writing a new comment or a reply, and sends the text to the
 * comic service. The creator hands over the opener, from which the ids are copied; displayVC puts
 * the view on the window and raises the keyboard, whose notifications then place the panel. Each
 * edit goes through refreshTitle, which updates the count and the send button together. Sending
 * asks for login first, hides the panel, and handles the answer from copied values, so the result
 * is still reported when the writer is gone. The opener is held weakly and reached through small
 * interfaces found by dynamic cast.
 */
#include "community/comments/WriteCommentViewController.h"

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/ComicCommentRequest.h"
#include "common/CoreTextLabel.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ScreenParts.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WriterParts.h"
#include "foundation/NSBundle.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextInput.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

#include <cmath>

namespace {

// Falls back to portrait when there is no application object, so callers need no null check.
UIInterfaceOrientation statusBarOrientation() {
  auto app = UIApplication::sharedApplication();
  return app ? app->statusBarOrientation() : UIInterfaceOrientationPortrait;
}

}  // namespace

// The ids are copied once, here. An opener that is gone or is no WriteCommentHost leaves them at
// their defaults; the writer is still returned.
WriteCommentViewController::Ptr WriteCommentViewController::initWithCommentVC(std::weak_ptr<UIViewController> prevVC,
                                                                             bool replyAComment) {
  auto writer = std::make_shared<WriteCommentViewController>();
  writer->isReplyAComment_ = replyAComment;
  writer->prevVC_ = prevVC;
  if (auto host = std::dynamic_pointer_cast<WriteCommentHost>(prevVC.lock())) {
    writer->lastReadChapterId_ = host->lastReadChapterId();
    writer->bookId_ = host->bookId();
    writer->selectedParentCommentId_ = host->selectedParentCommentId();
  }
  // The observers are members of the writer, so their callbacks hold it weakly: a strong capture
  // would let the writer keep itself alive.
  auto weak = std::weak_ptr<WriteCommentViewController>(writer);
  auto& center = NSNotificationCenter::defaultCenter();
  writer->keyboardShowObserver_ = center.addObserver(UIKeyboardWillShowNotification, [weak](const NSNotification& n) {
    if (auto self = weak.lock()) self->keyboardWillShow(n);
  });
  writer->keyboardHideObserver_ = center.addObserver(UIKeyboardWillHideNotification, [weak](const NSNotification& n) {
    if (auto self = weak.lock()) self->keyboardWillHide(n);
  });
  // Device orientation also changes when the status bar does not turn, for example when the device
  // is laid flat. Passing false makes orientationChanged ignore those cases.
  writer->orientationObserver_ =
      center.addObserver(UIDeviceOrientationDidChangeNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->orientationChanged(false);
      });
  return writer;
}

WriteCommentViewController::WriteCommentViewController() : StatisticsViewController("WriteCommentViewController") {}

WriteCommentViewController::~WriteCommentViewController() {
  // The text view may be held elsewhere for longer than the writer, so it must not keep pointing
  // at it as delegate.
  if (contentTextView_) contentTextView_->setDelegate({});
}

// For callbacks that can run after the screen is closed: they lock this pointer and do nothing
// when the writer is gone.
std::weak_ptr<WriteCommentViewController> WriteCommentViewController::weakWriter() {
  return std::static_pointer_cast<WriteCommentViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> WriteCommentViewController::outletBindings() {
  // Starts from the base class's bindings so that its outlets stay connected. The keys must match
  // the outlet names in the layout. titleLabel_ is absent because viewDidLoad builds it in code.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["bgView"] = bind(bgView_);
  bindings["parentView"] = bind(parentView_);
  bindings["bgImgVw"] = bind(bgImgVw_);
  bindings["contentTextView"] = bind(contentTextView_);
  bindings["textfieldBgImgVw"] = bind(textfieldBgImgVw_);
  bindings["cancelButton"] = bind(cancelButton_);
  bindings["sendCommentButton"] = bind(sendCommentButton_);
  bindings["sendDravoButton"] = bind(sendDravoButton_);
  bindings["sendAtButton"] = bind(sendAtButton_);
  bindings["sendDravoLabel"] = bind(sendDravoLabel_);
  bindings["sendAtLabel"] = bind(sendAtLabel_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> WriteCommentViewController::actionBindings() {
  using ScreenParts::action;
  const auto weak = weakWriter();
  return {
      {"onCancelButtonTap:", action(weak, &WriteCommentViewController::onCancelButtonTap)},
      {"onSendCommentButtonTap:", action(weak, &WriteCommentViewController::onSendCommentButtonTap)},
      {"onSendDravoButtonTap:", action(weak, &WriteCommentViewController::onSendDravoButtonTap)},
      {"onSendAtButtonTap:", action(weak, &WriteCommentViewController::onSendAtButtonTap)},
  };
}

// ---------------------------------------------------------------- loading

void WriteCommentViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakWriter();
  themeObserver_ = ScreenParts::observeTheme(weak, &WriteCommentViewController::setThemeInfo);
  // Gives orientationChanged a real value to compare with before the first notification can reach
  // a loaded view.
  currnetOrientation_ = statusBarOrientation();
  // Makes a caption act like the button beside it, by running the same handler. A label missing
  // from the layout is skipped.
  auto captionTap = [this, weak](const UILabel::Ptr& label, void (WriteCommentViewController::*method)()) {
    if (!label) return;
    auto tap = UITapGestureRecognizer::create(this, [weak, method](UIGestureRecognizer& recognizer) {
      auto self = weak.lock();
      if (self && recognizer.state() == UIGestureRecognizerStateRecognized) (self.get()->*method)();
    });
    // Labels ignore touches by default, so without this the recognizer would never fire.
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(tap);
  };
  captionTap(sendAtLabel_, &WriteCommentViewController::onSendAtButtonTap);
  captionTap(sendDravoLabel_, &WriteCommentViewController::onSendDravoButtonTap);
  // The centre lies at 73 + 174 / 2 = 160, the middle of a panel 320 points wide; the flexible
  // margins and width let it follow wider panels.
  titleLabel_ = CoreTextLabel::create(CGRectMake(73, 10, 174, 24));
  titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleRightMargin);
  titleLabel_->setTextAlignment(2);
  titleLabel_->setFont(Utils::coreTextFontWithSize(14));
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  if (parentView_) parentView_->addSubview(titleLabel_);
  if (contentTextView_) contentTextView_->setDelegate(std::static_pointer_cast<UITextViewDelegate>(weak.lock()));
  // Comes after the title label is created and added, because it also sets that label's colour
  // and, through refreshTitle, its first text.
  setThemeInfo();
}

void WriteCommentViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  // Forced, because the panel must be laid out on each showing even when the orientation is the
  // same as last time.
  orientationChanged(true);
}

void WriteCommentViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::clearColor());
  if (bgImgVw_) {
    auto image = theme.imageNamed("comment_write_bg");
    // The caps keep the left 70 and top 50 points of the image unstretched, so its corners hold
    // their shape at any panel size.
    bgImgVw_->setImage(image ? image->stretchableImageWithLeftCapWidth(70, 50) : nullptr);
  }
  if (textfieldBgImgVw_) {
    auto image = theme.imageNamed("comment_write_textview_bg");
    textfieldBgImgVw_->setImage(image ? image->stretchableImageWithLeftCapWidth(10, 10) : nullptr);
  }
  if (titleLabel_) titleLabel_->setTextColor(theme.labelColor());
  for (const auto& caption : {sendAtLabel_, sendDravoLabel_}) {
    if (!caption) continue;
    caption->setTextColor(theme.labelColor());
    theme.setShadowInfo(*caption);
  }
  if (contentTextView_) contentTextView_->setTextColor(theme.titleColor());
  WriterParts::setButtonImages(cancelButton_, sendCommentButton_, {sendDravoButton_, sendAtButton_});
  // The count's colour is taken from the theme when the title is built, so a theme change has to
  // build the title again.
  refreshTitle();
}

// ---------------------------------------------------------------- showing

bool WriteCommentViewController::isShown() {
  // isViewLoaded comes first because view() would otherwise load the layout just to answer the
  // question.
  return isViewLoaded() && view()->superview() != nullptr && view()->window() != nullptr;
}

// Fades the whole navigation controller of the opener. The writer's own view lies on the window,
// outside that controller, and so keeps its full alpha. Does nothing when the opener is gone or
// has no navigation controller.
void WriteCommentViewController::setOpenerAlpha(double alpha) {
  auto opener = prevVC_.lock();
  auto nav = opener ? opener->navigationController() : nullptr;
  if (nav) nav->view()->setAlpha(alpha);
}

void WriteCommentViewController::displayVC() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  // The first call to view() loads the layout and runs viewDidLoad, so the outlets used below are
  // bound only from here on.
  auto own = view();
  own->setFrame(window->bounds());
  window->addSubview(own);
  // Its view lies on the window, so it tells itself that it appears.
  viewWillAppear(false);
  // Sets the starting point of the fade, also when an earlier hideVC was still fading the opener
  // back in.
  setOpenerAlpha(1);
  auto weak = weakWriter();
  UIView::animateWithDuration(kFadeSeconds, [weak] {
    if (auto self = weak.lock()) self->setOpenerAlpha(kDimmedAlpha);
  });
  if (parentView_) {
    CGRect frame = parentView_->frame();
    // Rests the panel on the bottom edge until the keyboard comes: with a view 460 high and a
    // panel 200 high, y is 260.
    frame.origin.y = own->bounds().size.height - frame.size.height;
    parentView_->setFrame(frame);
  }
  // Needs the view to be on the window already. Raising the keyboard posts the notification that
  // leads to keyboardWillShow, which gives the panel its final place.
  if (contentTextView_) contentTextView_->becomeFirstResponder();
  const bool reply = isReplyAComment_;
  // A reply has no At option; onSendCommentButtonTap ignores the button's state for replies too.
  if (sendAtButton_) sendAtButton_->setHidden(reply);
  if (sendAtLabel_) sendAtLabel_->setHidden(reply);
  refreshTitle();
}

// Used for both cancelling and sending. The text is left in place, so a draft is still there if
// the same writer is shown again; sendAnswered clears it after a success. The view leaves the
// window only when the fade has ended.
void WriteCommentViewController::hideVC() {
  if (contentTextView_) contentTextView_->resignFirstResponder();
  if (auto closing = std::dynamic_pointer_cast<WriteCommentClosing>(prevVC_.lock())) closing->backFromWriteCommentView();
  viewWillDisappear(false);
  setOpenerAlpha(kDimmedAlpha);
  auto weak = weakWriter();
  UIView::animateWithDuration(
      kFadeSeconds,
      [weak] {
        if (auto self = weak.lock()) self->setOpenerAlpha(1);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->view()->removeFromSuperview();
      });
}

void WriteCommentViewController::onCancelButtonTap() { hideVC(); }

// ---------------------------------------------------------------- count

bool WriteCommentViewController::isSendable(const std::string& text) {
  return WriterParts::isSendable(text, kMaxLength);
}

// For a new comment with 12 characters the title reads "写书评(12/" followed by kMaxLength and ")".
std::string WriteCommentViewController::titleText() const {
  const std::size_t n = contentTextView_ ? WriterParts::textLength(contentTextView_->text()) : 0;
  return std::string(isReplyAComment_ ? "回复书评(" : "写书评(") + std::to_string(n) + "/" +
         std::to_string(kMaxLength) + ")";
}

void WriteCommentViewController::refreshTitle() {
  const std::string text = contentTextView_ ? contentTextView_->text() : "";
  // Done before the title label is checked, so the button follows the text even without a title.
  if (sendCommentButton_) sendCommentButton_->setEnabled(isSendable(text));
  if (!titleLabel_) return;
  const std::size_t n = WriterParts::textLength(text);
  // Covers just the typed count in titleText: "回复书评(" has 5 characters and "写书评(" has 4, so 12
  // characters in a new comment give location 4, length 2. Changing either prefix means changing
  // these offsets.
  const NSRange digits{isReplyAComment_ ? 5u : 4u, std::to_string(n).size()};
  const UIColor::Ptr colour = countInRange(n) ? ThemeManager::sharedInstance().labelColor() : UIColor::redColor();
  titleLabel_->setText(titleText());
  titleLabel_->setMasCreatedBlock([digits, colour](NSMutableAttributedString& string) {
    string.addAttribute(kCTForegroundColorAttributeName, colour, digits);
  });
}

void WriteCommentViewController::textViewDidChange(UITextView&) { refreshTitle(); }

// ---------------------------------------------------------------- options

void WriteCommentViewController::onSendAtButtonTap() {
  // Together with onSendDravoButtonTap this keeps one rule: At is never selected without Dravo.
  // From both off, tapping At turns both on; tapping Dravo then turns both off. Turning At off
  // alone leaves Dravo as it is.
  if (!sendAtButton_) return;
  sendAtButton_->setSelected(!sendAtButton_->isSelected());
  if (sendAtButton_->isSelected() && sendDravoButton_) sendDravoButton_->setSelected(true);
}

void WriteCommentViewController::onSendDravoButtonTap() {
  if (!sendDravoButton_) return;
  sendDravoButton_->setSelected(!sendDravoButton_->isSelected());
  if (!sendDravoButton_->isSelected() && sendAtButton_) sendAtButton_->setSelected(false);
}

// ---------------------------------------------------------------- keyboard and orientation

void WriteCommentViewController::keyboardWillShow(const NSNotification& notification) {
  const auto move = WriterParts::keyboardMove(notification);
  if (!move || !move->end || !parentView_) return;
  const CGRect end = *move->end;
  const double duration = move->duration;
  const bool landscape = UIInterfaceOrientationIsLandscape(statusBarOrientation());
  const CGRect app = UIScreen::mainScreen().applicationFrame();
  // The frames are in the screen's portrait coordinates, so in landscape the keyboard's height is
  // its width. Portrait: 460 - 216 puts the top at 244. Landscape: 320 - 162 puts it at 158.
  const double keyboardTop = landscape ? app.size.width - end.size.width : app.size.height - end.size.height;
  // Starts invisible so that the panel fades in while it moves to its new place.
  parentView_->setAlpha(0);
  auto weak = weakWriter();
  UIView::animateWithDuration(duration, [weak, landscape, app, keyboardTop] {
    auto self = weak.lock();
    if (!self) return;
    auto own = self->view();
    CGRect bounds = own->bounds();
    bounds.size = landscape ? CGSizeMake(app.size.height, app.size.width) : app.size;
    own->setBounds(bounds);
    const double height = landscape ? kLandscapePanelHeight : kPortraitPanelHeight;
    self->parentView_->setAlpha(1);
    // The panel's bottom edge meets the keyboard's top, since y + height equals keyboardTop.
    self->parentView_->setFrame(CGRectMake(0, keyboardTop - height, bounds.size.width, height));
  });
}

void WriteCommentViewController::keyboardWillHide(const NSNotification& notification) {
  const auto move = WriterParts::keyboardMove(notification);
  // The end frame is not needed here, only the duration: the panel goes to the bottom edge of the
  // view, wherever the keyboard ends.
  if (!move || !parentView_) return;
  const double duration = move->duration;
  parentView_->setAlpha(1);
  auto weak = weakWriter();
  UIView::animateWithDuration(duration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    CGRect frame = self->parentView_->frame();
    frame.origin.y = self->view()->bounds().size.height - frame.size.height;
    // The panel stays at alpha 0 after this, until keyboardWillShow fades it in again.
    self->parentView_->setAlpha(0);
    self->parentView_->setFrame(frame);
  });
  currnetOrientation_ = statusBarOrientation();
}

// Lays the panel out when the status bar orientation differs from the stored one, or when forced;
// a repeated notification for the same orientation costs nothing.
void WriteCommentViewController::orientationChanged(bool forced) {
  const int orientation = statusBarOrientation();
  if (orientation != currnetOrientation_) {
    currnetOrientation_ = orientation;
  } else if (!forced) {
    return;
  }
  layoutPanel();
}

void WriteCommentViewController::layoutPanel() {
  // The orientation observer exists from creation on, so this can run before the first showing;
  // view() would then load the layout too early.
  if (!isViewLoaded()) return;
  const CGRect app = UIScreen::mainScreen().applicationFrame();
  const bool landscape = UIInterfaceOrientationIsLandscape(currnetOrientation_);
  auto own = view();
  // Width and height swap because the view is turned a quarter: an area of 320 x 460 needs bounds
  // of 460 x 320 to be covered after the rotation.
  const CGSize size = landscape ? CGSizeMake(app.size.height, app.size.width) : app.size;
  double angle = 0;
  if (currnetOrientation_ == UIInterfaceOrientationLandscapeLeft) angle = -M_PI / 2;
  if (currnetOrientation_ == UIInterfaceOrientationLandscapeRight) angle = M_PI / 2;
  // Bounds and centre are set rather than the frame, because a view's frame is not meaningful
  // while it carries a rotation.
  own->setBounds(CGRectMake(0, 0, size.width, size.height));
  own->setCenter(CGPointMake(app.origin.x + app.size.width / 2, app.origin.y + app.size.height / 2));
  std::weak_ptr<UIView> weakView = own;
  UIView::animateWithDuration(kFadeSeconds, [weakView, angle] {
    if (auto v = weakView.lock()) v->setTransform(CGAffineTransformMakeRotation(angle));
  });
  if (bgView_) {
    bgView_->layer()->setBorderColor(UIColor::redColor());
    bgView_->layer()->setBorderWidth(8);
  }
}

// ---------------------------------------------------------------- sending

void WriteCommentViewController::onSendCommentButtonTap() {
  // Copied at the tap, so the text sent is the one the user confirmed, however long the login
  // takes. The length limit is not checked here: refreshTitle keeps the button disabled while
  // isSendable refuses the text.
  const std::string text = contentTextView_ ? contentTextView_->text() : "";
  if (WriterParts::isBlank(text)) return;
  auto weak = weakWriter();
  AppContext::sharedContext()->userLoginWithBlock([weak, text](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    // The mode and options are read after the login has succeeded; a refused login returns above,
    // with the panel and its text untouched.
    const bool reply = self->isReplyAComment_;
    const bool dravo = self->sendDravoButton_ && self->sendDravoButton_->isSelected();
    const bool at = !reply && self->sendAtButton_ && self->sendAtButton_->isSelected();
    const std::string bookId = self->bookId_;
    BottomStatusBar::shared()->showProgress(NSLocalizedString(reply ? "ReplyCommentIsSending" : "WriteCommentIsSending"));
    self->hideVC();
    // A reply is addressed by its parent comment alone, while a new comment carries the chapter,
    // the book and the At option.
    auto request = reply ? ComicCommentRequest::sendReplyRequest({self->selectedParentCommentId_, text, dravo})
                         : ComicCommentRequest::sendCommentRequest({self->lastReadChapterId_, bookId, text, dravo, at});
    // The answer holds what it needs by value: the list (and this writer
    // with it) may be closed before it comes.
    const SendAnswer sent{weak, self->prevVC_, reply, dravo, at, bookId};
    request->setCompletionBlock([sent](const std::shared_ptr<HttpRequest>& done) { sendAnswered(sent, done); });
    // No answer arrived, so nothing is reloaded and the text stays in the writer. Captures
    // nothing, so it also works after the writer is gone.
    request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) {
      RequestFailureLog::failed(*failed);
      BottomStatusBar::shared()->dismiss();
      Utils::notifyNetworkConnectFailed();
    });
    request->startAsynchronous();
  });
}

// Works from the copies in `sent`; the writer is needed just to clear its text. Sent and Refused
// both go on to reload the opener, Failed returns before that.
void WriteCommentViewController::sendAnswered(const SendAnswer& sent, const std::shared_ptr<HttpRequest>& request) {
  const bool reply = sent.reply;
  const auto answer = ComicCommentRequest::readAnswer(*request);
  auto bar = BottomStatusBar::shared();
  switch (answer.outcome) {
    case ComicCommentRequest::Outcome::Failed:
      // Not an answer at all: the text stays and nothing is reloaded.
      bar->showError(NSLocalizedString(reply ? "ReplyCommentFailed" : "WriteCommentFailed"));
      return;
    case ComicCommentRequest::Outcome::Sent: {
      if (auto self = sent.writer.lock()) {
        if (self->contentTextView_) self->contentTextView_->setText("");
        // Setting the text from code does not call textViewDidChange, so the count and the send
        // button are updated by hand.
        self->refreshTitle();
      }
      // The service puts its message under a different path for each mode; an empty one is
      // replaced by the localized text.
      std::string message = ComicCommentRequest::textAt(answer.body, reply ? "result.message" : "send_comment.message");
      if (message.empty()) message = NSLocalizedString(reply ? "ReplyCommentSuccessed" : "WriteCommentSuccessed");
      bar->showSuccess(message);
      AppContext::sharedContext()->updateCommentCountByComicId(sent.bookId, 1);
      auto& analytics = Analytics::sharedInstance();
      const char* event = reply ? "Click_Reply" : "Com_WComment";
      analytics.event(event, "写书评发送成功");
      if (sent.sendDravo) analytics.event(event, "勾选Dravo");
      if (!reply && sent.at) analytics.event(event, "勾选作者");
      break;
    }
    case ComicCommentRequest::Outcome::Refused: {
      // Takes the first text that is not empty: result.message, then message, then the localized
      // failure text. The writer's text is kept for another try.
      std::string message = ComicCommentRequest::textAt(answer.body, "result.message");
      if (message.empty()) message = ComicCommentRequest::textAt(answer.body, "message");
      if (message.empty()) message = NSLocalizedString(reply ? "ReplyCommentFailed" : "WriteCommentFailed");
      bar->showError(message);
      break;
    }
  }
  reloadOpener(sent.opener, sent.bookId);
}

void WriteCommentViewController::reloadOpener(const std::weak_ptr<UIViewController>& opener, const std::string& bookId) {
  // Asks for page 1 again, if the opener still exists and is a list that can reload. The
  // notification below goes out either way, so other screens showing this book can react.
  if (auto list = std::dynamic_pointer_cast<CommentListReloading>(opener.lock())) list->requestCommentsData(true);
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyViewRefresh, nullptr, Json{{"bookId", bookId}});
}
