/*
 * Holds the text as UTF-8 but measures edits in UTF-16 units. Typing and deleting both go through
 * replace(), which asks the delegate, rebuilds the text, then sends the change event and
 * notification; setText() and clearText() change the text without it. Becoming and resigning first
 * responder drive the editing flag and the shared keyboard, with the delegate's veto asked first
 * and its "did" call, the control event and the notification following in that order.
 */
#include "ui/UITextField.h"

#include "foundation/NSNotificationCenter.h"
#include "foundation/TextEncoding.h"
#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/NSStringDrawing.h"
#include "ui/TextCaret.h"

#include <algorithm>

UITextField::UITextField(CGRect frame) : UIControl(frame) {
  font_ = UIFont::systemFontOfSize(UIFont::systemFontSize());
  textColor_ = UIColor::blackColor();
}

std::string UITextField::keptText(std::string_view bytes) {
  // Text that is already acceptable is copied whole; the scan below runs just for text that needs
  // something dropped.
  if (bytes.find('\0') == std::string_view::npos && TextEncoding::isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // The shortest valid sequence here is the character; none (up to four
    // bytes) means a stray byte.
    std::size_t length = 0;
    // Lengths are tried from 1 up because a longer slice could also be valid by holding several
    // characters. For "é" (two bytes) n = 1 fails and n = 2 matches.
    for (std::size_t n = 1; n <= 4 && pos + n <= bytes.size() && length == 0; ++n)
      if (TextEncoding::isValidUtf8(bytes.substr(pos, n))) length = n;
    if (length == 0) {
      ++pos;
      continue;
    }
    // NUL is valid one-byte UTF-8, so it passes the length test and has to be dropped here.
    if (bytes[pos] != '\0') out.append(bytes.substr(pos, length));
    pos += length;
  }
  return out;
}

void UITextField::setText(const std::string& text) {
  text_ = keptText(text);
  setNeedsDisplay();
}

std::string UITextField::displayText() const {
  if (!secure_) return text_;
  std::string out;
  // One bullet for each UTF-16 unit, so a character outside the basic plane shows two.
  for (std::size_t i = 0, n = TextEncoding::toUtf16(text_).size(); i < n; ++i) out += "\xE2\x80\xA2";
  return out;
}

bool UITextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  // Keeps the field alive through the callbacks below, which may release the owner's reference.
  auto self = sharedView();
  // The input losing first responder may call hide() from its own resign. Inside this bracket the
  // keyboard just records that request, so moving between fields posts no hide and show.
  UIKeyboard::shared().beginHandOver();
  const bool became = UIControl::becomeFirstResponder();
  // Ended before the check below, so a failed attempt leaves the hand-over count balanced too.
  UIKeyboard::shared().endHandOver();
  if (!became) return false;
  editing_ = true;
  setNeedsDisplay();
  // Happens before the delegate hears that editing began, and sends no change event.
  if (clearsOnBeginEditing_) text_.clear();
  UIKeyboard::shared().show();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification, this);
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return UIControl::resignFirstResponder();
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  auto self = sharedView();
  // The editing state and keyboard are left alone unless the base class really gives up first
  // responder.
  if (!UIControl::resignFirstResponder()) return false;
  editing_ = false;
  setNeedsDisplay();
  UIKeyboard::shared().hide();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification, this);
  return true;
}

void UITextField::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  UIControl::touchesEnded(touches, event);
  if (isEnabled()) becomeFirstResponder();
}

void UITextField::replace(UITextRange16 range, const std::string& typed) {
  const std::string replacement = keptText(typed);
  // Nothing to insert and nothing to remove, as when the typed bytes were all dropped: the
  // delegate isn't asked. A deletion passes, since its range has a length.
  if (replacement.empty() && range.length == 0) return;
  // The delegate sees the cleaned replacement, the same string that goes into the text.
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return;
  const std::size_t total = TextEncoding::utf16Length(text_);
  const std::string before = TextEncoding::utf16Substring(text_, 0, range.location);
  const std::string after = TextEncoding::utf16Substring(text_, range.location + range.length, total);
  // For "abcd" with location 1 and length 2, "a" and "d" stay around the replacement.
  text_ = before + replacement + after;
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingChanged);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

void UITextField::insertText(const std::string& text) {
  // Just a lone newline counts as the return key; longer text containing one is inserted as it is.
  if (text == "\n") {
    if (enablesReturnKeyAutomatically_ && text_.empty()) return;  // the key is disabled
    auto self = sharedView();
    if (auto d = delegate()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return;
  }
  // An empty range at the end: typing appends, as there is no movable insertion point.
  replace({TextEncoding::utf16Length(text_), 0}, text);
}

void UITextField::deleteBackward() {
  if (text_.empty()) return;
  const auto units = TextEncoding::toUtf16(text_);
  std::size_t n = 1;
  // A character outside the basic plane is two units: delete both.
  if (units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF) n = 2;
  // Goes through replace() so that the delegate can refuse a deletion as well.
  replace({units.size() - n, n}, "");
}

void UITextField::clearText() {
  // Clearing has its own delegate question in place of shouldChangeCharactersInRange.
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  text_.clear();
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingChanged);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

CGRect UITextField::textRectForBounds(CGRect b) const {
  // The inset applies to left and right only: a rounded field 100 wide leaves 86 for text.
  const CGFloat inset = borderStyle_ == UITextBorderStyleNone ? 0 : borderStyle_ == UITextBorderStyleRoundedRect ? 7 : 4;
  return CGRectInset(b, inset, 0);
}

CGRect UITextField::caretRect() const {
  const CGRect area = textRectForBounds(bounds());
  const CGFloat lineHeight = font_ ? std::ceil(font_->lineHeight()) : 18;
  const CGFloat width = text_.empty() ? 0 : NSStringDrawing::sizeWithFont(displayText(), font_).width;
  CGFloat x = area.origin.x + width;
  // Centred text reaches half its width past the middle: 40 points of text puts the caret 20 right
  // of centre. Overlong text is capped at the area's right edge.
  if (alignment_ == NSTextAlignmentCenter) x = CGRectGetMidX(area) + std::min(width, area.size.width) / 2;
  if (alignment_ == NSTextAlignmentRight) x = CGRectGetMaxX(area);
  const CGRect line = CGRectMake(x, CGRectGetMidY(area) - lineHeight / 2, 0, lineHeight);
  return TextCaret::rectOnLine(line, area.origin.x, CGRectGetMaxX(area));
}

void UITextField::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  CGContextSaveGState(context);
  switch (borderStyle_) {
    case UITextBorderStyleLine:
    case UITextBorderStyleBezel:
      CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(borderStyle_ == UITextBorderStyleLine ? 0.2 : 0.5, 1));
      CGContextSetLineWidth(context, 1);
      // Insetting by half the line width keeps the 1-point stroke inside the bounds.
      CGContextStrokeRect(context, CGRectInset(b, 0.5, 0.5));
      break;
    case UITextBorderStyleRoundedRect:
      CGContextAddPath(context, CGPathCreateWithRoundedRect(CGRectInset(b, 0.5, 0.5), 6, 6));
      CGContextSetFillColorWithColor(context, UIColor::whiteColor());
      CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(0.7, 1));
      CGContextSetLineWidth(context, 1);
      CGContextDrawPath(context, kCGPathFillStroke);
      break;
    case UITextBorderStyleNone:
      break;
  }
  const CGRect area = textRectForBounds(b);
  const bool showPlaceholder = text_.empty();
  const std::string shown = showPlaceholder ? placeholder_ : displayText();
  // Without a font neither text nor placeholder is drawn, though the border and caret still are.
  if (!shown.empty() && font_) {
    const CGFloat lineHeight = std::ceil(font_->lineHeight());
    const CGRect line = CGRectMake(area.origin.x, CGRectGetMidY(area) - lineHeight / 2, area.size.width, lineHeight);
    const auto placeholderColor = placeholderColor_ ? placeholderColor_ : UIColor::colorWithWhite(0.7, 1);
    CGContextSetFillColorWithColor(context, showPlaceholder ? placeholderColor
                                                            : (textColor_ ? textColor_ : UIColor::blackColor()));
    NSStringDrawing::drawInRect(shown, line, font_, NSLineBreakByTruncatingTail, alignment_);
  }
  CGContextRestoreGState(context);
  if (editing_) TextCaret::draw(context, caretRect());
}
