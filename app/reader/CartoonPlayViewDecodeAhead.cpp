// The page view: the next page in the reading direction decoded ahead on the
// global queue, so that turning to a page already on disk decodes nothing
// on the main thread.
#include <atomic>

#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "reader/CartoonPlayView.h"

namespace {

std::atomic<int> mainDecodes{0};

}  // namespace

int CartoonPlayView::mainThreadDecodeCount() { return mainDecodes.load(); }

UIImage::Ptr CartoonPlayView::getImageCache(const std::string& path) {
  if (!isExistFile(path)) {
    showQuitAlert(ChapterMissingText);
    return nullptr;
  }
  ++mainDecodes;
  UIImage::Ptr image = PageImageDecoder::decodeFile(path, decodeTargetForPage(displayPageIndex_));
  // The page is there but refused: it was not lost, it is unusable.
  if (!image) showQuitAlert(NSLocalizedString(PageImageUnusableKey));
  return image;
}

void CartoonPlayView::dropDecodedAhead() {
  ++aheadGeneration_;
  ahead_ = DecodedAhead();
}

void CartoonPlayView::decodeAhead() {
  dropDecodedAhead();
  const int next = displayPageIndex_ + (keyLeftFlag_ ? -1 : 1);
  if (next < 0 || next >= static_cast<int>(pageList_.size())) return;
  const auto file = pageFileOnDisk(next);
  if (!file) return;
  const PageDecodeTarget target = decodeTargetForPage(next);
  const int generation = aheadGeneration_;
  const std::string path = *file;
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  Dispatch::asyncGlobal([weakSelf, target, generation, path, next] {
    UIImage::Ptr image = PageImageDecoder::decodeFile(path, target);
    Dispatch::asyncMain([weakSelf, target, generation, path, next, image] {
      auto self = weakSelf.lock();
      // A later turn or a chapter change made this decode stale.
      if (!self || self->aheadGeneration_ != generation || !image) return;
      self->ahead_ = DecodedAhead{next, path, target.window, target.stepsAllowed, image};
    });
  });
}

UIImage::Ptr CartoonPlayView::takeDecodedAhead(int index, const std::string& path) {
  if (!ahead_.image || ahead_.index != index || ahead_.path != path) return nullptr;
  const PageDecodeTarget target = decodeTargetForPage(index);
  // A turned window or another read mode asks for another decode size.
  if (target.window.width != ahead_.window.width || target.window.height != ahead_.window.height ||
      target.stepsAllowed != ahead_.stepsAllowed) {
    return nullptr;
  }
  UIImage::Ptr image = ahead_.image;
  ahead_ = DecodedAhead();
  return image;
}
