#pragma once
// The plaza's search field with its sliding cancel button.
//
// Editing slides the cancel button in (the field narrows) and ending it
// slides the button out, unless a search is kept (isOnlyHiddenKeyBoard:
// after a submitted search or hiddenKeyBoard the keyboard is away but the
// search state stays). The search key checks the keyword: blank, "." and
// ".." (once trimmed) are refused with one pointing tip at the field;
// anything else reaches the delegate as typed and empties the field. The
// search key is disabled while the field is empty.
//
// The cancel button only ever slides between its two places: asking for
// the place it is already in moves nothing, so that no sequence of taps
// can push it off its track.

#include <memory>
#include <string>

#include "catalogue/search/PlazaSearchBarDelegate.h"
#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UITextField.h"

inline constexpr char PlazaSearchEvent[] = "PlazaSearch";
inline constexpr char PlazaSearchEventInputLabel[] = "广场搜索输入框";
inline constexpr char PlazaSearchEventButtonLabel[] = "广场搜索按钮";

class PlazaCustomSearchBar : public UIView, public UITextFieldDelegate {
 public:
  using Ptr = std::shared_ptr<PlazaCustomSearchBar>;
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kButtonWidth = 50;
  static constexpr double kButtonHeight = 35;
  static constexpr double kTipSeconds = 2.0;
  // The longest keyword, in UTF-16 units: the field cuts its text to it
  // after every change (a long paste keeps its beginning).
  static constexpr std::size_t kMaxKeywordLength = 100;
  // Grey levels (of 255) of the placeholder in the day and night themes.
  static constexpr double kDayPlaceholderGrey = 110;
  static constexpr double kNightPlaceholderGrey = 72;

  static Ptr initWithFrame(CGRect frame);
  explicit PlazaCustomSearchBar(CGRect frame);

  std::shared_ptr<PlazaSearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PlazaSearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // Empties the field (the host calls it when the result page closes).
  void clearInputText();
  // Keeps the search state and puts the keyboard away.
  void hiddenKeyBoard();
  void setSearchButtonHidden(bool hidden, bool animated);
  // The cancel button's tap.
  void buttonSender();
  void setThemeInfo();

  bool isOnlyHiddenKeyBoard() const { return isOnlyHiddenKeyBoard_; }
  bool autoHiddenButton() const { return autoHiddenButton_; }
  bool isSearchButtonShown() const { return searchButtonShown_; }
  const ThemeImageView::Ptr& backgroudView() const { return backgroudView_; }
  const ThemeImageView::Ptr& inputViewBg() const { return inputViewBg_; }
  const UITextField::Ptr& textField() const { return textField_; }
  const UIButton::Ptr& searchButton() const { return searchButton_; }

  // ---- UITextFieldDelegate ----
  void textFieldDidBeginEditing(UITextField& field) override;
  void textFieldDidEndEditing(UITextField& field) override;
  bool textFieldShouldReturn(UITextField& field) override;

 private:
  void build();
  // Removes the tips in the main window that point at the field, then
  // shows a new one with the localized text of `key`.
  void showRefusal(const std::string& key);

  std::weak_ptr<PlazaSearchBarDelegate> delegate_;
  ThemeImageView::Ptr backgroudView_;
  ThemeImageView::Ptr inputViewBg_;
  UITextField::Ptr textField_;
  UIButton::Ptr searchButton_;
  bool isOnlyHiddenKeyBoard_ = false;
  bool autoHiddenButton_ = true;
  bool searchButtonShown_ = false;
  ObserverToken themeObserver_;
};
