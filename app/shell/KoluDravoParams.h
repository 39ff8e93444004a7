#pragma once
// The parameters of a Dravo request: an ordered dictionary whose values are
// texts, or images and raw data that go out as file parts of a POST. Setting
// a key that exists replaces its value in place, so the order is the order
// in which keys were first set.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/Types.h"

class UIImage;

using KoluDravoParamValue = std::variant<std::string, Data, std::shared_ptr<UIImage>>;

class KoluDravoParams {
 public:
  using Entry = std::pair<std::string, KoluDravoParamValue>;

  KoluDravoParams() = default;
  KoluDravoParams(std::initializer_list<std::pair<std::string, std::string>> texts);

  void setObject(KoluDravoParamValue value, const std::string& key);
  void setString(const std::string& value, const std::string& key) { setObject(value, key); }
  void removeObjectForKey(const std::string& key);

  const KoluDravoParamValue* objectForKey(const std::string& key) const;
  // The text value of the key; nullopt when missing or a file part.
  std::optional<std::string> stringForKey(const std::string& key) const;

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  // Whether the value is a file part (image or data) rather than text.
  static bool isFilePart(const KoluDravoParamValue& value) { return !std::holds_alternative<std::string>(value); }

 private:
  std::vector<Entry> entries_;
};
