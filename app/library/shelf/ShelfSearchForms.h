#pragma once
// The forms of a shelf name that the shelf search matches against: the text,
// its pinyin and its pinyin initials, all lower-cased. Each name's forms are
// computed once and kept, keyed by the text itself, so a renamed comic gets
// fresh forms and the search typed letter by letter converts nothing twice.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class ShelfSearchForms {
 public:
  struct Forms {
    std::string text;
    std::string pinyin;
    std::string initials;
  };

  // The forms of `text` (computed on first use). Any thread.
  std::shared_ptr<const Forms> formsOf(const std::string& text);
  // Whether `needle` (lower-cased) occurs in the text, its pinyin or its
  // initials. An empty text matches nothing.
  bool matches(const std::string& text, std::string_view needle);
  // The same test on forms already at hand.
  static bool contains(const Forms& forms, std::string_view needle);

 private:
  // Names on a shelf are few; the bound only keeps a pathological caller
  // from growing the cache without end.
  static constexpr std::size_t kMaximumEntries = 50000;

  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Forms>> forms_;
};
