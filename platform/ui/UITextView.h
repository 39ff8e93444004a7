#pragma once
// UITextView: a scrollable, multi-line, optionally editable text. Tapping it
// (or becomeFirstResponder) starts editing and shows the keyboard of
// ui/UITextInput.h. Typed text replaces the selected range (UTF-16 units)
// after the delegate's shouldChangeTextInRange agrees; the return key types
// "\n" like any other text. Typed and set text keep only valid UTF-8
// without NUL (UITextField::keptText). The content size follows the measured
// text, so a long text scrolls; a text taller than
// NSStringDrawing::kMaxMeasuredHeight scrolls to the lines that fit in it,
// and drawing lays the text out only down to what shows.

#include <memory>
#include <string>

#include "graphics/TextTypes.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIScrollView.h"
#include "ui/UITextInput.h"

class UITextView;

inline constexpr char UITextViewTextDidBeginEditingNotification[] = "UITextViewTextDidBeginEditingNotification";
inline constexpr char UITextViewTextDidChangeNotification[] = "UITextViewTextDidChangeNotification";
inline constexpr char UITextViewTextDidEndEditingNotification[] = "UITextViewTextDidEndEditingNotification";

// Every method is optional. The text view's delegate is also its scroll
// view delegate, held weakly.
class UITextViewDelegate : public UIScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(UITextView& textView) { (void)textView; return true; }
  virtual bool textViewShouldEndEditing(UITextView& textView) { (void)textView; return true; }
  virtual void textViewDidBeginEditing(UITextView& textView) { (void)textView; }
  virtual void textViewDidEndEditing(UITextView& textView) { (void)textView; }
  // `range` is in UTF-16 units of the current text; "\n" is the return key.
  virtual bool shouldChangeTextInRange(UITextView& textView, UITextRange16 range, const std::string& replacementText) {
    (void)textView;
    (void)range;
    (void)replacementText;
    return true;
  }
  virtual void textViewDidChange(UITextView& textView) { (void)textView; }
  virtual void textViewDidChangeSelection(UITextView& textView) { (void)textView; }
};

class UITextView : public UIScrollView, public UIKeyInput {
 public:
  using Ptr = std::shared_ptr<UITextView>;
  // Space between the view's edges and the text.
  static constexpr CGFloat kTextInset = 8;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UITextView>(frame); }
  explicit UITextView(CGRect frame = CGRectZero);

  // ---- Text and traits ----
  const std::string& text() const { return text_; }
  // Setting text from code asks the delegate nothing and puts the caret at
  // the end.
  void setText(const std::string& text);
  const UIFont::Ptr& font() const { return font_; }
  void setFont(UIFont::Ptr font);
  const UIColor::Ptr& textColor() const { return textColor_; }
  void setTextColor(UIColor::Ptr color) { textColor_ = std::move(color); setNeedsDisplay(); }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment a) { alignment_ = a; setNeedsDisplay(); }
  // A text view that is not editable takes no keyboard; turning editing off
  // while editing ends it.
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }

  // ---- Selection (UTF-16 units, clamped to the text, never inside a pair) ----
  UITextRange16 selectedRange() const { return selectedRange_; }
  void setSelectedRange(UITextRange16 range);
  // Scrolls so the line holding `range`'s end shows.
  void scrollRangeToVisible(UITextRange16 range);

  std::shared_ptr<UITextViewDelegate> delegate() const { return textDelegate_.lock(); }
  void setDelegate(std::weak_ptr<UITextViewDelegate> delegate);

  bool isEditing() const { return editing_; }

  // ---- Responder ----
  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

  // ---- UIKeyInput ----
  bool hasText() const override { return !text_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;

  // ---- Layout and drawing ----
  // The width text wraps in and the height it takes (insets excluded).
  CGSize textSize() const;
  // The caret's rect at the end of the selection, in the wrapped text, in
  // bounds space (content coordinates). Drawn while editing.
  CGRect caretRect() const;
  void layoutSubviews() override;
  void setFrame(CGRect frame) override;
  void drawRect(CGRect rect) override;

 private:
  // Replaces `range` after asking the delegate; the caret lands after it.
  void replace(UITextRange16 range, const std::string& replacement);
  void updateContentSize();
  UITextRange16 clamp(UITextRange16 range) const;

  std::string text_;
  UIFont::Ptr font_;
  UIColor::Ptr textColor_;
  NSTextAlignment alignment_ = NSTextAlignmentLeft;
  bool editable_ = true;
  bool editing_ = false;
  UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
  UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
  UITextRange16 selectedRange_{};
  std::weak_ptr<UITextViewDelegate> textDelegate_;
};
