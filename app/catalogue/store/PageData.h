#pragma once
// One store item: a banner picture (a slider item, from "change_data") or
// a tile (a page item, from "page_data"), with the click type and the ids
// of the place it leads to.
//
// "clicktype" as text is taken as it stands, as a number as its decimal
// text; missing, null or anything else leaves clickType nil (an invalid
// click type for the dispatch). "pass_chapter_num" missing or null gives
// -1. Titles and names are plain text; a page item's bookName is its
// "comic_name" unconverted, a slider item has none.

#include <optional>
#include <string>

#include "foundation/Types.h"

class PageData {
 public:
  PageData() = default;
  static PageData sliderItem(const Json& object);
  static PageData pageItem(const Json& object);

  const std::optional<std::string>& clickType() const { return clickType_; }
  void setClickType(std::optional<std::string> v) { clickType_ = std::move(v); }
  // The banner picture or the tile's cover.
  const std::string& imgUrl_s() const { return imgUrlS_; }
  // Web address for click types 4 and 5.
  const std::string& url() const { return url_; }
  // Chapter id for click type 3.
  const std::string& chapter_id() const { return chapterId_; }
  // The item's title ("title", plain text).
  const std::string& chapter_name() const { return chapterName_; }
  // Comic id for click types 2 and 3.
  const std::string& comic_id() const { return comicId_; }
  // The name shown on the slider caption or the tile (plain text).
  const std::string& comic_name() const { return comicName_; }
  const std::string& authorId() const { return authorId_; }
  // The chapter description for the reader.
  const std::string& jsonUrl() const { return jsonUrl_; }
  // Category id for click type 1.
  const std::string& cateId() const { return cateId_; }
  const std::optional<std::string>& bookName() const { return bookName_; }
  int passChapterNum() const { return passChapterNum_; }

 private:
  void fillCommon(const Json& object);

  std::optional<std::string> clickType_;
  std::string imgUrlS_;
  std::string url_;
  std::string chapterId_;
  std::string chapterName_;
  std::string comicId_;
  std::string comicName_;
  std::string authorId_;
  std::string jsonUrl_;
  std::string cateId_;
  std::optional<std::string> bookName_;
  int passChapterNum_ = -1;
};
