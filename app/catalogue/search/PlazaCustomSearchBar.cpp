/*
 * Runs a search field and a cancel button that waits beyond the bar's right edge. Two flags steer
 * it: searchButtonShown_ tells where the button stands, and isOnlyHiddenKeyBoard_ tells that the
 * keyboard is away while the search goes on. The field's begin and end callbacks read the second
 * flag to decide whether the button slides, so it has to be set before anything that ends editing.
 * Accepted keywords and changes of the button's place are passed to the delegate, which is held
 * weakly and may be absent.
 */
#include "catalogue/search/PlazaCustomSearchBar.h"

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "foundation/TextEncoding.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "services/Analytics.h"
#include "ui/UIWindow.h"
#include "widgets/PopTipView.h"

namespace {

std::string trimmedKeyword(const std::string& text) {
  return NSStringAdditions::stringByTrimmingWhitespaceAndNewlines(text);
}

}  // namespace

PlazaCustomSearchBar::PlazaCustomSearchBar(CGRect frame) : UIView(frame) {}

PlazaCustomSearchBar::Ptr PlazaCustomSearchBar::initWithFrame(CGRect frame) {
  auto bar = makeView<PlazaCustomSearchBar>(frame);
  // Building is a separate step because it takes a shared pointer to the bar itself, which is
  // there only after makeView has made the owner.
  bar->build();
  return bar;
}

void PlazaCustomSearchBar::build() {
  const double w = frame().size.width;
  const double h = frame().size.height;
  backgroudView_ = ThemeImageView::create(CGRectMake(0, 0, w, h));
  backgroudView_->setImageName("search_bg");
  addSubview(backgroudView_);

  const CGRect inputFrame = CGRectMake(10, 8, w - 20, h - 16);
  inputViewBg_ = ThemeImageView::create(inputFrame);
  inputViewBg_->setImageName("plaza_search_edit_bg", 10, 10);
  addSubview(inputViewBg_);

  // In a bar of 300 by 44 the input background is 280 by 28 at (10, 8). The inset and the shift of
  // 2 downwards put the field at (16, 13) with a size of 268 by 22.
  textField_ = UITextField::create(CGRectOffset(CGRectInset(inputFrame, 6, 3), 0, 2));
  textField_->setTextColor(UIColor::colorWithRGBA(45 / 255.0, 45 / 255.0, 45 / 255.0, 1));
  textField_->setFont(UIFont::systemFontOfSize(16));
  textField_->setPlaceholder("输入关键字搜索");
  textField_->setReturnKeyType(UIReturnKeySearch);
  textField_->setEnablesReturnKeyAutomatically(true);
  textField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
  textField_->setBorderStyle(UITextBorderStyleNone);
  textField_->setBackgroundColor(UIColor::clearColor());
  auto self = std::static_pointer_cast<PlazaCustomSearchBar>(sharedView());
  textField_->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
  // The field stores this handler, so a shared pointer to the field inside it would form a cycle
  // and keep the field alive for ever.
  std::weak_ptr<UITextField> weakField = textField_;
  textField_->addTarget(this, [weakField] {
    auto field = weakField.lock();
    // Characters beyond U+FFFF take two units each, so 50 of them already fill the limit. Shorter
    // text is not written back.
    if (field && TextEncoding::utf16Length(field->text()) > kMaxKeywordLength)
      field->setText(TextEncoding::truncateUtf16(field->text(), kMaxKeywordLength));
  }, UIControlEventEditingChanged);
  addSubview(textField_);

  searchButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  // The button starts 8 points past the bar's right edge, which matches searchButtonShown_ being
  // false at first. Changing this place means changing the slide distance too.
  searchButton_->setFrame(CGRectMake(w + 8, (h - kButtonHeight) / 2, kButtonWidth, kButtonHeight));
  searchButton_->setTitle("取消", UIControlStateNormal);
  searchButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
  std::weak_ptr<PlazaCustomSearchBar> weak = self;
  searchButton_->addTarget(this, [weak] {
    if (auto bar = weak.lock()) bar->buttonSender();
  }, UIControlEventTouchUpInside);
  addSubview(searchButton_);

  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto bar = weak.lock()) bar->setThemeInfo();
  });
  setThemeInfo();
}

void PlazaCustomSearchBar::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  // The placeholder stays readable on the field's light background of
  // each theme (the night one is a darker grey), paler than typed text.
  const double placeholderGrey = theme.isDayTheme() ? kDayPlaceholderGrey : kNightPlaceholderGrey;
  textField_->setPlaceholderColor(UIColor::colorWithWhite(placeholderGrey / 255.0, 1));
  searchButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  searchButton_->setTitleColor(theme.titleColor(), UIControlStateHighlighted);
  searchButton_->setBackgroundImage(theme.imageNamed("bottom_nav_store_item_highlight_bg"), UIControlStateNormal);
  searchButton_->setBackgroundImage(theme.imageNamed("bottom_nav_store_item_selected_bg"), UIControlStateHighlighted);
}

void PlazaCustomSearchBar::clearInputText() { textField_->setText(""); }

void PlazaCustomSearchBar::hiddenKeyBoard() {
  // The flag must be set first: giving up the keyboard leads to textFieldDidEndEditing, which
  // would otherwise slide the button out and end the search state.
  isOnlyHiddenKeyBoard_ = true;
  textField_->resignFirstResponder();
}

void PlazaCustomSearchBar::setSearchButtonHidden(bool hidden, bool animated) {
  // The frames below are changed by relative amounts, so a repeated request would narrow the field
  // or move the button a second time.
  if (hidden == !searchButtonShown_) return;
  searchButtonShown_ = !hidden;
  // With a width of 50 the shift is 55 and the button travels 65. In a bar 300 wide it goes from
  // 308 to 243, while the input background's right edge draws back from 290 to 235, leaving 8
  // points between them.
  const double shift = searchButton_->frame().size.width + 5;
  auto field = textField_;
  auto input = inputViewBg_;
  auto button = searchButton_;
  UIView::animateWithDuration(animated ? kSlideSeconds : 0, [field, input, button, shift, hidden] {
    const double change = hidden ? shift : -shift;
    CGRect f = field->frame();
    f.size.width += change;
    field->setFrame(f);
    CGRect i = input->frame();
    i.size.width += change;
    input->setFrame(i);
    CGRect b = button->frame();
    b.origin.x += hidden ? shift + 10 : -(shift + 10);
    // Sliding in also fits the button to the input background. In a bar 44 high the field's y of
    // 13 and height of 22 give the button 8 and 28, the background's own values.
    if (!hidden) {
      b.origin.y = f.origin.y - 5;
      b.size.height = f.size.height + 6;
    }
    button->setFrame(b);
  });
  // Reached only when the place really changed. The navigation bar is hidden while the button is
  // shown, and the delegate hears of it without waiting for the slide to end.
  if (auto d = delegate()) d->setNavBarIsHidden(!hidden);
}

void PlazaCustomSearchBar::textFieldDidBeginEditing(UITextField&) {
  // A fresh search slides the button in. After a kept search the button is still there, so that
  // path only drops the flag and asks the delegate for its dark backdrop.
  if (!isOnlyHiddenKeyBoard_) {
    if (autoHiddenButton_) setSearchButtonHidden(false, true);
    return;
  }
  Analytics::sharedInstance().event(PlazaSearchEvent, PlazaSearchEventInputLabel);
  isOnlyHiddenKeyBoard_ = false;
  if (auto d = delegate()) d->addBlackBgView();
}

void PlazaCustomSearchBar::textFieldDidEndEditing(UITextField&) {
  if (!isOnlyHiddenKeyBoard_ && autoHiddenButton_) setSearchButtonHidden(true, true);
}

bool PlazaCustomSearchBar::textFieldShouldReturn(UITextField& field) {
  Analytics::sharedInstance().event(PlazaSearchEvent, PlazaSearchEventButtonLabel);
  const std::string keyword = trimmedKeyword(field.text());
  // The check uses the trimmed text, so " .. " is refused like "..", while "..." passes.
  if (!keyword.empty() && keyword != "." && keyword != "..") {
    // Set before the delegate is told, since it may put the keyboard away during the call and the
    // button has to stay for the results.
    isOnlyHiddenKeyBoard_ = true;
    if (auto d = delegate()) {
      // A copy is taken because the delegate also receives the field and could change its text
      // while handling the keyword.
      const std::string typed = field.text();
      d->notifySearchWithKeyword(typed, field);
      field.setText("");
    }
    return true;
  }
  field.setText("");
  showRefusal(keyword.empty() ? "keyWordNotNull" : "keyWordNotDot");
  return false;
}

void PlazaCustomSearchBar::showRefusal(const std::string& key) {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  const auto subviews = window->subviews();  // a copy: dismissing changes the list
  for (const auto& view : subviews) {
    auto tip = std::dynamic_pointer_cast<PopTipView>(view);
    // The tag names the field a tip belongs to, so tips shown for other views are left alone.
    if (!tip || NSObjectRefTag::weakRefTag(tip) != std::static_pointer_cast<void>(textField_)) continue;
    if (tip->isPresented()) tip->dismissAnimated(false);
    else tip->removeFromSuperview();  // already fading out
  }
  auto tip = PopTipView::create(NSLocalizedString(key));
  // This mark is how the next refusal finds the tip and removes it, which keeps repeated refusals
  // from piling up. It is weak, so a tip does not keep the field alive.
  NSObjectRefTag::setWeakRefTag(tip, textField_);
  tip->setDismissTapAnywhere(true);
  tip->presentPointingAtView(textField_, window, true);
  tip->autoDismissAnimated(true, kTipSeconds);
}

void PlazaCustomSearchBar::buttonSender() {
  // In a kept search the keyboard is already away and no end of editing will follow, so the button
  // must be slid out here.
  if (isOnlyHiddenKeyBoard_ && delegate()) {
    isOnlyHiddenKeyBoard_ = false;
    textField_->setText("");
    setSearchButtonHidden(true, true);
    return;
  }
  // The flag is cleared before the keyboard goes, so that textFieldDidEndEditing slides the button
  // out.
  isOnlyHiddenKeyBoard_ = false;
  textField_->resignFirstResponder();
  textField_->setText("");
}
