#include "FeedbackViewController.h"

#include "Analytics.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIScreen.h"

void FeedbackViewController::loadView() {
  auto view = UIView::create(CGRectMake(0, 0, 320, 460));
  view->setBackgroundColor(UIColor::whiteColor());
  setView(view);
}

void FeedbackViewController::viewDidLoad() {
  auto root = view();
  const double width = root->bounds().size.width;

  closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  closeButton_->setFrame(CGRectMake(8, 8, 60, 32));
  closeButton_->setTitle("关闭", UIControlStateNormal);
  closeButton_->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  closeButton_->setTag(kCloseButtonTag);
  std::weak_ptr<UIResponder> weakSelf = shared_from_this();
  closeButton_->addTarget(this, [weakSelf] {
    if (auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock())) self->close();
  }, UIControlEventTouchUpInside);
  root->addSubview(closeButton_);

  threadLabel_ = UILabel::create(CGRectMake(10, 48, width - 20, 300));
  threadLabel_->setNumberOfLines(0);
  threadLabel_->setFont(UIFont::systemFontOfSize(14));
  threadLabel_->setTag(kThreadLabelTag);
  root->addSubview(threadLabel_);

  textField_ = UITextField::create(CGRectMake(10, 360, width - 90, 32));
  textField_->setTag(kTextFieldTag);
  root->addSubview(textField_);

  sendButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  sendButton_->setFrame(CGRectMake(width - 72, 360, 62, 32));
  sendButton_->setTitle("发送", UIControlStateNormal);
  sendButton_->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  sendButton_->setTag(kSendButtonTag);
  sendButton_->addTarget(this, [weakSelf] {
    if (auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock())) self->send();
  }, UIControlEventTouchUpInside);
  root->addSubview(sendButton_);

  repliesObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      AnalyticsFeedbackCheckFinishedNotification, [weakSelf](const NSNotification&) {
        if (auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock())) self->refreshThread();
      });
  refreshThread();
}

void FeedbackViewController::refreshThread() {
  if (!threadLabel_) return;
  std::string text;
  for (const auto& line : sent_) text += "我：" + line + "\n";
  for (const auto& reply : Analytics::sharedInstance().knownReplies()) {
    text += "回复：" + reply.value("content", std::string()) + "\n";
  }
  threadLabel_->setText(text);
}

void FeedbackViewController::send() {
  if (!textField_ || textField_->text().empty()) return;
  const std::string content = textField_->text();
  sent_.push_back(content);
  textField_->setText("");
  refreshThread();
  Analytics::sharedInstance().postFeedback(content);
}

void FeedbackViewController::close() {
  dismissViewControllerAnimated(true, [] {
    NSNotificationCenter::defaultCenter().postNotificationName(AnalyticsFeedbackViewClosedNotification);
  });
}
