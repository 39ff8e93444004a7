#pragma once
// The comics of one search, page after page: the server's total and every
// item loaded so far, in order.
//
// A reply is a JSON object: "total", and "comics", an object whose member
// values are this page's comics (the member names mean nothing; "key"
// orders them). A reply that is not a JSON object is the caller's failed
// request, never handed here as an answer.

#include <string>
#include <vector>

#include "catalogue/search/SearchResultItem.h"
#include "foundation/Types.h"

class SearchResult {
 public:
  // Sets totalCount from "total" (0 when missing) and appends the page's
  // comics by "key" ascending (equal keys keep the reply's order); values
  // that are not objects are skipped. True when the page added comics;
  // false when "total" is 0 or "comics" is missing, not an object or empty.
  bool parseSearchResultData(const std::string& reply);
  bool parseSearchResultObject(const Json& reply);

  int totalCount() const { return totalCount_; }
  const std::vector<SearchResultItem>& itemArray() const { return itemArray_; }

 private:
  int totalCount_ = 0;
  std::vector<SearchResultItem> itemArray_;
};
