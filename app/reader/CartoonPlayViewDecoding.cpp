// The page view: page images decoded on the global queue, never on the main
// thread. The next page in the reading direction is decoded ahead, so a
// turn to it shows at once; any other page moved to (a turn back, a slider
// jump, a page not decoded ahead) is decoded on a worker while the page
// shown before stays, and is shown when its image is back. A ticket drops
// the decode of a page the user has already left.
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "reader/CartoonPlayView.h"

namespace {

// A decode still running after this long shows the waiting view, as a page
// still being fetched does; a usual one ends well before, without a flash.
constexpr double kDecodeWaitingDelay = 0.5;
constexpr char kDecodeWaitingPerform[] = "decodeWaitingView";

}  // namespace

int CartoonPlayView::mainThreadDecodeCount() { return PageImageDecoder::mainThreadDecodeCount(); }

CartoonPlayView::PageImage CartoonPlayView::getImageCache(const std::string& path, const PageDecodeTarget& target) {
  if (!isExistFile(path)) return PageImage{nullptr, true};
  return PageImage{PageImageDecoder::decodeFile(path, target), false};
}

void CartoonPlayView::reportMissingPageImage(const PageImage& page) {
  if (page.image) return;
  // A page that is there but refused was not lost: it is unusable.
  showQuitAlert(page.fileMissing ? std::string(ChapterMissingText) : NSLocalizedString(PageImageUnusableKey));
}

// ---------------------------------------------------------------- ahead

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

// ---------------------------------------------------------------- on display

void CartoonPlayView::dropPageDecode() {
  ++pageShowTicket_;
  if (!pageDecodePending_) return;
  pageDecodePending_ = false;
  DelayedPerform::cancelPreviousPerformRequests(this, kDecodeWaitingPerform);
}

bool CartoonPlayView::showPageWhenDecoded(int index, const std::string& file, PageShow show) {
  dropPageDecode();
  if (UIImage::Ptr ahead = takeDecodedAhead(index, file)) {
    currtImagePath_ = file;
    (this->*show)(ahead);
    return true;
  }
  pageDecodePending_ = true;
  const int ticket = pageShowTicket_;
  const PageDecodeTarget target = decodeTargetForPage(index);
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  DelayedPerform::perform(this, kDecodeWaitingPerform, kDecodeWaitingDelay, [weakSelf, ticket] {
    auto self = weakSelf.lock();
    if (self && self->pageDecodePending_ && self->pageShowTicket_ == ticket) self->addWaitingView("");
  });
  Dispatch::asyncGlobal([weakSelf, file, target, ticket, index, show] {
    PageImage page = getImageCache(file, target);
    Dispatch::asyncMain([weakSelf, file, ticket, index, show, page = std::move(page)] {
      auto self = weakSelf.lock();
      // The user moved on, jumped or changed chapter meanwhile: this image
      // is no longer the page to show.
      if (!self || self->pageShowTicket_ != ticket || self->displayPageIndex_ != index) return;
      self->dropPageDecode();
      self->removeWaitingView();
      self->reportMissingPageImage(page);
      self->currtImagePath_ = page.image ? file : std::string();
      (self.get()->*show)(page.image);
      // The way of showing may have changed while it was decoded.
      self->refineImageIfNeeded();
    });
  });
  return false;
}

void CartoonPlayView::refineImageIfNeeded() {
  if (!currtImage_ || currtImagePath_.empty()) return;
  const PageDecodeTarget target = decodeTargetForPage(displayPageIndex_);
  if (currtImage_->pixelWidth() + 0.5 >= target.pixelWidthFor(currtImage_->size())) return;
  const int ticket = ++refineTicket_;
  const std::string path = currtImagePath_;
  std::weak_ptr<UIImage> shown = currtImage_;
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  Dispatch::asyncGlobal([weakSelf, shown, path, target, ticket] {
    UIImage::Ptr sharper = PageImageDecoder::decodeFile(path, target);
    Dispatch::asyncMain([weakSelf, shown, path, ticket, sharper] {
      auto self = weakSelf.lock();
      // Only the latest refinement of the image still on display counts.
      if (!self || !sharper || self->refineTicket_ != ticket || self->currtImagePath_ != path) return;
      const UIImage::Ptr current = shown.lock();
      if (!current || self->currtImage_ != current || sharper->pixelWidth() <= current->pixelWidth()) return;
      // Same size in points: the geometry stays, only the pixels sharpen.
      self->currtImage_ = sharper;
      if (self->myImgView_) self->myImgView_->setImage(sharper);
    });
  });
}
