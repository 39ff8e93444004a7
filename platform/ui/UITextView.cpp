/*
 * Keeps an editable UTF-8 string inside a scroll view, with the selection counted in UTF-16 units.
 * Typed text and deletions both go through replace, which asks the delegate, splices the string,
 * moves the caret, remeasures and scrolls. Changes of text, font or width end in
 * updateContentSize, so the scrollable height follows the wrapped text. Gaining and losing first
 * responder switch editing_, which decides whether drawRect shows a caret, and show or hide the
 * keyboard. Methods that call the delegate first take a shared pointer to the view, so it outlives
 * a callback that drops the last outside reference.
 */
#include "ui/UITextView.h"

#include <algorithm>
#include <limits>

#include "foundation/NSNotificationCenter.h"
#include "foundation/TextEncoding.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/TextInsertionPoint.h"
#include "ui/TextCaret.h"
#include "ui/UITextField.h"

namespace {
// True for the second unit of a UTF-16 pair: U+1F600 is stored as D83D DE00, and DE00 passes.
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

UITextView::UITextView(CGRect frame) : UIScrollView(frame) {
  font_ = UIFont::systemFontOfSize(UIFont::systemFontSize());
  textColor_ = UIColor::blackColor();
  setBackgroundColor(UIColor::whiteColor());
  setAlwaysBounceVertical(true);
  setShowsHorizontalScrollIndicator(false);
}

void UITextView::setText(const std::string& text) {
  text_ = UITextField::keptText(text);
  // Counted from the filtered text_, not from the argument, which may hold characters that were
  // dropped. "abc" gives {3, 0}.
  selectedRange_ = {TextEncoding::utf16Length(text_), 0};
  updateContentSize();
  setNeedsDisplay();
}

void UITextView::setFont(UIFont::Ptr font) {
  // A null font becomes the system font, because scrollRangeToVisible uses font_ without a null
  // check.
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::systemFontSize());
  updateContentSize();
  setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable_ && isFirstResponder()) {
    // Ending editing must not be refused by the delegate here: the view can
    // no longer take text at all.
    auto self = sharedView();
    // Calls the base version directly, since this class's override would ask
    // textViewShouldEndEditing.
    UIScrollView::resignFirstResponder();
    if (editing_) {
      editing_ = false;
      setNeedsDisplay();
      UIKeyboard::shared().hide();
      if (auto d = delegate()) d->textViewDidEndEditing(*this);
      NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
    }
  }
}

void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> delegate) {
  // One object hears both scrolling and text calls. An expired pointer locks to null, so the
  // scroll view then gets an empty delegate.
  textDelegate_ = delegate;
  UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
}

// Cuts a range to the text, then widens it to whole characters. With 5 units, {3, 10} becomes {3,
// 2}. In units a, D83D, DE00, b the range {2, 1} starts on the low half, so it grows to {1, 2}.
UITextRange16 UITextView::clamp(UITextRange16 range) const {
  const auto units = TextEncoding::toUtf16(text_);
  std::size_t start = std::min(range.location, units.size());
  // The length is limited before it is added, so a huge length cannot overflow the sum.
  std::size_t end = std::min(units.size(), start + std::min(range.length, units.size() - start));
  // Never start or end between the two halves of a pair.
  if (start > 0 && start < units.size() && isLowSurrogate(units[start])) --start;
  if (end > 0 && end < units.size() && isLowSurrogate(units[end])) ++end;
  return {start, end - start};
}

void UITextView::setSelectedRange(UITextRange16 range) {
  const auto clamped = clamp(range);
  // An unchanged range stays silent, so a delegate that sets the same range again from its
  // callback does not recurse.
  if (clamped == selectedRange_) return;
  selectedRange_ = clamped;
  setNeedsDisplay();
  if (auto d = delegate()) {
    auto self = sharedView();
    d->textViewDidChangeSelection(*this);
  }
}

bool UITextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto self = sharedView();
  // Asked before anything changes, so a refusal leaves the keyboard and editing_ as they were.
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  UIKeyboard::shared().beginHandOver();
  const bool became = UIScrollView::becomeFirstResponder();
  // Closed before the result is checked, so a failed attempt does not leave the hand-over open.
  UIKeyboard::shared().endHandOver();
  if (!became) return false;
  editing_ = true;
  setNeedsDisplay();
  UIKeyboard::shared().show();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification, this);
  return true;
}

bool UITextView::resignFirstResponder() {
  if (!isFirstResponder()) return UIScrollView::resignFirstResponder();
  auto self = sharedView();
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  // editing_ is cleared after the base class agrees; if it refuses, the caret and keyboard stay.
  if (!UIScrollView::resignFirstResponder()) return false;
  editing_ = false;
  setNeedsDisplay();
  UIKeyboard::shared().hide();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
  return true;
}

void UITextView::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  // A drag scrolls; only a tap starts editing.
  if (!isDragging() && editable_) becomeFirstResponder();
}

void UITextView::replace(UITextRange16 range, const std::string& typed) {
  // Filtered first, so the delegate judges the text that would really be stored.
  const std::string replacement = UITextField::keptText(typed);
  range = clamp(range);
  if (replacement.empty() && range.length == 0) return;
  auto self = sharedView();
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return;
  // Replacing {1, 3} of "hello" with "ipp" joins "h", "ipp" and "o" into "hippo" and puts the
  // caret at 1 + 3 = 4.
  const std::size_t total = TextEncoding::utf16Length(text_);
  const std::string before = TextEncoding::utf16Substring(text_, 0, range.location);
  const std::string after = TextEncoding::utf16Substring(text_, range.location + range.length,
                                                         total - range.location - range.length);
  text_ = before + replacement + after;
  selectedRange_ = {range.location + TextEncoding::utf16Length(replacement), 0};
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
  // Runs after the callbacks and reads selectedRange_ again, so a caret moved by the delegate is
  // the one scrolled to.
  scrollRangeToVisible(selectedRange_);
}

void UITextView::insertText(const std::string& text) {
  if (!editable_) return;
  replace(selectedRange_, text);
}

void UITextView::deleteBackward() {
  if (!editable_) return;
  if (selectedRange_.length > 0) {
    replace(selectedRange_, "");
    return;
  }
  // Nothing precedes the caret; this also keeps the unsigned location - n below from wrapping.
  if (selectedRange_.location == 0) return;
  const auto units = TextEncoding::toUtf16(text_);
  // For units a, D83D, DE00 with the caret at 3, the unit before it is a low half, so n becomes 2
  // and {1, 2} is removed.
  std::size_t n = 1;
  // A character outside the basic plane is two units: delete both.
  if (selectedRange_.location >= 2 && isLowSurrogate(units[selectedRange_.location - 1])) n = 2;
  replace({selectedRange_.location - n, n}, "");
}

// Measured in the width down to kMaxMeasuredHeight: a text taller than that
// scrolls to its lines that fit in it.
CGSize UITextView::textSize() const {
  const CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kTextInset);
  if (text_.empty() || width <= 0) return {width, 0};
  const CGSize measured = NSStringDrawing::sizeWithFont(text_, font_, {width, std::numeric_limits<CGFloat>::max()},
                                                        NSLineBreakByWordWrapping);
  // Returns the full wrapping width, not the measured one, so drawRect can align lines across the
  // whole column: 304 in a view 320 wide.
  return {width, measured.height};
}

void UITextView::updateContentSize() {
  const CGSize text = textSize();
  setContentSize({bounds().size.width, text.height + 2 * kTextInset});
}

void UITextView::setFrame(CGRect frame) {
  // Compared before the base call, which may change bounds. A change of height alone does not
  // affect wrapping.
  const bool widthChanged = frame.size.width != bounds().size.width;
  UIScrollView::setFrame(frame);
  if (widthChanged) updateContentSize();
}

void UITextView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // Catches a width that changed without setFrame. Comparing first avoids measuring the text on
  // every layout pass.
  if (contentSize().width != bounds().size.width) updateContentSize();
}

void UITextView::scrollRangeToVisible(UITextRange16 range) {
  range = clamp(range);
  const CGFloat width = std::max<CGFloat>(1, bounds().size.width - 2 * kTextInset);
  // The wrapped height of the text up to the range's end gives the bottom of its line. With lines
  // of 20 and an end on the third, bottom is 8 + 60 = 68, and the rect shown runs from 48 to 76,
  // inset included.
  const std::string upTo = TextEncoding::utf16Substring(text_, 0, range.location + range.length);
  CGFloat bottom = kTextInset + font_->lineHeight();
  if (!upTo.empty()) {
    bottom = kTextInset + NSStringDrawing::sizeWithFont(upTo, font_, {width, std::numeric_limits<CGFloat>::max()},
                                                        NSLineBreakByWordWrapping)
                              .height;
  }
  const CGFloat line = font_->lineHeight();
  scrollRectToVisible(CGRectMake(0, std::max<CGFloat>(0, bottom - line), bounds().size.width, line + kTextInset),
                      false);
}

CGRect UITextView::caretRect() const {
  const CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kTextInset);
  // The line is found in text coordinates and then shifted by the inset into content coordinates.
  const CGRect line = TextInsertionPoint::lineRectAt(text_, font_, width, selectedRange_.location + selectedRange_.length,
                                                     alignment_);
  return TextCaret::rectOnLine(CGRectOffset(line, kTextInset, kTextInset), kTextInset, kTextInset + width);
}

void UITextView::drawRect(CGRect rect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  if (!text_.empty() && font_) {
    // The text is laid out from its top down to the bottom of what is
    // drawn (and a few lines more, for a line the edge cuts), never further:
    // at most the measured height, which kMaxMeasuredHeight bounds.
    const CGSize size = textSize();
    // With rect ending at 400 and lines of 20, the layout stops at 400 - 8 + 80 = 472, or earlier
    // if the text is shorter.
    const CGFloat drawnBottom = CGRectGetMaxY(rect) - kTextInset + 4 * font_->lineHeight();
    const CGFloat height = std::min(size.height, std::max<CGFloat>(0, drawnBottom));
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, textColor_);
    if (height > 0)
      NSStringDrawing::drawInRect(text_, CGRectMake(kTextInset, kTextInset, size.width, height), font_,
                                  NSLineBreakByWordWrapping, alignment_);
    CGContextRestoreGState(context);
  }
  // Outside the text check, so an empty view being edited still shows its caret.
  if (editing_) TextCaret::draw(context, caretRect());
}
