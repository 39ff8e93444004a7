/*
 * Holds text as shared UTF-8 beside a list of attribute spans counted in UTF-16 units. Text is
 * made valid on the way in, and the walk from UTF-16 index to byte offset depends on that. Spans
 * are only appended or all cleared, and lookups scan from the newest back, so their order decides
 * which value wins. length_ caches the UTF-16 count and has to change together with text_.
 */
#include "graphics/NSAttributedString.h"

#include "graphics/PangoSupport.h"
#include "graphics/ShownText.h"

namespace {

// The text as valid UTF-8, taken over without a copy when it already is.
std::shared_ptr<std::string> sharedValidText(std::string&& text) {
  // With an explicit length GLib also rejects embedded NUL bytes, so such text takes the validUtf8
  // path.
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr))
    return std::make_shared<std::string>(std::move(text));
  return std::make_shared<std::string>(PangoSupport::validUtf8(text));
}

// A place in valid UTF-8 as a byte offset and the UTF-16 index it stands at.
struct Utf16Cursor {
  std::size_t byte = 0, unit = 0;
};

// Moves the cursor forward to a UTF-16 index (an index inside a surrogate
// pair stands at the end of the pair), reading only up to it.
void advanceToUtf16Unit(std::string_view s, Utf16Cursor& cursor, std::size_t unit) {
  while (cursor.byte < s.size() && cursor.unit < unit) {
    const auto b = static_cast<unsigned char>(s[cursor.byte]);
    // The lead byte alone gives the length, which is sound only in valid UTF-8. Four-byte
    // characters take two UTF-16 units: in "a", a four-byte character and "b", asking for unit 2
    // stops at byte 5, unit 3.
    const std::size_t bytes = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    cursor.unit += bytes == 4 ? 2 : 1;
    cursor.byte = std::min(s.size(), cursor.byte + bytes);
  }
}

}  // namespace

NSAttributedString::NSAttributedString(std::string text) : text_(sharedValidText(std::move(text))) {
  // Counted on the stored text, since making it valid may have changed it.
  length_ = PangoSupport::utf16UnitsOfUtf8(*text_);
}

NSAttributedString::NSAttributedString(std::string text, const std::map<std::string, NSAttributeValue>& attributes)
    : NSAttributedString(std::move(text)) {
  for (const auto& [name, value] : attributes) spans_.push_back({name, value, {0, length_}});
}

const std::string& NSAttributedString::string() const {
  // Gives callers a reference that stays good when there is no text object.
  static const std::string empty;
  return text_ ? *text_ : empty;
}

std::string& NSAttributedString::ownText() {
  if (!text_) text_ = std::make_shared<std::string>();
  else if (text_.use_count() > 1) text_ = std::make_shared<std::string>(*text_);
  return *text_;
}

NSRange NSAttributedString::clamp(NSRange range) const {
  // Cutting the start first keeps length_ - start from wrapping, and location + length is never
  // summed, so a huge length is harmless: {3, NSNotFound} on 10 units gives {3, 7}.
  const size_t start = std::min(range.location, length_);
  const size_t length = std::min(range.length, length_ - start);
  return {start, length};
}

std::optional<NSAttributeValue> NSAttributedString::attributeAtIndex(const std::string& name, size_t index) const {
  // Foreground colour has two names; they stand for the same attribute.
  auto sameName = [&name](const std::string& other) {
    auto colourName = [](const std::string& n) {
      return n == kCTForegroundColorAttributeName || n == NSForegroundColorAttributeName;
    };
    return other == name || (colourName(other) && colourName(name));
  };
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    if (!sameName(it->name) || index < it->range.location || index >= NSMaxRange(it->range)) continue;
    // A removal ends the search instead of being skipped, or the older value beneath it would show
    // through. With a font over 0 to 10 and a removal over 2 to 5, index 3 has no font and index 6
    // still does.
    if (std::holds_alternative<std::monostate>(it->value)) return std::nullopt;
    return it->value;
  }
  return std::nullopt;
}

std::shared_ptr<UIFont> NSAttributedString::fontAtIndex(size_t index) const {
  auto v = attributeAtIndex(kCTFontAttributeName, index);
  // get_if turns a value of another type stored under this name into null instead of an exception.
  auto* font = v ? std::get_if<std::shared_ptr<UIFont>>(&*v) : nullptr;
  return font ? *font : nullptr;
}

std::shared_ptr<UIColor> NSAttributedString::foregroundColorAtIndex(size_t index) const {
  auto v = attributeAtIndex(kCTForegroundColorAttributeName, index);
  auto* color = v ? std::get_if<std::shared_ptr<UIColor>>(&*v) : nullptr;
  return color ? *color : nullptr;
}

std::optional<CTParagraphStyle> NSAttributedString::paragraphStyleAtIndex(size_t index) const {
  auto v = attributeAtIndex(kCTParagraphStyleAttributeName, index);
  auto* style = v ? std::get_if<CTParagraphStyle>(&*v) : nullptr;
  return style ? std::optional(*style) : std::nullopt;
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
  range = clamp(range);
  if (range.location == 0 && range.length == length_) return *this;
  const std::string_view text = string();
  Utf16Cursor cursor;
  advanceToUtf16Unit(text, cursor, range.location);
  const size_t from = cursor.byte;
  // Goes on from where the start was found, so the text before the range is not read twice.
  advanceToUtf16Unit(text, cursor, NSMaxRange(range));
  NSAttributedString sub;
  sub.text_ = std::make_shared<std::string>(text.substr(from, cursor.byte - from));
  // Counted anew because a range edge inside a surrogate pair moves to the pair's end, so the
  // piece can differ from range.length.
  sub.length_ = PangoSupport::utf16UnitsOfUtf8(*sub.text_);
  for (const auto& span : spans_) {
    // Keeps the overlap and rebases it: span {2, 6} cut to range {5, 10} becomes {0, 3}. Going in
    // order keeps later spans winning.
    const size_t start = std::max(span.range.location, range.location);
    const size_t end = std::min(NSMaxRange(span.range), NSMaxRange(range));
    if (end > start) sub.spans_.push_back({span.name, span.value, {start - range.location, end - start}});
  }
  return sub;
}

void NSMutableAttributedString::addAttribute(const std::string& name, NSAttributeValue value, NSRange range) {
  range = clamp(range);
  if (range.length == 0) return;
  spans_.push_back({name, std::move(value), range});
}

void NSMutableAttributedString::addAttributes(const std::map<std::string, NSAttributeValue>& attributes,
                                              NSRange range) {
  for (const auto& [name, value] : attributes) addAttribute(name, value, range);
}

void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
  // The marker hides earlier spans only; a value added afterwards takes effect again.
  addAttribute(name, std::monostate{}, range);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
  if (&other == this) {
    // Its spans would grow while they are read.
    const NSAttributedString self = other;
    appendAttributedString(self);
    return;
  }
  // Taken before length_ grows, as it is where the other text's index 0 lands: after 5 units, span
  // {1, 2} becomes {6, 2}.
  const size_t shift = length_;
  // Appending an empty string skips ownText, so shared text is not copied for nothing.
  if (!other.string().empty()) ownText() += other.string();
  length_ += other.length();
  for (const auto& span : other.spans())
    spans_.push_back({span.name, span.value, {span.range.location + shift, span.range.length}});
}

void NSMutableAttributedString::setString(std::string text) {
  // Points to new text instead of writing into the old, so copies that share the old text keep it.
  text_ = sharedValidText(std::move(text));
  length_ = PangoSupport::utf16UnitsOfUtf8(*text_);
  spans_.clear();
}
