/*
 * Turns a category reply into comic rows: the text is parsed as JSON, the total is read, and every
 * object in the data array becomes one row added after those already held, so pages accumulate.
 */
#include "catalogue/store/BookStoreSeniorSortOfTwoItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "foundation/JsonReading.h"

namespace D = NSDictionaryAdditions;

namespace {
std::string plain(const Json& object, const char* key) {
  return NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(object, key, ""));
}
}  // namespace

SortOfTwoItem SortOfTwoItem::fromJson(const Json& object) {
  SortOfTwoItem item;
  item.bookId = D::stringValueForKey(object, "comic_id", "");
  item.bookName = plain(object, "comic_name");
  item.cover = D::stringValueForKey(object, "cover_m", "");
  item.koluUserId = D::stringValueForKey(object, "kolu_user_id", "");
  item.koluNickName = plain(object, "kolu_nickname");
  item.updataChapter = plain(object, "update_chapter");
  item.upCId = D::stringValueForKey(object, "up_c_id", "");
  item.isEnd = D::boolValueForKey(object, "is_end", false);
  return item;
}

bool BookStoreSeniorSortOfTwoItem::parseSortOfTwoData(const std::string& reply) {
  return parseSortOfTwoObject(JsonReading::parse(reply));
}

bool BookStoreSeniorSortOfTwoItem::parseSortOfTwoObject(const Json& reply) {
  if (!reply.is_object()) return false;
  // Read before the data check, so a reply without rows still updates the total although the
  // result is false.
  total_ = D::intValueForKey(reply, "total", 0);
  const Json* data = D::arrayValueForKey(reply, "data");
  if (!data || data->empty()) return false;
  for (const auto& element : *data) {
    // Elements that are not objects are skipped, so fewer rows than elements may be added.
    if (element.is_object()) itemArray_.push_back(SortOfTwoItem::fromJson(element));
  }
  return true;
}
