/*
 * Shows a panel of buttons over a window and reports which one was pressed. create numbers the
 * buttons, showInView builds the dimming and the rows and slides the panel up, and a press on a
 * row goes through dismissWithClickedButtonIndex to finishDismiss, where dismissals of both kinds
 * end. The visible_ flag guards these stages, so showing a shown sheet or dismissing a dismissed
 * one has no effect. The delegate hears of the click first, then that the sheet will go, and after
 * the slide that it has gone.
 */
#include "ui/UIActionSheet.h"

#include "graphics/UIColor.h"
#include "ui/AlertButtonViews.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {
// Holds a strong reference to each sheet from showInView until its dismissal is done, so a shown
// sheet lives on when its caller drops it. The list is allocated once and not destroyed at exit.
std::vector<UIActionSheet::Ptr>& shownSheets() {
  static auto* list = new std::vector<UIActionSheet::Ptr>();
  return *list;
}
constexpr double kRowHeight = 54;
}  // namespace

UIActionSheet::Ptr UIActionSheet::create(const std::string& title, std::weak_ptr<UIActionSheetDelegate> delegate,
                                         const std::string& cancelButtonTitle,
                                         const std::string& destructiveButtonTitle,
                                         const std::vector<std::string>& otherButtonTitles) {
  auto sheet = makeView<UIActionSheet>();
  sheet->title_ = title;
  sheet->delegate_ = std::move(delegate);
  // The order of adding fixes the indices. With a destructive title, two others and a cancel title
  // they are 0, 1 and 2, and 3; without the destructive one the others start at 0. An empty title
  // adds no button and leaves its index at -1.
  if (!destructiveButtonTitle.empty()) sheet->destructiveIndex_ = sheet->addButtonWithTitle(destructiveButtonTitle);
  for (const auto& t : otherButtonTitles) sheet->addButtonWithTitle(t);
  if (!cancelButtonTitle.empty()) sheet->cancelIndex_ = sheet->addButtonWithTitle(cancelButtonTitle);
  return sheet;
}

UIActionSheet::UIActionSheet() : UIView(CGRectZero) {}

int UIActionSheet::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return static_cast<int>(buttons_.size()) - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return "";
  return buttons_[static_cast<std::size_t>(index)];
}

// Skips the two special buttons wherever they stand, since their indices can be changed by the
// setters. The answer is -1 when there is no other button.
int UIActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  return -1;
}

void UIActionSheet::showInView(const UIView::Ptr& view) {
  if (visible_) return;
  auto self = std::static_pointer_cast<UIActionSheet>(sharedView());
  // Runs before the panel is measured and built, so a title or button the delegate changes here
  // still appears.
  if (auto d = delegate()) d->willPresentActionSheet(*this);
  visible_ = true;
  shownSheets().push_back(self);
  auto window = view ? view->window() : nullptr;
  if (!window) window = UIApplication::sharedApplication()->keyWindow();
  // Without a window the sheet still counts as visible and can be pressed or dismissed, but
  // nothing is built and didPresentActionSheet is not sent.
  if (!window) return;
  const CGRect b = window->bounds();
  // The title takes a row of its own: a title and three buttons make 4 * 54 = 216 points, so in a
  // window 480 high the panel's top comes to rest at 264.
  const double height = kRowHeight * (numberOfButtons() + (title_.empty() ? 0 : 1));
  const CGRect shown = CGRectMake(0, b.size.height - height, b.size.width, height);
  // The sheet itself covers the window, so it takes every touch outside the
  // panel and does nothing with it; the dimming fades in as the panel rises.
  setFrame(b);
  setBackgroundColor(UIColor::clearColor());
  // A sheet can be shown again after a dismissal, so the dimming and panel of the last showing are
  // replaced, not reused.
  if (dimming_) dimming_->removeFromSuperview();
  dimming_ = UIView::create(b);
  dimming_->setBackgroundColor(UIColor::colorWithWhite(0, kDimmingAlpha));
  dimming_->setAlpha(0);
  addSubview(dimming_);
  if (panel_) panel_->removeFromSuperview();
  // Starts one panel height too low, with its top on the window's bottom edge; the animation below
  // brings it to `shown`.
  panel_ = UIView::create(CGRectOffset(shown, 0, height));
  panel_->setBackgroundColor(UIColor::colorWithWhite(0.13, 1));
  addSubview(panel_);
  // Needs panel_ in place, because the rows are added to it.
  buildRows(b.size.width);
  window->addSubview(self);
  std::weak_ptr<UIActionSheet> weak = self;
  auto panel = panel_, dimming = dimming_;
  UIView::animateWithDuration(
      kAnimationDuration, 0, 0,
      [panel, dimming, shown] {
        panel->setFrame(shown);
        dimming->setAlpha(1);
      },
      [weak](bool) {
        // The sheet may have been dismissed while it was still rising; then it is not reported as
        // presented.
        auto sheet = weak.lock();
        if (!sheet || !sheet->visible_) return;
        if (auto d = sheet->delegate()) d->didPresentActionSheet(*sheet);
      });
}

void UIActionSheet::pressButtonAtIndex(int index) { dismissWithClickedButtonIndex(index, true); }

void UIActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!visible_) return;
  // Keeps the sheet alive through the callbacks, which may dismiss it at once and drop the last
  // other reference.
  auto self = sharedView();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  if (clickedBlock_) clickedBlock_(*this, index);
  finishDismiss(index, true, animated);
}

// Leaves without a choice: neither the delegate nor the dismiss block is told, and the -1 goes
// unused.
void UIActionSheet::dismissAnimated(bool animated) { finishDismiss(-1, false, animated); }

void UIActionSheet::finishDismiss(int index, bool report, bool animated) {
  if (!visible_) return;
  auto self = std::static_pointer_cast<UIActionSheet>(sharedView());
  // Cleared before the callbacks and the slide, so a second dismissal from either stops at the
  // check above. The sheet also leaves visibleSheets now, though it stays in shownSheets until
  // `done` runs.
  visible_ = false;
  if (report) {
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  }
  // Holds the sheet strongly until the slide is over. The sheet is off the window and out of the
  // list before the last callbacks run, so they can show it again or put up another one.
  auto done = [self, index, report] {
    self->removeFromSuperview();
    std::erase(shownSheets(), self);
    if (!report) return;
    if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, index);
    if (self->didDismissBlock_) self->didDismissBlock_(*self, index);
  };
  if (animated && panel_) {
    auto panel = panel_, dimming = dimming_;
    const CGRect hidden = CGRectOffset(panel->frame(), 0, panel->frame().size.height);
    UIView::animateWithDuration(
        kAnimationDuration, 0, 0,
        [panel, dimming, hidden] {
          panel->setFrame(hidden);
          if (dimming) dimming->setAlpha(0);
        },
        [done](bool) { done(); });
  } else {
    done();
  }
}

std::vector<UIActionSheet::Ptr> UIActionSheet::visibleSheets() {
  std::vector<Ptr> out;
  // Sheets that are still sliding out are in the list too, and are passed over here.
  for (const auto& s : shownSheets())
    if (s->visible_) out.push_back(s);
  return out;
}

UIActionSheet::Ptr UIActionSheet::topVisibleSheet() {
  auto list = visibleSheets();
  // Sheets are appended as they are shown, so the last one is the newest.
  return list.empty() ? nullptr : list.back();
}

std::shared_ptr<UIView> UIActionSheet::buttonViewAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttonViews_.size())) return nullptr;
  return buttonViews_[static_cast<std::size_t>(index)];
}

void UIActionSheet::buildRows(CGFloat width) {
  constexpr CGFloat kInset = 20, kGap = 7;
  // buttonViews_ must hold only the current rows, since its positions serve as button indices.
  for (auto& v : buttonViews_) v->removeFromSuperview();
  buttonViews_.clear();
  CGFloat y = 0;
  if (!title_.empty()) {
    auto title = AlertButtonViews::makeLabel(title_, UIFont::systemFontOfSize(13), UIColor::colorWithWhite(0.85, 1),
                                             kInset, 0, width - 2 * kInset);
    title->setFrame(CGRectMake(kInset, 0, width - 2 * kInset, kRowHeight));
    title->setNumberOfLines(2);
    panel_->addSubview(title);
    buttonViews_.clear();
    y += kRowHeight;
  }
  // The sheet owns its buttons, so a press callback holding the sheet strongly would keep both
  // alive.
  std::weak_ptr<UIActionSheet> weak = std::static_pointer_cast<UIActionSheet>(sharedView());
  for (int i = 0; i < numberOfButtons(); ++i) {
    // The destructive colour wins if both indices name the same button.
    UIColor::Ptr background = i == destructiveIndex_ ? UIColor::colorWithRGBA(0.85, 0.15, 0.15, 1)
                              : i == cancelIndex_    ? UIColor::colorWithWhite(0.3, 1)
                                                     : UIColor::colorWithWhite(0.95, 1);
    UIColor::Ptr text = i == destructiveIndex_ || i == cancelIndex_ ? UIColor::whiteColor() : UIColor::blackColor();
    // The gap is taken off above and below: a 54 point row holds a button 40 high, and a 320 wide
    // panel one 280 wide.
    auto button = AlertButtonViews::makeButton(buttonTitleAtIndex(i),
                                               CGRectMake(kInset, y + kGap, width - 2 * kInset, kRowHeight - 2 * kGap),
                                               i == cancelIndex_, text, background, [weak, i] {
                                                 if (auto sheet = weak.lock()) sheet->pressButtonAtIndex(i);
                                               });
    button->layer()->setCornerRadius(8);
    panel_->addSubview(button);
    buttonViews_.push_back(button);
    y += kRowHeight;
  }
}
