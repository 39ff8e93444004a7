/*
 * Converts a chapter between its JSON element and the record, using the same five keys in both
 * directions; the position is not written by toJson, so the caller of fromJson supplies it again
 * as `index`.
 */
#include "catalogue/detail/SummaryChapterItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"

SummaryChapterItem SummaryChapterItem::fromJson(const Json& element, int index) {
  namespace D = NSDictionaryAdditions;
  SummaryChapterItem item;
  item.tag_ = index;
  item.chapterId_ = D::stringValueForKey(element, "chapter_id", "");
  item.chapterName_ = NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKey(element, "chapter_name_q", ""));
  item.playUrl_ = D::stringValueForKey(element, "path", "");
  item.jsonUrl_ = D::stringValueForKey(element, "JsonUrl", "");
  // A copy taken once: a later setJsonUrl leaves the download URL as it was.
  item.downLoadUrl_ = item.jsonUrl_;
  item.coverUrl_ = D::stringValueForKey(element, "cover", "");
  return item;
}

Json SummaryChapterItem::toJson() const {
  return Json{{"chapter_id", chapterId_}, {"chapter_name_q", chapterName_}, {"path", playUrl_},
              {"JsonUrl", jsonUrl_},      {"cover", coverUrl_}};
}
