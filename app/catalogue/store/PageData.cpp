/*
 * Maps a JSON item to a PageData in two variants, slider and tile. Both go through fillCommon
 * first and differ only in which keys supply the names.
 */
#include "catalogue/store/PageData.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"

namespace {

namespace D = NSDictionaryAdditions;

std::string plain(const Json& object, const char* key) {
  return NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(object, key, ""));
}

std::optional<std::string> clickTypeOf(const Json& object) {
  const Json* value = D::valueForKey(object, "clicktype");
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // The number 3 gives "3", the same as the text form; one that toInt cannot convert gives "0".
  if (value->is_number()) return std::to_string(D::toInt(*value).value_or(0));
  return std::nullopt;
}

int passChapterNumOf(const Json& object) {
  // Tested first because the default of 0 below would make an absent number look like a real 0.
  if (!D::valueForKey(object, "pass_chapter_num")) return -1;  // missing or null
  return D::intValueForKey(object, "pass_chapter_num", 0);
}

}  // namespace

void PageData::fillCommon(const Json& object) {
  clickType_ = clickTypeOf(object);
  // Ids and addresses are taken as sent; only the title goes through the HTML conversion here.
  imgUrlS_ = D::stringValueForKey(object, "pic_s", "");
  url_ = D::stringValueForKey(object, "url", "");
  chapterId_ = D::stringValueForKey(object, "chapter_id", "");
  chapterName_ = plain(object, "title");
  comicId_ = D::stringValueForKey(object, "comic_id", "");
  authorId_ = D::stringValueForKey(object, "author_id", "");
  jsonUrl_ = D::stringValueForKey(object, "JsonUrl", "");
  cateId_ = D::stringValueForKey(object, "cateId", "");
  passChapterNum_ = passChapterNumOf(object);
}

PageData PageData::sliderItem(const Json& object) {
  PageData item;
  item.fillCommon(object);
  item.comicName_ = plain(object, "comic_name");
  return item;
}

PageData PageData::pageItem(const Json& object) {
  PageData item;
  item.fillCommon(object);
  item.comicName_ = plain(object, "name");
  // A tile with "name" A and "comic_name" B gets comicName_ A and bookName_ B, whereas a slider
  // item takes comicName_ from "comic_name".
  item.bookName_ = D::stringValueForKey(object, "comic_name", "");
  return item;
}
