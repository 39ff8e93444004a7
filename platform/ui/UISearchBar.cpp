/*
 * Builds the bar from a background image view, a text field and a Cancel button, and passes their
 * events on. Events reach the Relay, which sends them through notify to the delegate and then the
 * display listener; yes/no questions go to the delegate alone. Subviews are added once by
 * setUpViews, which several entry points call because it needs a bar already owned by a shared
 * pointer. Style, tint and the Cancel flag are only stored when set, and take effect at the next
 * layout or drawing.
 */
#include "ui/UISearchBar.h"

#include "graphics/CGContext.h"
#include "ui/UISystemText.h"

namespace {
// Height of the field and of the Cancel button alike.
constexpr CGFloat kFieldHeight = 31;
// Used both as the margin at the bar's sides and as the gap between field and button.
constexpr CGFloat kSearchBarEdge = 6;
constexpr double kCancelSlideDuration = 0.25;

// Scales each channel to three quarters and makes the result opaque: the bar's initial tint 0.43,
// 0.52, 0.64 gives 0.3225, 0.39, 0.48. A null color gives a dark gray.
UIColor::Ptr darker(const UIColor::Ptr& color) {
  if (!color) return UIColor::colorWithWhite(0.3, 1);
  return UIColor::colorWithRGBA(color->red() * 0.75, color->green() * 0.75, color->blue() * 0.75, 1);
}
}  // namespace

// Listens to the bar's own text field and cancel button and speaks for the
// bar. The bar owns it alone; the field holds it weakly and the button's
// action captures it weakly, so nothing reaches a destroyed bar.
class UISearchBar::Relay : public UITextFieldDelegate {
 public:
  explicit Relay(UISearchBar* bar) : bar_(bar) {}
  // Called by the bar's destructor. Someone may still hold the relay at that moment, which is why
  // its methods check bar_ first.
  void detach() { bar_ = nullptr; }

  // Without a bar or a delegate the answer is yes. The bar is held while the delegate runs, since
  // the delegate may release it.
  bool textFieldShouldBeginEditing(UITextField&) override {
    if (!bar_) return true;
    auto keep = bar_->sharedView();
    auto d = bar_->delegate();
    return !d || d->searchBarShouldBeginEditing(*bar_);
  }
  void textFieldDidBeginEditing(UITextField&) override {
    // notify holds the bar through both calls, so bar_ stays valid inside the callback.
    if (bar_) bar_->notify([this](UISearchBarDelegate& d) { d.searchBarTextDidBeginEditing(*bar_); });
  }
  bool textFieldShouldEndEditing(UITextField&) override {
    if (!bar_) return true;
    auto keep = bar_->sharedView();
    auto d = bar_->delegate();
    return !d || d->searchBarShouldEndEditing(*bar_);
  }
  void textFieldDidEndEditing(UITextField&) override {
    if (bar_) bar_->notify([this](UISearchBarDelegate& d) { d.searchBarTextDidEndEditing(*bar_); });
  }
  bool shouldChangeCharactersInRange(UITextField&, UITextRange16 range, const std::string& replacement) override {
    if (!bar_) return true;
    auto keep = bar_->sharedView();
    auto d = bar_->delegate();
    return !d || d->shouldChangeTextInRange(*bar_, range, replacement);
  }
  bool textFieldShouldReturn(UITextField&) override {
    if (bar_) bar_->notify([this](UISearchBarDelegate& d) { d.searchBarSearchButtonClicked(*bar_); });
    // The answer is no whether or not anyone listens; ending the editing is left to the listeners.
    return false;
  }
  // Reached both from the field's editing event and from setText.
  void textChanged() {
    if (!bar_) return;
    // A copy, because text() refers to the field's own string and a listener may change it during
    // the call.
    const std::string text = bar_->text();
    bar_->notify([this, &text](UISearchBarDelegate& d) { d.textDidChange(*bar_, text); });
  }
  void cancelTapped() {
    if (bar_) bar_->notify([this](UISearchBarDelegate& d) { d.searchBarCancelButtonClicked(*bar_); });
  }

 private:
  UISearchBar* bar_;
};

UISearchBar::UISearchBar(CGRect frame) : UIView(frame) {
  relay_ = std::make_shared<Relay>(this);
  tintColor_ = UIColor::colorWithRGBA(0.43, 0.52, 0.64, 1);

  backgroundView_ = UIImageView::create(bounds());
  backgroundView_->setUserInteractionEnabled(false);

  field_ = UITextField::create(CGRectZero);
  // The rounded border draws the white field; the corners show the bar.
  field_->setBorderStyle(UITextBorderStyleRoundedRect);
  field_->setBackgroundColor(UIColor::clearColor());
  field_->setReturnKeyType(UIReturnKeySearch);
  field_->setClearButtonMode(UITextFieldViewModeWhileEditing);
  field_->setDelegate(relay_);
  std::weak_ptr<Relay> weakRelay = relay_;
  field_->addTarget(relay_.get(), std::function<void()>([weakRelay] {
                      if (auto relay = weakRelay.lock()) relay->textChanged();
                    }),
                    UIControlEventEditingChanged);

  cancelButton_ = UIButton::create(CGRectZero);
  cancelButton_->setTitle(UISystemText::localized("Cancel"), UIControlStateNormal);
  cancelButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  cancelButton_->setTitleColor(UIColor::colorWithWhite(0.8, 1), UIControlStateHighlighted);
  cancelButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
  // A bordered bar button, a shade darker than the bar.
  cancelButton_->layer()->setCornerRadius(5);
  cancelButton_->layer()->setBorderWidth(1);
  cancelButton_->layer()->setBorderColor(UIColor::colorWithWhite(0.15, 0.6));
  cancelButton_->setClipsToBounds(true);
  cancelButton_->addTarget(relay_.get(), std::function<void()>([weakRelay] {
                             if (auto relay = weakRelay.lock()) relay->cancelTapped();
                           }),
                           UIControlEventTouchUpInside);
  cancelButton_->setHidden(true);
}

// The shared pointer exists only after makeView returns, so this is the earliest point for adding
// subviews. A bar constructed another way catches up through the other callers of setUpViews.
UISearchBar::Ptr UISearchBar::create(CGRect frame) {
  auto bar = makeView<UISearchBar>(frame);
  bar->setUpViews();
  return bar;
}

void UISearchBar::setUpViews() {
  // Subviews join once the bar is owned by a shared pointer (a view's
  // superview link is weak), so not in the constructor.
  if (viewsAdded_) return;
  // Set before anything is added: the layout below can run layoutSubviews, which calls this method
  // again and must return at once.
  viewsAdded_ = true;
  // Added first so that it lies behind the field and the button.
  addSubview(backgroundView_);
  addSubview(field_);
  addSubview(cancelButton_);
  setNeedsLayout();
  layoutIfNeeded();
}

void UISearchBar::didMoveToWindow() { setUpViews(); }

// textField() hands out shared pointers, so the field can outlive the bar; it is left without a
// delegate.
UISearchBar::~UISearchBar() {
  relay_->detach();
  field_->setDelegate(std::weak_ptr<UITextFieldDelegate>());
}

// The listener is looked up only after the delegate has returned, so one the delegate sets or
// removes during the call already counts.
template <class F>
void UISearchBar::notify(F&& call) {
  auto keep = sharedView();
  if (auto d = delegate()) call(*d);
  if (auto listener = displayListener()) call(*listener);
}

// The field holds the only copy of the text, placeholder and keyboard settings, so bar and field
// cannot disagree.
const std::string& UISearchBar::text() const { return field_->text(); }

void UISearchBar::setText(const std::string& text) {
  // Also ends the recursion when a listener sets the same text again from within textDidChange.
  if (text == field_->text()) return;
  field_->setText(text);
  relay_->textChanged();
}

const std::string& UISearchBar::placeholder() const { return field_->placeholder(); }
void UISearchBar::setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }
UIKeyboardType UISearchBar::keyboardType() const { return field_->keyboardType(); }
void UISearchBar::setKeyboardType(UIKeyboardType type) { field_->setKeyboardType(type); }
bool UISearchBar::enablesReturnKeyAutomatically() const { return field_->enablesReturnKeyAutomatically(); }
void UISearchBar::setEnablesReturnKeyAutomatically(bool on) { field_->setEnablesReturnKeyAutomatically(on); }

// The flag and the layout request come first; the new frames are then applied either at once or
// inside the animation block, which makes the change slide.
void UISearchBar::setShowsCancelButton(bool shows, bool animated) {
  if (shows == showsCancelButton_) return;
  showsCancelButton_ = shows;
  setNeedsLayout();
  if (!animated || !UIView::areAnimationsEnabled()) {
    layoutIfNeeded();
    return;
  }
  std::weak_ptr<UIView> weakSelf = sharedView();
  UIView::animateWithDuration(kCancelSlideDuration, [weakSelf] {
    if (auto self = weakSelf.lock()) self->layoutIfNeeded();
  });
}

void UISearchBar::setBackgroundImage(UIImage::Ptr image) {
  backgroundImage_ = std::move(image);
  backgroundView_->setImage(backgroundImage_);
  // drawRect paints the color only while there is no image, so setting or removing one needs a
  // redraw.
  setNeedsDisplay();
}

bool UISearchBar::becomeFirstResponder() {
  // The field must be in the view tree before it is asked to take the input.
  setUpViews();
  return field_->becomeFirstResponder();
}

// When the field is not editing, the request goes to the view's own implementation.
bool UISearchBar::resignFirstResponder() {
  if (!field_->isFirstResponder()) return UIView::resignFirstResponder();
  return field_->resignFirstResponder();
}

bool UISearchBar::isEditing() const { return field_->isFirstResponder(); }

// Returns false, with no tap, while the button is not shown or is disabled.
bool UISearchBar::simulateCancelButtonTap() {
  if (!showsCancelButton_ || !cancelButton_->isEnabled()) return false;
  setUpViews();
  cancelButton_->simulateTap();
  return true;
}

void UISearchBar::layoutSubviews() {
  setUpViews();
  const CGRect b = bounds();
  backgroundView_->setFrame(b);
  // In a bar of 320 by 44 the field is 320 - 12 = 308 wide, or 242 with the button, which then
  // starts at 254, 6 past the field's end. Both sit at y 6.5.
  CGFloat fieldWidth = b.size.width - 2 * kSearchBarEdge;
  if (showsCancelButton_) fieldWidth -= kCancelButtonWidth + kSearchBarEdge;
  const CGFloat y = CGRectGetMinY(b) + (b.size.height - kFieldHeight) / 2;
  // With the button shown, a bar narrower than 78 would give a negative width, hence the lower
  // limit of zero.
  field_->setFrame(CGRectMake(CGRectGetMinX(b) + kSearchBarEdge, y, std::max<CGFloat>(0, fieldWidth), kFieldHeight));
  cancelButton_->setHidden(!showsCancelButton_);
  // The button's color is worked out during layout, so the setters for style and tint request a
  // layout as well as a redraw.
  cancelButton_->setBackgroundColor(barStyle_ == UIBarStyleDefault ? darker(tintColor_) : UIColor::colorWithWhite(0.2, 1));
  cancelButton_->setFrame(CGRectMake(CGRectGetMaxX(b) - kSearchBarEdge - kCancelButtonWidth, y, kCancelButtonWidth,
                                     kFieldHeight));
}

void UISearchBar::drawRect(CGRect rect) {
  // The background image, when set, covers the bar (its image view draws it).
  if (backgroundImage_) return;
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGContextSaveGState(context);
  // The tint counts only in the default style; other styles fill with black.
  CGContextSetFillColorWithColor(context, barStyle_ == UIBarStyleDefault ? tintColor_ : UIColor::blackColor());
  CGContextFillRect(context, rect);
  // A darker line along the bottom edge, as the bar has on the phone.
  const CGRect b = bounds();
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0.2, 1));
  // Drawn after the fill, which would otherwise cover it. In a bar 44 high it takes the row from
  // 43 to 44.
  CGContextFillRect(context, CGRectMake(b.origin.x, CGRectGetMaxY(b) - 1, b.size.width, 1));
  CGContextRestoreGState(context);
}
