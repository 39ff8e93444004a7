#include "library/shelf/ShelfSearchForms.h"

#include <algorithm>
#include <cctype>

#include "QuoralSDK/Additions/NSString+pinyin.h"

namespace {

std::string searchLowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::shared_ptr<const ShelfSearchForms::Forms> ShelfSearchForms::formsOf(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    auto found = forms_.find(text);
    if (found != forms_.end()) return found->second;
  }
  // Converted outside the lock: two threads may both convert a new name,
  // which is harmless.
  auto forms = std::make_shared<Forms>();
  forms->text = searchLowercased(text);
  forms->pinyin = searchLowercased(NSStringPinyin::pinyinFromChiniseString(text).value_or(""));
  forms->initials = searchLowercased(NSStringPinyin::pinyinFirstCharFromChineseString(text));
  std::lock_guard lock(mutex_);
  if (forms_.size() >= kMaximumEntries) forms_.clear();
  forms_.emplace(text, forms);
  return forms;
}

bool ShelfSearchForms::matches(const std::string& text, std::string_view needle) {
  if (text.empty()) return false;
  return contains(*formsOf(text), needle);
}

bool ShelfSearchForms::contains(const Forms& forms, std::string_view needle) {
  return forms.text.find(needle) != std::string::npos || forms.pinyin.find(needle) != std::string::npos ||
         forms.initials.find(needle) != std::string::npos;
}
