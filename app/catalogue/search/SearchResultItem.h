#pragma once
// One comic of a search result, read from a comic object of the reply.
// Missing strings give "", a missing "key" gives 0.

#include <string>

#include "foundation/Types.h"

class SearchResultItem {
 public:
  // From one member value of the reply's "comics" object.
  static SearchResultItem fromJson(const Json& comic);

  std::string bookName;  // "name", HTML turned into plain text
  std::string bookId;    // "comic_id"
  std::string upLoader;  // "kolu_nickname", plain text
  std::string readNum;   // "read_num"
  std::string coverUrl;  // "cover"
  int key = 0;           // "key": the server's ordering value
};
