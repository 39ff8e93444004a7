/*
 * Builds bar items and makes, on demand, the button that shows them. view() picks the custom view,
 * nothing for a space, or a button created on first use; until then the setters only store values.
 * Once the button exists, changes of title, image or enabled state go through updateButton, which
 * copies them over and sizes it again. A tap comes back through sendAction, which runs the stored
 * action.
 */
#include "ui/UIBarButtonItem.h"

#include "ui/UIButton.h"
#include "ui/UISystemText.h"

namespace {
const char* englishSystemTitle(UIBarButtonSystemItem item) {
  switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemAdd: return "+";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    // Spaces and the items without a word of their own get an empty title.
    default: return "";
  }
}
// The item's title in the bundle's language ("+" and empty titles stay).
std::string systemTitle(UIBarButtonSystemItem item) {
  const std::string english = englishSystemTitle(item);
  return english.empty() || english == "+" ? english : UISystemText::localized(english);
}
}  // namespace

UIBarButtonItem::Ptr UIBarButtonItem::createWithTitle(std::string title, UIBarButtonItemStyle style, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

UIBarButtonItem::Ptr UIBarButtonItem::createWithImage(UIImage::Ptr image, UIBarButtonItemStyle style, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

UIBarButtonItem::Ptr UIBarButtonItem::createWithImage(UIImage::Ptr image, UIImage::Ptr landscapeImagePhone,
                                                      UIBarButtonItemStyle style, Action action) {
  auto item = createWithImage(std::move(image), style, std::move(action));
  item->landscapeImage_ = std::move(landscapeImagePhone);
  return item;
}

UIBarButtonItem::Ptr UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItem system, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->systemItem_ = system;
  // Looked up once, at creation; a later setTitle simply replaces it.
  item->title_ = systemTitle(system);
  item->style_ = system == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered;
  item->action_ = std::move(action);
  return item;
}

UIBarButtonItem::Ptr UIBarButtonItem::createWithCustomView(UIView::Ptr view) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

void UIBarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  updateButton();
}

void UIBarButtonItem::setImage(UIImage::Ptr image) {
  image_ = std::move(image);
  updateButton();
}

// An existing button is kept, so clearing the custom view makes view() return that button again.
void UIBarButtonItem::setCustomView(UIView::Ptr view) { customView_ = std::move(view); }

void UIBarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  updateButton();
}

void UIBarButtonItem::setBackgroundImage(UIImage::Ptr image, unsigned state) {
  // Called for its side effect of creating the button. With a custom view or a space none is
  // created, and the image is applied only if a button already exists.
  view();
  if (button_) button_->setBackgroundImage(std::move(image), state);
}

void UIBarButtonItem::sendAction() {
  if (!enabled_ || !action_) return;
  // The action may drop the last outside reference to the item, for example by replacing the bar's
  // items. This needs the item to be owned by a shared_ptr, as the create functions ensure.
  auto keepAlive = shared_from_this();
  Action action = action_;  // the action may replace itself
  action(*this);
}

UIView::Ptr UIBarButtonItem::view() {
  if (customView_) return customView_;
  if (isFlexibleSpace() || isFixedSpace()) return nullptr;
  if (!button_) {
    button_ = UIButton::buttonWithType(UIButtonTypeCustom);
    button_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    // The item owns the button and the button's target holds this closure, so a strong capture
    // would be a cycle that keeps both alive.
    std::weak_ptr<UIBarButtonItem> weakSelf = weak_from_this();
    button_->addTarget(this, std::function<void()>([weakSelf] {
                         if (auto self = weakSelf.lock()) self->sendAction();
                       }),
                       UIControlEventTouchUpInside);
    // Must follow the assignment of button_, as updateButton returns at once without one; it
    // brings in everything set before the button existed.
    updateButton();
  }
  return button_;
}

void UIBarButtonItem::updateButton() {
  if (!button_) return;
  // An image replaces the title: the button then gets no title at all, while title_ keeps its text
  // and returns if the image is cleared.
  button_->setTitle(image_ ? std::optional<std::string>() : std::optional<std::string>(title_), UIControlStateNormal);
  button_->setImage(image_, UIControlStateNormal);
  button_->setEnabled(enabled_);
  const CGSize fit = button_->sizeThatFits(CGSizeZero);
  // An explicit width wins. Otherwise the content gets 16 points of padding and at least 30 in
  // total: content 40 wide gives 56, content 10 wide gives 30 rather than 26.
  const CGFloat w = width_ > 0 ? width_ : std::max<CGFloat>(fit.width + 16, 30);
  button_->setBounds(CGRectMake(0, 0, w, 30));
}

CGSize UIBarButtonItem::preferredSize() {
  if (customView_) return customView_->bounds().size;
  // Spaces are answered before view() is asked, since they have no view; a fixed space takes width
  // only.
  if (isFixedSpace()) return {width_, 0};
  if (isFlexibleSpace()) return CGSizeZero;
  // Measuring an ordinary item creates its button if needed, so the size is that of the view the
  // bar will show.
  auto v = view();
  return v ? v->bounds().size : CGSizeZero;
}
