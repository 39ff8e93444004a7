#pragma once
// What the detail page and the layers above it up to the reader ask of the
// community features: a comic's comment list and the share sheet. The
// wiring registers the community's implementation at start-up; with none
// registered both are null and nothing opens.

#include <memory>
#include <string>

#include "common/ServiceRegistry.h"
#include "ui/UIViewController.h"

// The share sheet as an opener holds it: kept for later shows, filled with
// the comic before each one.
class ComicShareSheet {
 public:
  virtual ~ComicShareSheet() = default;
  // The opener is not retained.
  virtual void setPrevVC(std::weak_ptr<UIViewController> prevVC) = 0;
  // Origin of the share: 2 detail page or cover viewer, 3 reader or boutique
  // row, 4 end-of-chapter page, 5 comment list.
  virtual void setSourcePage(int page) = 0;
  virtual void setComicId(const std::string& id) = 0;
  virtual void setChapterId(const std::string& id) = 0;
  virtual void setAuthorId(const std::string& id) = 0;
  virtual void setComicName(const std::string& name) = 0;
  virtual void setDescription(const std::string& text) = 0;
  virtual void setShareImgUrl(const std::string& url) = 0;
  virtual void show() = 0;
};

// What the comment list opens on.
struct CommentListOpening {
  std::string bookId;
  std::string bookName;
  std::string lastReadChapterId;
  // Open the writer for a new comment right after loading.
  bool commentEmpty = false;
  std::string authorId;
  std::string shareImgUrl;
  std::string description;
};

class CommunityScreens {
 public:
  virtual ~CommunityScreens() = default;

  virtual UIViewController::Ptr commentViewController(const CommentListOpening& opening) = 0;
  virtual std::shared_ptr<ComicShareSheet> sharePlatformList(std::weak_ptr<UIViewController> prevVC) = 0;

  static std::shared_ptr<CommunityScreens> shared() { return ServiceRegistry<CommunityScreens>::get(); }
  static void setShared(std::shared_ptr<CommunityScreens> community) {
    ServiceRegistry<CommunityScreens>::set(std::move(community));
  }
};
