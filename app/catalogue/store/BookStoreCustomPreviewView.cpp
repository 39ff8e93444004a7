/*
 * Specialises the shared preview tile for the landscape format: a fixed style, a caption that
 * slides in once and a tap passed to a delegate. Tiles come from initWithFrame, which calls
 * build() after construction because the constructor does not.
 */
#include "catalogue/store/BookStoreCustomPreviewView.h"

#include "catalogue/store/StoreTileParts.h"

namespace {
const StorePreviewTile::Style kLandscape{BookStoreCustomPreviewView::kCoverHeight,
                                         "bookstore_loading_s",
                                         "bookstore_loading_s_failed",
                                         /*clipsCaption=*/true,
                                         /*setsPlaceholderAtOnce=*/false,
                                         /*labelInset=*/10,
                                         /*themedLabel=*/false};
}

BookStoreCustomPreviewView::BookStoreCustomPreviewView(CGRect frame,
                                                       std::weak_ptr<BookStoreCustomPreviewDelegate> delegate)
    : StorePreviewTile(frame, kLandscape), delegate_(std::move(delegate)) {}

BookStoreCustomPreviewView::Ptr BookStoreCustomPreviewView::initWithFrame(
    CGRect frame, std::weak_ptr<BookStoreCustomPreviewDelegate> delegate) {
  auto tile = makeView<BookStoreCustomPreviewView>(frame, std::move(delegate));
  tile->build();
  return tile;
}

void BookStoreCustomPreviewView::showlableView(double duration) {
  // The bar is up when its top sits one caption height above the tile's bottom edge. Its frame is
  // read directly, so the tile must have been built.
  if (showLabView()->frame().origin.y == frame().size.height - StoreTileParts::kCaptionHeight) return;
  StorePreviewTile::showlableView(duration);
}

void BookStoreCustomPreviewView::onCoverButtonTapped() {
  // The delegate is held weakly; once it is gone, a tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->checkCustomPreviewEventByTag(tag());
}
