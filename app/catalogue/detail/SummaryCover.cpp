// The detail page's cover: loaded into the first row with a placeholder,
// a fade-in for pictures from the network and a failure picture, and the
// cover viewer a tap on a loaded cover opens.

#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/detail/SurfaceViewController.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeManager.h"
#include "net/RemoteImageLoader.h"
#include "ui/UITableViewCell.h"
#include "ui/UITapGestureRecognizer.h"

namespace {

constexpr char kLoadingImage[] = "summary_loading";
constexpr char kFailedImage[] = "summary_loading_fail";

}  // namespace

void SummaryViewController::loadCoverImage(const UIImageView::Ptr& cover) {
  if (!cover) return;
  auto& theme = ThemeManager::sharedInstance();
  cover->setUserInteractionEnabled(true);
  UIImageViewAsyncRemoteImage::cancelCurrentImageLoad(cover);
  const auto recognizers = cover->gestureRecognizers();  // a copy: removing changes the list
  for (const auto& recognizer : recognizers) cover->removeGestureRecognizer(recognizer);
  // Until this load brings a usable picture, a tap opens nothing.
  isShowCoverImage_ = false;

  const std::string url = manager_->cover();
  if (url.empty()) {
    cover->setImage(theme.imageNamed(kFailedImage));
  } else {
    cover->setImage(theme.imageNamed(kLoadingImage));
    auto weak = weakSelf();
    std::weak_ptr<UIImageView> weakCover = cover;
    UIImageViewAsyncRemoteImage::setImageWithURL(
        cover, url, RemoteImageRetryFailed,
        [weak, weakCover, url](const UIImage::Ptr& image, bool fromCache) {
          auto self = weak.lock();
          auto view = weakCover.lock();
          if (!self || !view) return;
          if (!StoreTileParts::hasArea(image)) {
            // No picture to show: not kept, shown as failed.
            RemoteImageLoader::shared().removeImageForURL(url);
            view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedImage));
            self->isShowCoverImage_ = false;
            return;
          }
          self->isShowCoverImage_ = true;
          if (!fromCache) StoreTileParts::fadeIn(*view);
        },
        [weakCover](const Error&) {
          if (auto view = weakCover.lock()) view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedImage));
        });
  }

  auto weak = weakSelf();
  auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->coverTapped(recognizer);
  });
  cover->addGestureRecognizer(tap);
}

void SummaryViewController::coverTapped(UIGestureRecognizer& recognizer) {
  auto basic = basicCell_.lock();
  auto cover = basic ? std::dynamic_pointer_cast<UIImageView>(basic->viewWithTag(kCoverTag)) : nullptr;
  if (!cover || recognizer.view() != cover || !isShowCoverImage_) return;
  if (!surfaceVC_) {
    // The author's id, not the name: the share sends it where the service
    // expects an id.
    surfaceVC_ = SurfaceViewController::initWithImage(cover->image(), bookId_, manager_->bookName(),
                                                      manager_->firstId().value_or(""),
                                                      manager_->authorId().value_or(""), manager_->cover());
  }
  surfaceVC_->setDescription(manager_->description().value_or(""));
  surfaceVC_->setDisplayImage(cover->image());
  surfaceVC_->displayVC();
}
