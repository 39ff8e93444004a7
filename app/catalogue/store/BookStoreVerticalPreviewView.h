#pragma once
// The portrait store tile (three a row): a cover 140 high with the
// placeholder "end_bookBg" ("end_bookBg_failed" after a failure) and a
// caption in the theme's title colour and shadow.

#include <memory>

#include "catalogue/store/BookStoreTileDelegates.h"
#include "catalogue/store/StorePreviewTile.h"

class UILabel;

class BookStoreVerticalPreviewView : public StorePreviewTile {
 public:
  using Ptr = std::shared_ptr<BookStoreVerticalPreviewView>;
  static constexpr double kCoverHeight = 140;

  static Ptr initWithFrame(CGRect frame, std::weak_ptr<BookStoreVerticalPreviewDelegate> delegate);
  BookStoreVerticalPreviewView(CGRect frame, std::weak_ptr<BookStoreVerticalPreviewDelegate> delegate);

  const std::optional<std::string>& coverImgName() const { return placeholderName(); }
  std::shared_ptr<UILabel> bookNameLbl() const;
  void onCoverButtonTapped();

 protected:
  void tapped() override { onCoverButtonTapped(); }

 private:
  std::weak_ptr<BookStoreVerticalPreviewDelegate> delegate_;
};
