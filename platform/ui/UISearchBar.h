#pragma once
// UISearchBar: a search field on a bar, with an optional Cancel button. Input
// and first-responder status belong to a UITextField inside it; the bar turns
// the field's events into its delegate's calls: begin and end editing, text
// changes (also from setText), the search (return) key and the Cancel button.
//
// A search display controller listens alongside the delegate (the delegate
// hears each event first).

#include <memory>
#include <string>

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextField.h"
#include "ui/UIView.h"

class UISearchBar;

// Every method is optional; the delegate is held weakly.
class UISearchBarDelegate {
 public:
  virtual ~UISearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(UISearchBar& searchBar) { (void)searchBar; return true; }
  virtual void searchBarTextDidBeginEditing(UISearchBar& searchBar) { (void)searchBar; }
  virtual bool searchBarShouldEndEditing(UISearchBar& searchBar) { (void)searchBar; return true; }
  virtual void searchBarTextDidEndEditing(UISearchBar& searchBar) { (void)searchBar; }
  virtual void textDidChange(UISearchBar& searchBar, const std::string& searchText) {
    (void)searchBar;
    (void)searchText;
  }
  // `range` is in UTF-16 units of the current text.
  virtual bool shouldChangeTextInRange(UISearchBar& searchBar, UITextRange16 range, const std::string& text) {
    (void)searchBar;
    (void)range;
    (void)text;
    return true;
  }
  virtual void searchBarSearchButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
  virtual void searchBarCancelButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
};

class UISearchBar : public UIView {
 public:
  using Ptr = std::shared_ptr<UISearchBar>;
  static constexpr CGFloat kDefaultHeight = 44;
  static constexpr CGFloat kCancelButtonWidth = 60;

  static Ptr create(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight));
  explicit UISearchBar(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight));
  ~UISearchBar() override;

  // ---- Text ----
  const std::string& text() const;
  // Tells the delegate textDidChange when the text differs.
  void setText(const std::string& text);
  const std::string& placeholder() const;
  void setPlaceholder(const std::string& placeholder);
  UIKeyboardType keyboardType() const;
  void setKeyboardType(UIKeyboardType type);
  // The field's: the search key is enabled only while there is text.
  bool enablesReturnKeyAutomatically() const;
  void setEnablesReturnKeyAutomatically(bool on);

  std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
  // The listener after the delegate (the search display controller).
  std::shared_ptr<UISearchBarDelegate> displayListener() const { return displayListener_.lock(); }
  void setDisplayListener(std::weak_ptr<UISearchBarDelegate> listener) { displayListener_ = std::move(listener); }

  // ---- Cancel button ----
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  // The Cancel button, nullptr while it does not show.
  UIButton::Ptr cancelButton() const { return showsCancelButton_ ? cancelButton_ : nullptr; }

  // ---- Appearance ----
  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style) { barStyle_ = style; setNeedsDisplay(); setNeedsLayout(); }
  const UIColor::Ptr& tintColor() const { return tintColor_; }
  void setTintColor(UIColor::Ptr color) { tintColor_ = std::move(color); setNeedsDisplay(); setNeedsLayout(); }
  const UIImage::Ptr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(UIImage::Ptr image);

  // ---- Input ----
  // The field that takes the text (for drivers and tests).
  const UITextField::Ptr& textField() const { return field_; }
  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Whether its field is the first responder.
  bool isEditing() const;

  // Taps the Cancel button when it shows.
  bool simulateCancelButtonTap();

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kDefaultHeight}; }
  void drawRect(CGRect rect) override;
  void didMoveToWindow() override;

 private:
  void setUpViews();
  class Relay;
  template <class F>
  void notify(F&& call);

  std::weak_ptr<UISearchBarDelegate> delegate_;
  std::weak_ptr<UISearchBarDelegate> displayListener_;
  std::shared_ptr<Relay> relay_;
  UITextField::Ptr field_;
  UIButton::Ptr cancelButton_;
  UIImageView::Ptr backgroundView_;
  UIImage::Ptr backgroundImage_;
  UIColor::Ptr tintColor_;
  UIBarStyle barStyle_ = UIBarStyleDefault;
  bool showsCancelButton_ = false;
  bool viewsAdded_ = false;
};
