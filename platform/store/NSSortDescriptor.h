#pragma once
// One sort key of a fetch: an attribute, or a key path through to-one
// relationships ending in an attribute ("inBookDownloadItem.createTime").
// Nil sorts first in ascending order.

#include <string>
#include <utility>

class NSSortDescriptor {
 public:
  NSSortDescriptor(std::string key, bool ascending) : key_(std::move(key)), ascending_(ascending) {}
  static NSSortDescriptor sortDescriptorWithKey(std::string key, bool ascending) {
    return NSSortDescriptor(std::move(key), ascending);
  }

  const std::string& key() const { return key_; }
  bool ascending() const { return ascending_; }

 private:
  std::string key_;
  bool ascending_;
};
