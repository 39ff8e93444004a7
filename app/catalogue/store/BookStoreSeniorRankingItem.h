#pragma once
// The weekly ranking's records: one row per comic ("comic_id", "name",
// "kolu_nickname", "read_num", "cover_m") from a reply's "week" array.
// Every parse appends; the ranking has no total and no paging.

#include <string>
#include <vector>

#include "foundation/Types.h"

struct RankingItem {
  std::string bookId;
  std::string bookName;
  std::string upLoader;
  std::string readNum;
  std::string cover;

  static RankingItem fromJson(const Json& object);
};

class BookStoreSeniorRankingItem {
 public:
  // True when "week" is an array with at least one element.
  // Reads a reply already parsed: the request parsed it once.
  bool parseRankingData(const Json& reply);

  const std::vector<RankingItem>& itemArray() const { return itemArray_; }

 private:
  std::vector<RankingItem> itemArray_;
};
