/*
 * Shows the feedback conversation as chat bubbles above an input bar and sends what the user types
 * through Analytics. viewDidLoad() builds the fixed views and registers the observers;
 * applyStyle() colours them, and refreshThread() rebuilds the bubbles from the thread that
 * Analytics keeps. While the screen is shown, a repeating timer asks for replies; the answer
 * arrives as a notification whose observer redraws the thread. Callbacks that need the controller
 * hold it weakly, so pending work does not keep it alive.
 */
#include "FeedbackViewController.h"

#include <algorithm>

#include "Analytics.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"

namespace {

constexpr double kSidePadding = 10;
constexpr double kBubblePadding = 8;
constexpr double kBubbleGap = 10;
constexpr double kBubbleMaxWidth = 230;
constexpr double kMessageFontSize = 15;
constexpr char kOwnPrefix[] = "我：";
constexpr char kReplyPrefix[] = "回复：";

// The style source shared by all feedback screens: a function that gives the colours, and the name
// of the notification that announces a change. Either may be empty.
struct FeedbackStyleSlot {
  FeedbackViewController::StyleProvider provider;
  std::string changedNotification;
};

FeedbackStyleSlot& feedbackStyleSlot() {
  static auto* slot = new FeedbackStyleSlot();
  return *slot;
}

UIColor::Ptr orColor(const UIColor::Ptr& color, const UIColor::Ptr& fallback) { return color ? color : fallback; }

}  // namespace

FeedbackStyle FeedbackStyle::light() {
  FeedbackStyle s;
  // Colour components run from 0 to 1, so the 8-bit values are divided by 255: 244 becomes about
  // 0.957.
  auto rgb = [](int r, int g, int b) { return UIColor::colorWithRGBA(r / 255.0, g / 255.0, b / 255.0, 1); };
  s.background = rgb(244, 241, 234);
  s.barBackground = rgb(200, 70, 20);
  s.barText = UIColor::whiteColor();
  s.ownBubble = rgb(250, 214, 190);
  s.ownText = rgb(40, 40, 40);
  s.replyBubble = UIColor::whiteColor();
  s.replyText = rgb(40, 40, 40);
  s.noteText = rgb(100, 100, 100);
  s.fieldBackground = UIColor::whiteColor();
  s.fieldText = rgb(30, 30, 30);
  s.sendButton = UIColor::whiteColor();
  s.sendText = rgb(180, 60, 15);
  return s;
}

// Call this before a screen loads its view if that screen is to follow the notification, because
// viewDidLoad() reads the name once. The provider is asked again at each currentStyle(), and an
// empty one brings back the light look.
void FeedbackViewController::setStyleProvider(StyleProvider provider, std::string changedNotification) {
  auto& slot = feedbackStyleSlot();
  slot.provider = std::move(provider);
  slot.changedNotification = std::move(changedNotification);
}

FeedbackStyle FeedbackViewController::currentStyle() {
  const auto& slot = feedbackStyleSlot();
  const FeedbackStyle fallback = FeedbackStyle::light();
  if (!slot.provider) return fallback;
  FeedbackStyle s = slot.provider();
  // A colour the provider leaves out comes from the light look.
  s.background = orColor(s.background, fallback.background);
  s.barBackground = orColor(s.barBackground, fallback.barBackground);
  s.barText = orColor(s.barText, fallback.barText);
  s.ownBubble = orColor(s.ownBubble, fallback.ownBubble);
  s.ownText = orColor(s.ownText, fallback.ownText);
  s.replyBubble = orColor(s.replyBubble, fallback.replyBubble);
  s.replyText = orColor(s.replyText, fallback.replyText);
  s.noteText = orColor(s.noteText, fallback.noteText);
  s.fieldBackground = orColor(s.fieldBackground, fallback.fieldBackground);
  s.fieldText = orColor(s.fieldText, fallback.fieldText);
  s.sendButton = orColor(s.sendButton, fallback.sendButton);
  s.sendText = orColor(s.sendText, fallback.sendText);
  return s;
}

void FeedbackViewController::loadView() {
  auto view = UIView::create(UIScreen::mainScreen().applicationFrame());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  setView(view);
}

void FeedbackViewController::viewDidLoad() {
  auto root = view();
  const CGRect b = root->bounds();
  const double width = b.size.width;
  std::weak_ptr<UIResponder> weakSelf = shared_from_this();
  // The views and observers created below keep these callbacks, so a strong pointer could form a
  // cycle with the controller that holds them. Each callback locks the weak pointer when it runs
  // and does nothing if the controller has gone. The cast is needed because the pointer is held as
  // a UIResponder.
  auto self = [weakSelf] { return std::static_pointer_cast<FeedbackViewController>(weakSelf.lock()); };

  titleBar_ = UIView::create(CGRectMake(0, 0, width, kBarHeight));
  titleBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  root->addSubview(titleBar_);

  // The 70 points left free on each side clear the close button, which ends at x = 64, and keep
  // the title centred in the bar.
  titleLabel_ = UILabel::create(CGRectMake(70, 0, width - 140, kBarHeight));
  titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  titleLabel_->setText("意见反馈");
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(18));
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setTag(kTitleLabelTag);
  titleBar_->addSubview(titleLabel_);

  closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  closeButton_->setFrame(CGRectMake(4, 0, 60, kBarHeight));
  closeButton_->setTitle("关闭", UIControlStateNormal);
  closeButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
  closeButton_->setTag(kCloseButtonTag);
  closeButton_->addTarget(this, [self] {
    if (auto s = self()) s->close();
  }, UIControlEventTouchUpInside);
  titleBar_->addSubview(closeButton_);

  threadView_ = UIScrollView::create(
      CGRectMake(0, kBarHeight, width, b.size.height - kBarHeight - kInputBarHeight));
  // The thread takes up changes in height, while the input bar's flexible top margin keeps that
  // bar at the bottom edge.
  threadView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  threadView_->setAlwaysBounceVertical(true);
  threadView_->setTag(kThreadViewTag);
  root->addSubview(threadView_);

  inputBar_ = UIView::create(CGRectMake(0, b.size.height - kInputBarHeight, width, kInputBarHeight));
  inputBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  root->addSubview(inputBar_);

  // The field draws no border of its own: a rounded face in the style's
  // colour holds it, so it reads in either look.
  fieldFace_ = UIView::create(CGRectMake(kSidePadding, 8, width - 2 * kSidePadding - 66, 32));
  fieldFace_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  fieldFace_->layer()->setCornerRadius(6);
  inputBar_->addSubview(fieldFace_);
  textField_ = UITextField::create(CGRectMake(8, 0, fieldFace_->bounds().size.width - 16, 32));
  textField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  textField_->setBorderStyle(UITextBorderStyleNone);
  textField_->setFont(UIFont::systemFontOfSize(kMessageFontSize));
  textField_->setPlaceholder("请输入您的意见或建议");
  textField_->setReturnKeyType(UIReturnKeySend);
  textField_->setTag(kTextFieldTag);
  // The keyboard's return key takes the same path as the send button.
  textField_->addTarget(this, [self] {
    if (auto s = self()) s->send();
  }, UIControlEventEditingDidEndOnExit);
  fieldFace_->addSubview(textField_);

  sendButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  // At a width of 320 the field's face spans 10 to 244 and this button 252 to 310. The face
  // stretches with the bar and the button keeps its distance from the right edge, so the gap of 8
  // holds at other widths.
  sendButton_->setFrame(CGRectMake(width - kSidePadding - 58, 8, 58, 32));
  sendButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
  sendButton_->setTitle("发送", UIControlStateNormal);
  sendButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
  sendButton_->layer()->setCornerRadius(6);
  sendButton_->setTag(kSendButtonTag);
  sendButton_->addTarget(this, [self] {
    if (auto s = self()) s->send();
  }, UIControlEventTouchUpInside);
  inputBar_->addSubview(sendButton_);

  auto& center = NSNotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(AnalyticsFeedbackCheckFinishedNotification, [self](const NSNotification&) {
    if (auto s = self()) s->refreshThread();
  }));
  observers_.push_back(center.addObserver(UIKeyboardWillShowNotification, [self](const NSNotification& n) {
    auto s = self();
    auto end = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
    // Without an end frame there is no height to make room for, so the layout stays as it is.
    if (!s || !end) return;
    s->layoutForKeyboard(end->size.height, n.userInfo.value(UIKeyboardAnimationDurationUserInfoKey,
                                                            UIKeyboard::kAnimationDuration));
  }));
  observers_.push_back(center.addObserver(UIKeyboardWillHideNotification, [self](const NSNotification& n) {
    if (auto s = self())
      s->layoutForKeyboard(0, n.userInfo.value(UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration));
  }));
  if (const auto& name = feedbackStyleSlot().changedNotification; !name.empty()) {
    observers_.push_back(center.addObserver(name, [self](const NSNotification&) {
      if (auto s = self()) s->applyStyle();
    }));
  }
  // Has to come last: applyStyle() tests only titleBar_ before using the other views, and the
  // refresh it ends with draws the first bubbles.
  applyStyle();
}

// Stops the polling even if the controller is destroyed without viewWillDisappear() having run.
FeedbackViewController::~FeedbackViewController() {
  if (replyPoll_) replyPoll_->invalidate();
}

void FeedbackViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // If the view appears twice without disappearing in between, the earlier timer would otherwise
  // go on polling beside the new one.
  if (replyPoll_) replyPoll_->invalidate();
  // Each answer posts AnalyticsFeedbackCheckFinishedNotification, which
  // redraws the thread.
  replyPoll_ = NSTimer::scheduledTimerWithTimeInterval(kReplyPollSeconds, true, [](NSTimer&) {
    // The empty key leaves the current application key in place.
    Analytics::sharedInstance().checkFeedbackReplies("");
  });
  // Ready to type: the caret shows in the field and the keyboard comes up.
  if (textField_ && !textField_->isFirstResponder()) textField_->becomeFirstResponder();
}

void FeedbackViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  if (replyPoll_) replyPoll_->invalidate();
  replyPoll_.reset();
  if (textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
}

void FeedbackViewController::applyStyle() {
  if (!isViewLoaded() || !titleBar_) return;
  const FeedbackStyle s = currentStyle();
  view()->setBackgroundColor(s.background);
  threadView_->setBackgroundColor(s.background);
  titleBar_->setBackgroundColor(s.barBackground);
  titleLabel_->setTextColor(s.barText);
  closeButton_->setTitleColor(s.barText, UIControlStateNormal);
  inputBar_->setBackgroundColor(s.barBackground);
  fieldFace_->setBackgroundColor(s.fieldBackground);
  textField_->setTextColor(s.fieldText);
  textField_->setBackgroundColor(UIColor::clearColor());
  sendButton_->setBackgroundColor(s.sendButton);
  sendButton_->setTitleColor(s.sendText, UIControlStateNormal);
  // Bubbles take their colours when they are built, so a change of style has to rebuild them.
  refreshThread();
}

void FeedbackViewController::layoutForKeyboard(double keyboardHeight, double duration) {
  if (!isViewLoaded() || !inputBar_) return;
  auto root = view();
  // How far the keyboard reaches into this view from the bottom of the screen.
  double covered = 0;
  if (keyboardHeight > 0) {
    const CGRect inWindow = root->convertRectToView(root->bounds(), nullptr);
    const double screenHeight = UIScreen::mainScreen().bounds().size.height;
    // On a screen 480 high with a keyboard of 216, the keyboard's top is at 264. A view that ends
    // at 480 is covered by 216 and one that ends at 460 by 196; a view that ends above 264 gives
    // 0, not a negative height.
    covered = std::max(0.0, CGRectGetMaxY(inWindow) - (screenHeight - keyboardHeight));
  }
  keyboardHeight_ = covered;
  const CGRect b = root->bounds();
  const CGRect bar = CGRectMake(0, b.size.height - covered - kInputBarHeight, b.size.width, kInputBarHeight);
  // The thread gets what is left between the title bar and the moved input bar, and shrinks to
  // zero rather than going negative when there is no room.
  const CGRect thread = CGRectMake(0, kBarHeight, b.size.width, std::max(0.0, bar.origin.y - kBarHeight));
  auto input = inputBar_;
  auto list = threadView_;
  // The block captures the two views and the finished frames instead of this, so it does not
  // depend on the controller.
  UIView::animateWithDuration(duration, [input, list, bar, thread] {
    input->setFrame(bar);
    list->setFrame(thread);
  });
  // The newest message stays in sight above the input.
  const double bottom = std::max(0.0, threadView_->contentSize().height - thread.size.height);
  threadView_->setContentOffset(CGPointMake(0, bottom), false);
}

// Discards the present bubbles and lays out the whole thread again from the top, so it can follow
// any change to the entries. Before the views exist it does nothing.
void FeedbackViewController::refreshThread() {
  if (!threadView_) return;
  for (const auto& bubble : bubbles_) bubble.face->removeFromSuperview();
  bubbles_.clear();
  const FeedbackStyle s = currentStyle();
  const double width = threadView_->bounds().size.width;
  auto font = UIFont::systemFontOfSize(kMessageFontSize);
  double y = kBubbleGap;

  auto add = [&](const std::string& text, bool own, bool note) {
    // The text width is the bubble's limit less its padding. At a view width of 320 that is
    // min(230, 280) - 16 = 214; at 260 the view is the tighter limit and gives 220 - 16 = 204.
    const double maxText = std::min(kBubbleMaxWidth, width - 4 * kSidePadding) - 2 * kBubblePadding;
    const CGSize size = NSStringDrawing::sizeWithFont(text, font, CGSizeMake(maxText, 10000));
    // Rounded up, because a label narrower than the measured text could wrap once more and lose
    // its last line. A text 100.3 wide gives a face of 101 + 16 = 117.
    const double faceWidth = note ? width - 2 * kSidePadding : std::ceil(size.width) + 2 * kBubblePadding;
    const double faceHeight = std::ceil(size.height) + 2 * kBubblePadding;
    // Own messages sit on the right and replies on the left, while notes fill the width. At a
    // width of 320, an own face of 117 starts at 193 and ends at 310.
    const double x = note ? kSidePadding : own ? width - kSidePadding - faceWidth : kSidePadding;
    auto face = UIView::create(CGRectMake(x, y, faceWidth, faceHeight));
    face->setBackgroundColor(note ? UIColor::clearColor() : own ? s.ownBubble : s.replyBubble);
    face->layer()->setCornerRadius(note ? 0 : 8);
    auto label = UILabel::create(CGRectMake(kBubblePadding, kBubblePadding, faceWidth - 2 * kBubblePadding,
                                            std::ceil(size.height)));
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setText(text);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(note ? s.noteText : own ? s.ownText : s.replyText);
    if (note) label->setTextAlignment(NSTextAlignmentCenter);
    face->addSubview(label);
    threadView_->addSubview(face);
    bubbles_.push_back({face, label, own, note});
    // y is the top of the next face, which is why the order of the calls to add is the order on
    // screen.
    y += faceHeight + kBubbleGap;
  };

  // This refers to the vector inside Analytics, so nothing in the loop below may append to the
  // thread.
  const auto& thread = Analytics::sharedInstance().feedbackThread();
  if (thread.empty()) add("有什么意见或建议，请告诉我们，我们会尽快回复。", false, true);
  for (const auto& entry : thread) {
    const std::string content = entry.value("content", std::string());
    const bool own = entry.value("from", std::string()) == "user";
    add(content, own, false);
    // The failure note is a row of its own under the message. As a note it takes the centred,
    // clear look whatever its own flag says, and threadTexts() leaves it out.
    if (own && entry.value("failed", false)) add("发送失败，请检查网络后重试", true, true);
  }
  // y already includes the gap below the last face, so the newest message does not touch the input
  // bar when scrolled to the end.
  threadView_->setContentSize(CGSizeMake(width, y));
  const double bottom = std::max(0.0, y - threadView_->bounds().size.height);
  threadView_->setContentOffset(CGPointMake(0, bottom), false);
}

// Reads the labels on screen and not the stored thread, so it answers what the last
// refreshThread() drew.
std::vector<std::string> FeedbackViewController::threadTexts() const {
  std::vector<std::string> texts;
  for (const auto& bubble : bubbles_) {
    if (bubble.note) continue;
    texts.push_back((bubble.own ? kOwnPrefix : kReplyPrefix) + bubble.label->text());
  }
  return texts;
}

void FeedbackViewController::send() {
  if (!textField_ || textField_->text().empty()) return;
  // Copied out first, since the field is cleared before the text is posted.
  const std::string content = textField_->text();
  textField_->setText("");
  std::weak_ptr<UIResponder> weakSelf = shared_from_this();
  // This second refresh, after the outcome is known, brings in the failure note if the message was
  // marked.
  Analytics::sharedInstance().postFeedback(content, [weakSelf](bool) {
    if (auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock())) self->refreshThread();
  });
  // postFeedback() adds the message to the thread before it returns, so this refresh shows it
  // without waiting for the host.
  refreshThread();
}

// The closing notification is posted from the completion of the dismissal, so observers hear of it
// once the screen has gone. That block captures nothing and does not need the controller any more.
void FeedbackViewController::close() {
  if (textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
  dismissViewControllerAnimated(true, [] {
    NSNotificationCenter::defaultCenter().postNotificationName(AnalyticsFeedbackViewClosedNotification);
  });
}
