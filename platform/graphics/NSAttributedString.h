#pragma once
// NSAttributedString / NSMutableAttributedString: UTF-8 text with attributes
// over ranges counted in UTF-16 units. The attributes the text layout
// understands: font (kCTFontAttributeName / NSFontAttributeName, a UIFont),
// colour (kCTForegroundColorAttributeName / NSForegroundColorAttributeName, a
// UIColor), paragraph style (kCTParagraphStyleAttributeName, a
// CTParagraphStyle; the style at the first character of a paragraph applies
// to that paragraph), underline (kCTUnderlineStyleAttributeName, a number,
// non-zero underlines) and kerning (kCTKernAttributeName, points).
//
// Attributes added later win over earlier ones where ranges overlap. Ranges
// reaching past the end are cut to the text (the platform would raise).
//
// Copies share the text until one of them changes it, so that handing a long
// text to a framesetter or building it anew for each drawing costs nothing
// in its length.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "graphics/CTParagraphStyle.h"
#include "graphics/NSRange.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"

inline constexpr char kCTFontAttributeName[] = "NSFont";
inline constexpr char NSFontAttributeName[] = "NSFont";
inline constexpr char kCTForegroundColorAttributeName[] = "CTForegroundColor";
inline constexpr char NSForegroundColorAttributeName[] = "NSColor";
inline constexpr char kCTParagraphStyleAttributeName[] = "NSParagraphStyle";
inline constexpr char NSParagraphStyleAttributeName[] = "NSParagraphStyle";
inline constexpr char kCTUnderlineStyleAttributeName[] = "NSUnderline";
inline constexpr char kCTKernAttributeName[] = "NSKern";

// std::monostate marks a removed attribute.
using NSAttributeValue =
    std::variant<std::monostate, std::shared_ptr<UIFont>, std::shared_ptr<UIColor>, CTParagraphStyle, double>;

class NSAttributedString {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(std::string text);
  NSAttributedString(std::string text, const std::map<std::string, NSAttributeValue>& attributes);
  virtual ~NSAttributedString() = default;

  const std::string& string() const;
  // In UTF-16 units.
  std::size_t length() const { return length_; }

  // The value in effect at a UTF-16 index; nullopt when none applies.
  std::optional<NSAttributeValue> attributeAtIndex(const std::string& name, std::size_t index) const;
  std::shared_ptr<UIFont> fontAtIndex(std::size_t index) const;
  std::shared_ptr<UIColor> foregroundColorAtIndex(std::size_t index) const;
  std::optional<CTParagraphStyle> paragraphStyleAtIndex(std::size_t index) const;

  // The text and attributes of a sub-range (cut to the text), found by
  // reading the text only up to the range's end; the whole range shares the
  // text.
  NSAttributedString attributedSubstringFromRange(NSRange range) const;

  struct Span {
    std::string name;
    NSAttributeValue value;
    NSRange range;
  };
  // Every attribute span in the order added (later wins).
  const std::vector<Span>& spans() const { return spans_; }

 protected:
  NSRange clamp(NSRange range) const;
  // Shared between copies and written only when not shared; null: empty.
  std::shared_ptr<std::string> text_;
  // The text to change in place, first copied if another string shares it.
  std::string& ownText();
  std::size_t length_ = 0;
  std::vector<Span> spans_;
};

class NSMutableAttributedString : public NSAttributedString {
 public:
  using NSAttributedString::NSAttributedString;
  explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

  void addAttribute(const std::string& name, NSAttributeValue value, NSRange range);
  void addAttributes(const std::map<std::string, NSAttributeValue>& attributes, NSRange range);
  void removeAttribute(const std::string& name, NSRange range);
  void appendAttributedString(const NSAttributedString& other);
  // Replaces the text; attributes are dropped.
  void setString(std::string text);
};
