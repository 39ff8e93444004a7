#pragma once
// One chapter of a comic's detail reply: an element of
// "chapter_data" / "chapter_name". The detail page lists them, the reader
// changes chapter with them and the download queue takes their description
// URL. Both URL fields hold the element's "JsonUrl".

#include <string>

#include "foundation/Types.h"

class SummaryChapterItem {
 public:
  SummaryChapterItem() = default;
  // The chapter of element `element` at position `index` of the array.
  // Missing (or null) keys give "", names are turned into plain text.
  static SummaryChapterItem fromJson(const Json& element, int index);
  // The element again, as fromJson reads it (the reader rebuilds the list
  // from a detail page's chapters this way).
  Json toJson() const;

  // Position in the server's array, from 0.
  int tag() const { return tag_; }
  void setTag(int v) { tag_ = v; }
  const std::string& chapterId() const { return chapterId_; }
  void setChapterId(std::string v) { chapterId_ = std::move(v); }
  const std::string& chapterName() const { return chapterName_; }
  void setChapterName(std::string v) { chapterName_ = std::move(v); }
  const std::string& playUrl() const { return playUrl_; }
  void setPlayUrl(std::string v) { playUrl_ = std::move(v); }
  // The chapter description URL handed to the download queue.
  const std::string& downLoadUrl() const { return downLoadUrl_; }
  void setDownLoadUrl(std::string v) { downLoadUrl_ = std::move(v); }
  const std::string& coverUrl() const { return coverUrl_; }
  void setCoverUrl(std::string v) { coverUrl_ = std::move(v); }
  // The chapter description URL handed to the online reader.
  const std::string& jsonUrl() const { return jsonUrl_; }
  void setJsonUrl(std::string v) { jsonUrl_ = std::move(v); }

 private:
  int tag_ = 0;
  std::string chapterId_;
  std::string chapterName_;
  std::string playUrl_;
  std::string downLoadUrl_;
  std::string coverUrl_;
  std::string jsonUrl_;
};
