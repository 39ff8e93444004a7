/*
 * Copies the members of one comic object into a fresh item, with a default standing in for what is
 * missing.
 */
#include "catalogue/search/SearchResultItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"

namespace D = NSDictionaryAdditions;

SearchResultItem SearchResultItem::fromJson(const Json& comic) {
  SearchResultItem item;
  // This name and the uploader's may carry markup and are converted; the other strings are taken
  // without that step.
  item.bookName = NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(comic, "name", ""));
  item.bookId = D::stringValueForKey(comic, "comic_id", "");
  item.upLoader = NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(comic, "kolu_nickname", ""));
  item.readNum = D::stringValueForKey(comic, "read_num", "");
  item.coverUrl = D::stringValueForKey(comic, "cover", "");
  item.key = D::intValueForKey(comic, "key", 0);
  return item;
}
