/*
 * One flat mapping serves columns and tags alike: fromJson reads five text keys and rejects
 * nothing, so an object without them yields empty strings.
 */
#include "catalogue/store/ColumnItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

ColumnItem ColumnItem::fromJson(const Json& object) {
  namespace D = NSDictionaryAdditions;
  ColumnItem item;
  item.cateId_ = D::stringValueForKey(object, "cate_id", "");
  item.cateNameC_ = D::stringValueForKey(object, "cate_name", "");
  item.cateNameN_ = D::stringValueForKey(object, "word_name", "");
  item.parentId_ = D::stringValueForKey(object, "parent_id", "");
  item.groupId_ = D::stringValueForKey(object, "group_id", "");
  return item;
}
