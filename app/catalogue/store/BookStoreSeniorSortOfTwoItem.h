#pragma once
// A category's comic list records: one row per comic ("comic_id",
// "comic_name", "cover_m", "kolu_user_id", "kolu_nickname",
// "update_chapter", "up_c_id", "is_end"), name, nickname and chapter text
// read as plain text of their HTML, and the server's "total". Every parse
// appends.

#include <string>
#include <vector>

#include "foundation/Types.h"

struct SortOfTwoItem {
  std::string bookId;
  std::string bookName;
  std::string cover;
  std::string koluUserId;
  std::string koluNickName;
  std::string updataChapter;
  std::string upCId;
  bool isEnd = false;  // the boolean value of "is_end" ("1" yes; "0", "" or none no)

  static SortOfTwoItem fromJson(const Json& object);
};

class BookStoreSeniorSortOfTwoItem {
 public:
  // Reads "total" first, then appends a row per element of "data"; a
  // missing or empty "data" appends nothing. True when rows were added.
  bool parseSortOfTwoData(const std::string& reply);
  bool parseSortOfTwoObject(const Json& reply);

  int total() const { return total_; }
  const std::vector<SortOfTwoItem>& itemArray() const { return itemArray_; }

 private:
  int total_ = 0;
  std::vector<SortOfTwoItem> itemArray_;
};
