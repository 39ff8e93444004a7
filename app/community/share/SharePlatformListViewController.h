#pragma once
// The share sheet. Its panel and the sharing itself come later; for now it
// keeps what its opener sets before each show and counts the shows.

#include <memory>
#include <string>

#include "catalogue/detail/CommunityScreens.h"
#include "common/StatisticsViewController.h"

class SharePlatformListViewController : public StatisticsViewController, public ComicShareSheet {
 public:
  using Ptr = std::shared_ptr<SharePlatformListViewController>;
  SharePlatformListViewController();
  std::string className() const override { return "SharePlatformListViewController"; }

  // The opener is not retained.
  static Ptr initWithPrevViewController(std::weak_ptr<UIViewController> prevVC);
  void setPrevVC(std::weak_ptr<UIViewController> prevVC) override { prevVC_ = std::move(prevVC); }
  std::shared_ptr<UIViewController> prevVC() const { return prevVC_.lock(); }

  // Origin of the share: 2 detail page or cover viewer, 3 reader or boutique
  // row, 4 end-of-chapter page, 5 comment list.
  void setSourcePage(int page) override { sourcePage_ = page; }
  int sourcePage() const { return sourcePage_; }
  void setComicId(const std::string& id) override { comicId_ = id; }
  const std::string& comicId() const { return comicId_; }
  void setChapterId(const std::string& id) override { chapterId_ = id; }
  const std::string& chapterId() const { return chapterId_; }
  void setAuthorId(const std::string& id) override { authorId_ = id; }
  const std::string& authorId() const { return authorId_; }
  void setComicName(const std::string& name) override { comicName_ = name; }
  const std::string& comicName() const { return comicName_; }
  void setDescription(const std::string& text) override { description_ = text; }
  const std::string& description() const { return description_; }
  void setShareImgUrl(const std::string& url) override { shareImgUrl_ = url; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  void setIsToDistribute(bool on) { isToDistribute_ = on; }
  bool isToDistribute() const { return isToDistribute_; }
  void setDravoId(const std::string& id) { dravoId_ = id; }
  const std::string& dravoId() const { return dravoId_; }
  void setDistributeContent(const std::string& text) { distributeContent_ = text; }
  const std::string& distributeContent() const { return distributeContent_; }

  void show() override {
    ++showCount_;
    shown_ = true;
  }
  void hide() { shown_ = false; }
  bool isShown() const { return shown_; }
  int showCount() const { return showCount_; }

 private:
  std::weak_ptr<UIViewController> prevVC_;
  int sourcePage_ = 0;
  std::string comicId_;
  std::string chapterId_;
  std::string authorId_;
  std::string comicName_;
  std::string description_;
  std::string shareImgUrl_;
  bool isToDistribute_ = false;
  std::string dravoId_;
  std::string distributeContent_;
  bool shown_ = false;
  int showCount_ = 0;
};
