#include "graphics/NSAttributedString.h"

#include "graphics/PangoSupport.h"

NSAttributedString::NSAttributedString(std::string text) : text_(PangoSupport::validUtf8(text)) {
  length_ = PangoSupport::utf16ToByteOffsets(text_).size() - 1;
}

NSAttributedString::NSAttributedString(std::string text, const std::map<std::string, NSAttributeValue>& attributes)
    : NSAttributedString(std::move(text)) {
  for (const auto& [name, value] : attributes) spans_.push_back({name, value, {0, length_}});
}

NSRange NSAttributedString::clamp(NSRange range) const {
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
    if (std::holds_alternative<std::monostate>(it->value)) return std::nullopt;
    return it->value;
  }
  return std::nullopt;
}

std::shared_ptr<UIFont> NSAttributedString::fontAtIndex(size_t index) const {
  auto v = attributeAtIndex(kCTFontAttributeName, index);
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
  const auto offsets = PangoSupport::utf16ToByteOffsets(text_);
  const size_t from = offsets[range.location], to = offsets[NSMaxRange(range)];
  NSAttributedString sub(text_.substr(from, to - from));
  for (const auto& span : spans_) {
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
  addAttribute(name, std::monostate{}, range);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
  const size_t shift = length_;
  text_ += other.string();
  length_ += other.length();
  for (const auto& span : other.spans())
    spans_.push_back({span.name, span.value, {span.range.location + shift, span.range.length}});
}

void NSMutableAttributedString::setString(std::string text) {
  text_ = PangoSupport::validUtf8(text);
  length_ = PangoSupport::utf16ToByteOffsets(text_).size() - 1;
  spans_.clear();
}
