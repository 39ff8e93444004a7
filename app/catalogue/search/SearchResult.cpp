/*
 * Turns search replies into items: the text form parses and passes on to the object form, which
 * gathers and sorts one page apart and appends it only when it holds something.
 */
#include "catalogue/search/SearchResult.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "foundation/JsonReading.h"

namespace D = NSDictionaryAdditions;

bool SearchResult::parseSearchResultData(const std::string& reply) {
  return parseSearchResultObject(JsonReading::parse(reply));
}

bool SearchResult::parseSearchResultObject(const Json& reply) {
  if (!reply.is_object()) return false;
  // Stored before the page is judged, so a call that returns false can still change the total.
  totalCount_ = D::intValueForKey(reply, "total", 0);
  if (totalCount_ == 0) return false;
  const auto found = reply.find("comics");
  if (found == reply.end() || !found->is_object()) return false;
  std::vector<SearchResultItem> page;
  for (const auto& comic : *found) {
    if (comic.is_object()) page.push_back(SearchResultItem::fromJson(comic));
  }
  if (page.empty()) return false;
  // Only the new page is sorted: keys 5 and 2 arriving after a loaded 9 give 9, 2, 5.
  std::stable_sort(page.begin(), page.end(),
                   [](const SearchResultItem& a, const SearchResultItem& b) { return a.key < b.key; });
  itemArray_.insert(itemArray_.end(), page.begin(), page.end());
  return true;
}
