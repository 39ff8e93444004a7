#pragma once
// An other-category list's records: one row per comic of the senior shape
// of a column page ("total", "data"); name, author and chapter text are
// read as plain text of their HTML. Every parse appends.

#include <string>
#include <vector>

#include "foundation/Types.h"

struct SeniorCustomItem {
  std::string cover;
  std::string bookName;
  std::string author;
  std::string bookId;
  std::string koluUserId;
  std::string imageType;
  std::string layoutType;
  std::string clickType;
  std::string count;
  std::string updataChapter;
  std::string upCId;
  int tag = 0;
  bool isEnd = false;  // "is_end" reads as the number 1

  static SeniorCustomItem fromJson(const Json& object);
};

class BookStoreSeniorCustomItem {
 public:
  // Reads "total" first; true when "data" is an array with an element.
  // Reads a reply already parsed: the request parsed it once.
  bool parseSeniorCustomData(const Json& reply);

  int total() const { return total_; }
  const std::vector<SeniorCustomItem>& itemArray() const { return itemArray_; }

 private:
  int total_ = 0;
  std::vector<SeniorCustomItem> itemArray_;
};
