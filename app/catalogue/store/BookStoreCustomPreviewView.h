#pragma once
// The landscape store tile (two a row): a cover 118 high with the
// placeholder "bookstore_loading_s" ("bookstore_loading_s_failed" after a
// failure) and a white caption on a bar hidden under its clipped edge.

#include <memory>

#include "catalogue/store/BookStoreTileDelegates.h"
#include "catalogue/store/StorePreviewTile.h"

class BookStoreCustomPreviewView : public StorePreviewTile {
 public:
  using Ptr = std::shared_ptr<BookStoreCustomPreviewView>;
  static constexpr double kCoverHeight = 118;

  static Ptr initWithFrame(CGRect frame, std::weak_ptr<BookStoreCustomPreviewDelegate> delegate);
  BookStoreCustomPreviewView(CGRect frame, std::weak_ptr<BookStoreCustomPreviewDelegate> delegate);

  // Slides once: nothing when the bar is already up.
  void showlableView(double duration) override;
  const std::optional<std::string>& buttonImgName() const { return placeholderName(); }
  // The cover button's action: the delegate hears the view's tag.
  void onCoverButtonTapped();

 protected:
  void tapped() override { onCoverButtonTapped(); }

 private:
  std::weak_ptr<BookStoreCustomPreviewDelegate> delegate_;
};
