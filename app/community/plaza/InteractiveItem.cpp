/*
 * Turns one item object of the plaza answer into a record of strings, reading each key through one
 * shared helper so that all the fields follow the same default rule.
 */
#include "community/plaza/InteractiveItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"

InteractiveItem::Ptr InteractiveItem::fromJson(const Json& item) {
  // The "" default lets the tap code test a missing id with empty() alone; numbers are left as
  // text until they are needed.
  auto text = [&item](const char* key) { return NSDictionaryAdditions::stringValueForKey(item, key, ""); };
  auto record = std::make_shared<InteractiveItem>();
  record->interactiveId = text("id");
  record->interactiveName = text("title");
  record->interactiveImg = text("img");
  record->interactiveClickType = text("clicktype");
  record->interactiveUrl = text("url");
  record->interactiveChapterId = text("chapter_id");
  record->interactiveChapterName = text("chapter_name");
  record->interactiveAuthorId = text("author_id");
  record->interactiveJsonUrl = text("jsonUrl");
  record->interactiveCateId = text("cate_id");
  record->interactiveComicId = text("comic_id");
  record->interactiveComicName = text("comic_name");
  record->interactiveShareImg = text("shareImageUrl");
  record->interactiveCreteTime = text("create_time");
  return record;
}
