#pragma once
// One plaza item as the item list answer sends it. Every field is text:
// numbers arrive as their decimal text, missing or null keys as "".

#include <memory>
#include <string>

#include "foundation/Types.h"

class InteractiveItem {
 public:
  using Ptr = std::shared_ptr<InteractiveItem>;

  // Reads the fourteen fields of one item object of the answer's "data".
  static Ptr fromJson(const Json& item);

  std::string interactiveId;           // "id": passed back on taps
  std::string interactiveName;         // "title": the tile's caption
  std::string interactiveImg;          // "img": cover picture URL
  std::string interactiveClickType;    // "clicktype": the action, as text
  std::string interactiveUrl;          // "url": web address (types 4 and 5)
  std::string interactiveChapterId;    // "chapter_id"
  std::string interactiveChapterName;  // "chapter_name"
  std::string interactiveAuthorId;     // "author_id"
  std::string interactiveJsonUrl;      // "jsonUrl": chapter description URL
  std::string interactiveCateId;       // "cate_id": custom column id
  std::string interactiveComicId;      // "comic_id"
  std::string interactiveComicName;    // "comic_name"
  std::string interactiveShareImg;     // "shareImageUrl"
  std::string interactiveCreteTime;    // "create_time": kept, not shown
};
