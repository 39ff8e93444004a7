/*
 * Turns a parsed reply into category tiles and keeps them with the latest total. Successive pages
 * go into the same object, while a fresh first page needs a new one.
 */
#include "catalogue/store/BookStoreSeniorSortItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

namespace D = NSDictionaryAdditions;

SortItem SortItem::fromJson(const Json& object) {
  SortItem item;
  item.cateId = D::stringValueForKey(object, "cate_id", "");
  item.cateName = D::stringValueForKey(object, "cate_name", "");
  item.imgUrl = D::stringValueForKey(object, "img", "");
  item.clickType = D::intValueForKey(object, "clicktype", 0);
  return item;
}

bool BookStoreSeniorSortItem::parseSeniorSortData(const Json& json) {
  if (!json.is_object()) return false;
  // Set before the data is checked, so an answer with no tiles still updates the total.
  total_ = D::intValueForKey(json, "total", 0);
  const Json* data = D::arrayValueForKey(json, "data");
  if (!data || data->empty()) return false;
  for (const auto& element : *data) {
    if (element.is_object()) itemArray_.push_back(SortItem::fromJson(element));
  }
  return true;
}
