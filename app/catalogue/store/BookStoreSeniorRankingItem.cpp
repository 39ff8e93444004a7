/*
 * Turns the weekly list of a parsed reply into ranking records, with an empty string for each
 * missing field. Records are appended, so reloading the ranking needs a new object or the comics
 * appear twice.
 */
#include "catalogue/store/BookStoreSeniorRankingItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

namespace D = NSDictionaryAdditions;

RankingItem RankingItem::fromJson(const Json& object) {
  RankingItem item;
  item.bookId = D::stringValueForKey(object, "comic_id", "");
  item.bookName = D::stringValueForKey(object, "name", "");
  item.upLoader = D::stringValueForKey(object, "kolu_nickname", "");
  item.readNum = D::stringValueForKey(object, "read_num", "");
  item.cover = D::stringValueForKey(object, "cover_m", "");
  return item;
}

bool BookStoreSeniorRankingItem::parseRankingData(const Json& json) {
  if (!json.is_object()) return false;
  const Json* week = D::arrayValueForKey(json, "week");
  // A missing or empty list leaves the existing records untouched.
  if (!week || week->empty()) return false;
  for (const auto& element : *week) {
    if (element.is_object()) itemArray_.push_back(RankingItem::fromJson(element));
  }
  return true;
}
