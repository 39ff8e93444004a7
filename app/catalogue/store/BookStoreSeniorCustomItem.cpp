/*
 * Turns a reply already parsed as JSON into comic records and adds them to the list. Repeated
 * calls build up pages, so a refresh needs a new object to start empty.
 */
#include "catalogue/store/BookStoreSeniorCustomItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"

namespace D = NSDictionaryAdditions;

namespace {
// A missing key becomes an empty string before the HTML is converted.
std::string plain(const Json& object, const char* key) {
  return NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(object, key, ""));
}
}  // namespace

SeniorCustomItem SeniorCustomItem::fromJson(const Json& object) {
  SeniorCustomItem item;
  item.cover = D::stringValueForKey(object, "cover_m", "");
  item.bookName = plain(object, "name");
  item.author = plain(object, "author");
  item.bookId = D::stringValueForKey(object, "id", "");
  item.koluUserId = D::stringValueForKey(object, "kolu_user_id", "");
  item.imageType = D::stringValueForKey(object, "imageType", "");
  item.layoutType = D::stringValueForKey(object, "layoutype", "");
  item.clickType = D::stringValueForKey(object, "clickType", "");
  item.count = D::stringValueForKey(object, "count", "");
  item.updataChapter = plain(object, "update_chapter");
  item.upCId = D::stringValueForKey(object, "up_c_id", "");
  item.tag = D::intValueForKey(object, "tag", 0);
  // Any value other than 1, or a missing key, means the comic is not finished.
  item.isEnd = D::intValueForKey(object, "is_end", 0) == 1;
  return item;
}

bool BookStoreSeniorCustomItem::parseSeniorCustomData(const Json& json) {
  if (!json.is_object()) return false;
  // The total is replaced even when the parse then answers false, and becomes 0 when the key is
  // missing.
  total_ = D::intValueForKey(json, "total", 0);
  const Json* data = D::arrayValueForKey(json, "data");
  if (!data || data->empty()) return false;
  for (const auto& element : *data) {
    // Elements that are not objects are skipped without failing the parse.
    if (element.is_object()) itemArray_.push_back(SeniorCustomItem::fromJson(element));
  }
  return true;
}
