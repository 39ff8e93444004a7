#pragma once
// One searched keyword of the search store: a typed view over a
// "SearchHistoryKeyItem" object. A higher orderIndex is more recent.

#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class SearchHistoryKeyItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "SearchHistoryKeyItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> text() const { return object_->stringForKey("text"); }
  void setText(std::optional<std::string> v) { (void)object_->setString("text", std::move(v)); }
  // When the keyword was first searched.
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }
  int orderIndex() const { return static_cast<int>(object_->integerForKey("orderIndex").value_or(0)); }
  void setOrderIndex(int v) { (void)object_->setInteger("orderIndex", v); }
};
