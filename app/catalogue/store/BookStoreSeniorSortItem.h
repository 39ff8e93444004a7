#pragma once
// The category grid's records: one tile per category ("cate_id",
// "cate_name", "img", "clicktype") and the list of every page loaded so
// far with the server's "total". A reply is an object with "total" and
// "data"; every parse appends.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"

struct SortItem {
  std::string cateId;
  std::string cateName;
  std::string imgUrl;
  int clickType = 0;

  static SortItem fromJson(const Json& object);
};

class BookStoreSeniorSortItem {
 public:
  // Reads "total" first, then appends a tile per element of "data". True
  // when "data" is an array with at least one element; a reply that is not
  // JSON or has no such array appends nothing and answers false.
  // Reads a reply already parsed: the request parsed it once.
  bool parseSeniorSortData(const Json& reply);

  int total() const { return total_; }
  const std::vector<SortItem>& itemArray() const { return itemArray_; }

 private:
  int total_ = 0;
  std::vector<SortItem> itemArray_;
};
