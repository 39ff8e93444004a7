/*
 * Builds list rows from a layout and fills their covers. dequeueLayoutCell tries the table's reuse
 * queue first, then layoutCell, then a plain cell. loadCover puts up a placeholder at once and
 * leaves the rest to two callbacks, one of which hands a usable network picture to fadeIn.
 */
#include "common/ListRowParts.h"

#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "net/RemoteImageLoader.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

namespace ListRowParts {

namespace {
constexpr char kRowCoverPlaceholder[] = "end_bookBg";
constexpr char kRowCoverFailed[] = "end_bookBg_failed";
}  // namespace

std::shared_ptr<UITableViewCell> layoutCell(const std::string& layoutName) {
  auto loaded = LayoutLoader::load(layoutName, nullptr);
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  // Null as well when the layout's first object is not a cell; dequeueLayoutCell then falls back
  // to a plain one.
  return std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
}

std::shared_ptr<UITableViewCell> dequeueLayoutCell(UITableView& tableView, const std::string& layoutName,
                                                   const std::string& identifier, double rowHeight) {
  if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
  auto cell = layoutCell(layoutName);
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
  // Reached by new cells only: a reused one keeps the background it was given first, so an
  // identifier should stay with one row height.
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(rowHeight));
  return cell;
}

void fadeIn(UIView& view) {
  auto fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(0.3);
  fade->setToValue(1.0);
  fade->setDuration(0.6);
  fade->setRemovedOnCompletion(true);
  view.layer()->addAnimation(fade, "opacityAnimation");
}

void loadCover(const std::shared_ptr<UIImageView>& cover, const std::string& url) {
  if (!cover) return;
  cover->setImage(ThemeManager::sharedInstance().imageNamed(kRowCoverPlaceholder));
  // Held weakly, so a load still running does not keep the cover of a vanished row alive.
  std::weak_ptr<UIImageView> weakCover = cover;
  UIImageViewAsyncRemoteImage::setImageWithURL(
      cover, url, RemoteImageRetryFailed,
      [weakCover, url](const UIImage::Ptr& image, bool fromCache) {
        auto view = weakCover.lock();
        if (!view) return;
        if (!image || image->size().width <= 0 || image->size().height <= 0) {
          // Without this, a later load of the same address could be served the unusable picture
          // from the cache again.
          RemoteImageLoader::shared().removeImageForURL(url);
          view->setImage(ThemeManager::sharedInstance().imageNamed(kRowCoverFailed));
          return;
        }
        if (fromCache) return;
        fadeIn(*view);
      },
      [weakCover](const Error&) {
        if (auto view = weakCover.lock()) view->setImage(ThemeManager::sharedInstance().imageNamed(kRowCoverFailed));
      });
}

}  // namespace ListRowParts
