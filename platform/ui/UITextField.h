#pragma once
// UITextField: a one-line editable text. Tapping it (or becomeFirstResponder)
// starts editing and shows the keyboard; typed text goes through the
// delegate's shouldChangeCharactersInRange (ranges in UTF-16 units) and sends
// EditingChanged; the return key asks textFieldShouldReturn and sends
// EditingDidEndOnExit. Editing ends when it resigns first responder. Typed
// and set text keep only valid UTF-8 without NUL (see keptText).

#include <memory>
#include <string>
#include <string_view>

#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "graphics/TextTypes.h"
#include "ui/UIControl.h"
#include "ui/UITextInput.h"

class UITextField;

inline constexpr char UITextFieldTextDidBeginEditingNotification[] = "UITextFieldTextDidBeginEditingNotification";
inline constexpr char UITextFieldTextDidEndEditingNotification[] = "UITextFieldTextDidEndEditingNotification";
inline constexpr char UITextFieldTextDidChangeNotification[] = "UITextFieldTextDidChangeNotification";

enum UITextBorderStyle : int {
  UITextBorderStyleNone = 0,
  UITextBorderStyleLine = 1,
  UITextBorderStyleBezel = 2,
  UITextBorderStyleRoundedRect = 3,
};

enum UITextFieldViewMode : int {
  UITextFieldViewModeNever = 0,
  UITextFieldViewModeWhileEditing = 1,
  UITextFieldViewModeUnlessEditing = 2,
  UITextFieldViewModeAlways = 3,
};

class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField& field) { (void)field; return true; }
  virtual void textFieldDidBeginEditing(UITextField& field) { (void)field; }
  virtual bool textFieldShouldEndEditing(UITextField& field) { (void)field; return true; }
  virtual void textFieldDidEndEditing(UITextField& field) { (void)field; }
  virtual bool shouldChangeCharactersInRange(UITextField& field, UITextRange16 range, const std::string& replacement) {
    (void)field;
    (void)range;
    (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(UITextField& field) { (void)field; return true; }
  virtual bool textFieldShouldReturn(UITextField& field) { (void)field; return true; }
};

class UITextField : public UIControl, public UIKeyInput {
 public:
  using Ptr = std::shared_ptr<UITextField>;
  static Ptr create(CGRect frame = CGRectZero) { return makeView<UITextField>(frame); }
  explicit UITextField(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  // Setting text from code sends no delegate question nor change event.
  // Keeps only valid UTF-8 without NUL, as typing does.
  void setText(const std::string& text);
  // The part of `bytes` a text field or view keeps: valid UTF-8 characters
  // other than NUL, in order; invalid sequences and NUL bytes are dropped.
  static std::string keptText(std::string_view bytes);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& p) { placeholder_ = p; setNeedsDisplay(); }
  // The placeholder's colour; null draws the platform's light grey.
  const UIColor::Ptr& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(UIColor::Ptr color) { placeholderColor_ = std::move(color); setNeedsDisplay(); }
  const UIFont::Ptr& font() const { return font_; }
  void setFont(UIFont::Ptr font) { font_ = std::move(font); setNeedsDisplay(); }
  const UIColor::Ptr& textColor() const { return textColor_; }
  void setTextColor(UIColor::Ptr color) { textColor_ = std::move(color); setNeedsDisplay(); }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment a) { alignment_ = a; setNeedsDisplay(); }
  UITextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(UITextBorderStyle s) { borderStyle_ = s; setNeedsDisplay(); }
  UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(UITextFieldViewMode m) { clearButtonMode_ = m; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool on) { secure_ = on; setNeedsDisplay(); }
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
  // The return key is enabled only while the field holds text: on an empty
  // field it does nothing (no delegate question, no event).
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool on) { enablesReturnKeyAutomatically_ = on; }
  // Dropped when editing begins (the platform's clearsOnBeginEditing).
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }

  std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UITextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  // The clear button, as the user taps it.
  void clearText();
  // The text as drawn (bullets when secure).
  std::string displayText() const;

  // ---- Responder ----
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

  // ---- Drawing ----
  // The area the text (or placeholder) is drawn in, inside the border.
  CGRect textRectForBounds(CGRect bounds) const;
  // The caret's rect while editing (after the text), in bounds space.
  CGRect caretRect() const;
  // Border of its style, then the text (bullets when secure) or, when
  // empty, the placeholder in grey, then the caret while editing.
  void drawRect(CGRect rect) override;

  // ---- UIKeyInput ----
  bool hasText() const override { return !text_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;

 private:
  void replace(UITextRange16 range, const std::string& replacement);

  std::string text_;
  std::string placeholder_;
  UIColor::Ptr placeholderColor_;
  UIFont::Ptr font_;
  UIColor::Ptr textColor_;
  NSTextAlignment alignment_ = NSTextAlignmentLeft;
  UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
  UITextFieldViewMode clearButtonMode_ = UITextFieldViewModeNever;
  bool secure_ = false;
  bool clearsOnBeginEditing_ = false;
  UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
  UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
  bool enablesReturnKeyAutomatically_ = false;
  std::weak_ptr<UITextFieldDelegate> delegate_;
  bool editing_ = false;
};
