/*
 * Supplies the store lists with status pictures, row covers, label colours and a reply cache on
 * disk. The functions hold no state of their own: status views are found again by tag, and cache
 * files by name. Cover loads finish later through callbacks, which have to cope with a cover that
 * is gone by then.
 */
#include "catalogue/store/StoreListParts.h"

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace StoreListParts {

namespace {
constexpr char kPlaceholder[] = "end_bookBg";
constexpr char kFailedPlaceholder[] = "end_bookBg_failed";
}  // namespace

void showStatusView(UIView& host, int tag, const std::string& imageName) {
  // Runs before the image is looked up, so a missing image still clears the old status view and
  // leaves none.
  hideStatusView(host, tag);
  auto status = ThemeImageView::initWithNamed(imageName);
  if (!status) return;
  status->setTag(tag);
  // A subview's centre is in its host's own coordinates, hence bounds and not frame: bounds of 320
  // by 480 at the origin give (160, 240).
  const CGRect b = host.bounds();
  status->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
  host.addSubview(status);
}

void hideStatusView(UIView& host, int tag) {
  // viewWithTag returns one match at a time, so the search repeats until none is left. It can also
  // return the host itself, which must stay in place and ends the loop.
  for (;;) {
    auto found = host.viewWithTag(tag);
    if (!found || found.get() == &host) return;
    found->removeFromSuperview();
  }
}

void loadCover(const std::shared_ptr<UIImageView>& cover, const std::string& url) {
  if (!cover) return;
  auto& theme = ThemeManager::sharedInstance();
  cover->setImage(theme.imageNamed(kPlaceholder));
  if (url.empty()) {
    // A reused cover may still be loading its former picture, which would later replace the
    // failure picture set here.
    UIImageViewAsyncRemoteImage::cancelCurrentImageLoad(cover);
    cover->setImage(theme.imageNamed(kFailedPlaceholder));
    return;
  }
  // The weak pointer lets a cover be released while its load is still running; the callbacks then
  // do nothing to it.
  std::weak_ptr<UIImageView> weakCover = cover;
  UIImageViewAsyncRemoteImage::setImageWithURL(
      cover, url, RemoteImageRetryFailed,
      [weakCover, url](const UIImage::Ptr& image, bool fromCache) {
        auto view = weakCover.lock();
        if (!view) return;
        if (!StoreTileParts::hasArea(image)) {
          // Dropping the unusable picture from the cache lets a later load fetch the address again
          // instead of getting the same one back.
          RemoteImageLoader::shared().removeImageForURL(url);
          view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedPlaceholder));
          return;
        }
        if (!fromCache) StoreTileParts::fadeIn(*view);
      },
      [weakCover](const Error&) {
        if (auto view = weakCover.lock()) view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedPlaceholder));
      });
}

void styleLabel(const std::shared_ptr<UIView>& view, bool titleColour) {
  auto label = std::dynamic_pointer_cast<UILabel>(view);
  if (!label) return;
  auto& theme = ThemeManager::sharedInstance();
  label->setTextColor(titleColour ? theme.titleColor() : theme.labelColor());
  theme.setShadowInfo(*label);
}

void writeCache(const std::string& name, std::string_view reply) {
  const std::string folder = NSStringAdditions::bookStoreCachePath();
  const std::string file = NSStringAdditions::cacheFileName(name);
  NSStringAdditions::removeFileAtPath(folder, file);
  NSStringAdditions::writeFileAtPath(folder, file, Data(reply.begin(), reply.end()));
}

bool readCache(const std::string& name, std::string& reply) {
  Data cached;
  // Takes the plain `name`, whereas writeCache converts it with cacheFileName first. `reply` is
  // left untouched when there is no file.
  if (!NSStringAdditions::isCacheExist(name, NSStringAdditions::bookStoreCachePath(), cached)) return false;
  reply.assign(cached.begin(), cached.end());
  return true;
}

}  // namespace StoreListParts
