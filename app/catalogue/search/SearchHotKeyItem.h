#pragma once
// One hot word the server recommends: a typed view over a "SearchHotKeyItem"
// object. `key` is the reply member's name; words show by orderIndex
// ascending, from 1.

#include <optional>
#include <string>

#include "store/ManagedEntity.h"

class SearchHotKeyItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "SearchHotKeyItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> text() const { return object_->stringForKey("text"); }
  void setText(std::optional<std::string> v) { (void)object_->setString("text", std::move(v)); }
  std::optional<std::string> key() const { return object_->stringForKey("key"); }
  void setKey(std::optional<std::string> v) { (void)object_->setString("key", std::move(v)); }
  int orderIndex() const { return static_cast<int>(object_->integerForKey("orderIndex").value_or(0)); }
  void setOrderIndex(int v) { (void)object_->setInteger("orderIndex", v); }
};
