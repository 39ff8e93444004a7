/*
 * Puts a box with texts, input fields and buttons in the middle of the key window and reports the
 * button pressed. The contents are gathered first, and show has buildBox lay them out, so a button
 * added later is not drawn until the next showing. A drawn button leads through pressButtonAtIndex
 * and dismissWithClickedButtonIndex to finishDismiss, which dismissAnimated also uses. visible_
 * turns false when the dismissal begins, while the view itself stays until the fade is over.
 */
#include "ui/UIAlertView.h"

#include <algorithm>
#include <cmath>

#include "graphics/UIColor.h"
#include "ui/AlertButtonViews.h"
#include "ui/UIApplication.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"

namespace {
// Owns each alert from show until its dismissal is done, so a caller need not keep one it has
// shown. The order is that of showing, oldest first.
std::vector<UIAlertView::Ptr>& shownAlerts() {
  static auto* list = new std::vector<UIAlertView::Ptr>();
  return *list;
}
}  // namespace

UIAlertView::Ptr UIAlertView::create(const std::string& title, const std::string& message,
                                     std::weak_ptr<UIAlertViewDelegate> delegate, const std::string& cancelButtonTitle,
                                     const std::vector<std::string>& otherButtonTitles) {
  auto alert = makeView<UIAlertView>();
  alert->title_ = title;
  alert->message_ = message;
  alert->delegate_ = std::move(delegate);
  // The cancel button goes in first and so gets index 0, with the others from 1 on. With an empty
  // cancel title the others start at 0.
  if (!cancelButtonTitle.empty()) alert->cancelIndex_ = alert->addButtonWithTitle(cancelButtonTitle);
  for (const auto& t : otherButtonTitles) alert->addButtonWithTitle(t);
  return alert;
}

UIAlertView::UIAlertView() : UIView(CGRectZero) {}

int UIAlertView::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return static_cast<int>(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return "";
  return buttons_[static_cast<std::size_t>(index)];
}

// Gives -1 when the alert has no button but the cancel one.
int UIAlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) return i;
  return -1;
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
  style_ = style;
  // Fields from an earlier style leave the list, so text must be read from them before the style
  // changes.
  textFields_.clear();
  auto add = [this](bool secure) {
    // The frame is provisional; buildBox sets the final one when the alert is shown.
    auto field = UITextField::create(CGRectMake(12, 0, 260, 29));
    field->setSecureTextEntry(secure);
    addSubview(field);
    textFields_.push_back(field);
  };
  switch (style) {
    case UIAlertViewStylePlainTextInput: add(false); break;
    case UIAlertViewStyleSecureTextInput: add(true); break;
    // The order gives the indices: the plain field is 0 and the secure one 1.
    case UIAlertViewStyleLoginAndPasswordInput: add(false); add(true); break;
    default: break;
  }
}

std::shared_ptr<UITextField> UIAlertView::textFieldAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(textFields_.size())) return nullptr;
  return textFields_[static_cast<std::size_t>(index)];
}

void UIAlertView::show() {
  if (visible_) return;
  auto self = std::static_pointer_cast<UIAlertView>(sharedView());
  // Comes before the layout, so texts, buttons and fields the delegate changes here are still
  // shown.
  if (auto d = delegate()) d->willPresentAlertView(*this);
  visible_ = true;
  shownAlerts().push_back(self);
  // Without a key window the alert still counts as visible and can be pressed and dismissed, but
  // no box is built.
  if (auto window = UIApplication::sharedApplication()->keyWindow()) {
    setFrame(window->bounds());
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    buildBox(window->bounds());
    window->addSubview(self);
  }
  setAlpha(0);
  std::weak_ptr<UIAlertView> weak = self;
  // The end of the fade reports the alert as presented only if it still exists and has not been
  // dismissed in the meantime.
  UIView::animateWithDuration(kAnimationDuration, 0, 0, [self] { self->setAlpha(1); }, [weak](bool) {
    auto alert = weak.lock();
    if (!alert || !alert->visible_) return;
    if (auto d = alert->delegate()) d->didPresentAlertView(*alert);
  });
  // The first field takes the input without waiting for the fade to end, but only after the box
  // that holds it has been built.
  if (!textFields_.empty()) textFields_.front()->becomeFirstResponder();
}

void UIAlertView::pressButtonAtIndex(int index) { dismissWithClickedButtonIndex(index, true); }

void UIAlertView::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!visible_) return;
  // A callback may dismiss the alert at once, which takes it off the list; this reference keeps it
  // alive until the method returns.
  auto self = sharedView();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  // The alert is still visible during both click callbacks. If one of them calls dismissAnimated,
  // finishDismiss below finds visible_ false and returns, so the dismissal is not reported.
  if (clickedBlock_) clickedBlock_(*this, index);
  finishDismiss(index, true, animated);
}

void UIAlertView::dismissAnimated(bool animated) {
  if (!visible_) return;
  // No button was chosen, so the delegate and the dismiss block hear nothing.
  finishDismiss(-1, false, animated);
}

void UIAlertView::finishDismiss(int index, bool report, bool animated) {
  if (!visible_) return;
  auto self = std::static_pointer_cast<UIAlertView>(sharedView());
  // Must come before the callback below, so that dismissing again from there does nothing.
  visible_ = false;
  // The fields give up the input as the fade begins, not when the box is gone.
  for (const auto& f : textFields_) f->resignFirstResponder();
  if (report) {
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  }
  // Keeps the alert alive through the fade. It leaves the window and the list before the last
  // callbacks, so these can show the same alert again.
  auto done = [self, index, report] {
    self->removeFromSuperview();
    std::erase(shownAlerts(), self);
    if (!report) return;
    if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, index);
    if (self->didDismissBlock_) self->didDismissBlock_(*self, index);
  };
  if (animated) {
    UIView::animateWithDuration(kAnimationDuration, 0, 0, [self] { self->setAlpha(0); }, [done](bool) { done(); });
  } else {
    done();
  }
}

std::vector<UIAlertView::Ptr> UIAlertView::visibleAlerts() {
  std::vector<Ptr> out;
  // An alert that is fading out is still listed but no longer counts as visible.
  for (const auto& a : shownAlerts())
    if (a->visible_) out.push_back(a);
  return out;
}

UIAlertView::Ptr UIAlertView::topVisibleAlert() {
  auto list = visibleAlerts();
  return list.empty() ? nullptr : list.back();
}

std::shared_ptr<UIView> UIAlertView::buttonViewAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttonViews_.size())) return nullptr;
  return buttonViews_[static_cast<std::size_t>(index)];
}

// Lays the box out from top to bottom, with y as the running offset. The box starts with no height
// and gets its real frame last, once y has become its full height. Everything from an earlier
// showing is removed first, so an alert can be shown repeatedly.
void UIAlertView::buildBox(CGRect area) {
  constexpr CGFloat kWidth = 270, kPad = 16, kButtonHeight = 44, kFieldHeight = 29;
  if (box_) box_->removeFromSuperview();
  for (auto& b : buttonViews_) b->removeFromSuperview();
  buttonViews_.clear();
  box_ = UIView::create(CGRectMake(0, 0, kWidth, 0));
  box_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
  box_->layer()->setCornerRadius(8);
  box_->setClipsToBounds(true);
  CGFloat y = kPad;
  auto title = AlertButtonViews::makeLabel(title_, UIFont::boldSystemFontOfSize(17), UIColor::blackColor(), kPad, y,
                                           kWidth - 2 * kPad);
  box_->addSubview(title);
  // The label's own height moves the next part down, so a long title pushes the rest along. An
  // empty title takes neither height nor the 4 point gap.
  if (!title_.empty()) y += title->frame().size.height + 4;
  auto message = AlertButtonViews::makeLabel(message_, UIFont::systemFontOfSize(14), UIColor::blackColor(), kPad, y,
                                             kWidth - 2 * kPad);
  box_->addSubview(message);
  if (!message_.empty()) y += message->frame().size.height;
  for (const auto& field : textFields_) {
    // Each field adds 8 + 29 = 37 points to the height of the box.
    y += 8;
    field->setFrame(CGRectMake(kPad, y, kWidth - 2 * kPad, kFieldHeight));
    field->setBorderStyle(UITextBorderStyleLine);
    field->setBackgroundColor(UIColor::whiteColor());
    box_->addSubview(field);
    y += kFieldHeight;
  }
  y += kPad;
  const int n = numberOfButtons();
  // The alert owns its buttons, so their callbacks hold it weakly to avoid a cycle.
  std::weak_ptr<UIAlertView> weak = std::static_pointer_cast<UIAlertView>(sharedView());
  auto blue = UIColor::colorWithRGBA(0, 0.48, 1, 1);
  // Must be called in ascending index order, because buttonViewAtIndex takes the position in
  // buttonViews_ as the button's index.
  auto button = [&](int index, CGRect frame) {
    auto b = AlertButtonViews::makeButton(buttonTitleAtIndex(index), frame, index == cancelIndex_, blue, nullptr,
                                          [weak, index] {
                                            if (auto alert = weak.lock()) alert->pressButtonAtIndex(index);
                                          });
    box_->addSubview(b);
    buttonViews_.push_back(b);
  };
  if (n == 2) {
    // Two buttons share a row, the cancel button on the left.
    box_->addSubview(AlertButtonViews::makeLine(CGRectMake(0, y, kWidth, 1)));
    box_->addSubview(AlertButtonViews::makeLine(CGRectMake(kWidth / 2, y, 1, kButtonHeight)));
    button(0, CGRectMake(0, y + 1, kWidth / 2, kButtonHeight - 1));
    // The halves are 135 points wide. This button starts at 136 and is 134 wide, which leaves the
    // point at 135 to the dividing line.
    button(1, CGRectMake(kWidth / 2 + 1, y + 1, kWidth / 2 - 1, kButtonHeight - 1));
    y += kButtonHeight;
  } else {
    // One button, or three and more, are stacked over the full width, each 43 points high under a
    // 1 point line. With no buttons the box ends after the padding.
    for (int i = 0; i < n; ++i) {
      box_->addSubview(AlertButtonViews::makeLine(CGRectMake(0, y, kWidth, 1)));
      button(i, CGRectMake(0, y + 1, kWidth, kButtonHeight - 1));
      y += kButtonHeight;
    }
  }
  // Centres the box and rounds to whole points: in an area of 320 by 480, a box 161 high has x =
  // 160 - 135 = 25 and y = 240 - 80.5 = 159.5, rounded to 160.
  box_->setFrame(CGRectMake(std::round(CGRectGetMidX(area) - kWidth / 2), std::round(CGRectGetMidY(area) - y / 2),
                            kWidth, y));
  addSubview(box_);
}
