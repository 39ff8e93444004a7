#pragma once
// One recommended comic of the end-of-chapter page: its id, the full URL of
// its cover and its name, as the recommendation reply gives them.

#include <string>
#include <utility>

class EndRecommendItem {
 public:
  EndRecommendItem() = default;
  EndRecommendItem(std::string comicId, std::string comicUrl, std::string comicName)
      : comicId_(std::move(comicId)), comicUrl_(std::move(comicUrl)), comicName_(std::move(comicName)) {}

  const std::string& comicId() const { return comicId_; }
  void setComicId(std::string id) { comicId_ = std::move(id); }
  const std::string& comicUrl() const { return comicUrl_; }
  void setComicUrl(std::string url) { comicUrl_ = std::move(url); }
  const std::string& comicName() const { return comicName_; }
  void setComicName(std::string name) { comicName_ = std::move(name); }

 private:
  std::string comicId_;
  std::string comicUrl_;
  std::string comicName_;
};
