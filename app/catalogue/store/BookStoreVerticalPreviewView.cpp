/*
 * Supplies the portrait look to StorePreviewTile and passes a tap on to the delegate, with the
 * view's tag telling which item was meant.
 */
#include "catalogue/store/BookStoreVerticalPreviewView.h"

#include "catalogue/store/StoreTileParts.h"
#include "ui/UILabel.h"

namespace {
// The values are matched to Style's fields by order, so a field added or moved there must be
// followed here.
const StorePreviewTile::Style kPortrait{BookStoreVerticalPreviewView::kCoverHeight,
                                        "end_bookBg",
                                        "end_bookBg_failed",
                                        /*clipsCaption=*/false,
                                        /*setsPlaceholderAtOnce=*/true,
                                        /*labelInset=*/5,
                                        /*themedLabel=*/true};
}

BookStoreVerticalPreviewView::BookStoreVerticalPreviewView(CGRect frame,
                                                           std::weak_ptr<BookStoreVerticalPreviewDelegate> delegate)
    : StorePreviewTile(frame, kPortrait), delegate_(std::move(delegate)) {}

BookStoreVerticalPreviewView::Ptr BookStoreVerticalPreviewView::initWithFrame(
    CGRect frame, std::weak_ptr<BookStoreVerticalPreviewDelegate> delegate) {
  // Building is a separate step after construction: a tile made directly with the constructor has
  // not had build() called.
  auto tile = makeView<BookStoreVerticalPreviewView>(frame, std::move(delegate));
  tile->build();
  return tile;
}

std::shared_ptr<UILabel> BookStoreVerticalPreviewView::bookNameLbl() const {
  return StoreTileParts::captionLabel(showLabView());
}

// Reached through tapped(). Once the delegate is gone the lock yields nullptr and the tap does
// nothing.
void BookStoreVerticalPreviewView::onCoverButtonTapped() {
  if (auto delegate = delegate_.lock()) delegate->checkVerticalPreviewEventByTag(tag());
}
