#pragma once
// One column of the store, or one tag of the senior column, as the column
// list describes it. Missing fields are "".

#include <string>

#include "foundation/Types.h"

class ColumnItem {
 public:
  ColumnItem() = default;
  // From a column or tag object: "cate_id", "cate_name", "word_name",
  // "parent_id", "group_id".
  static ColumnItem fromJson(const Json& object);

  // The catalogue category the column page asks for.
  const std::string& cateId() const { return cateId_; }
  void setCateId(std::string v) { cateId_ = std::move(v); }
  // The big label of the column's top-menu button; a tag's text.
  const std::string& cateNameC() const { return cateNameC_; }
  void setCateNameC(std::string v) { cateNameC_ = std::move(v); }
  // The small label under it.
  const std::string& cateNameN() const { return cateNameN_; }
  void setCateNameN(std::string v) { cateNameN_ = std::move(v); }
  const std::string& parentId() const { return parentId_; }
  void setParentId(std::string v) { parentId_ = std::move(v); }
  const std::string& groupId() const { return groupId_; }
  void setGroupId(std::string v) { groupId_ = std::move(v); }

 private:
  std::string cateId_;
  std::string cateNameC_;
  std::string cateNameN_;
  std::string parentId_;
  std::string groupId_;
};
