#pragma once
// The scan record of an archive already processed: by it the scan knows an
// unchanged archive. The modification time is kept in whole nanoseconds so
// an unchanged file is never taken for a changed one.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class ScanedItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "ScanedItem";
  using ManagedEntity::ManagedEntity;

  // The archive's path relative to Documents; the business key.
  std::optional<std::string> localPath() const { return object_->stringForKey("localPath"); }
  void setLocalPath(std::optional<std::string> v) { (void)object_->setString("localPath", std::move(v)); }
  // The archive's modification time (nanoseconds since 1970) when processed.
  std::optional<std::int64_t> changeTime() const { return object_->integerForKey("changeTime"); }
  void setChangeTime(std::optional<std::int64_t> v) { (void)object_->setInteger("changeTime", v); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }
};
