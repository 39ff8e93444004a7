#pragma once
// What the banner and the two tile kinds tell their page when tapped. The
// page is held weakly by the views.

class BookStoreSliderViewDelegate {
 public:
  virtual ~BookStoreSliderViewDelegate() = default;
  // The banner page tapped, counted from 0.
  virtual void checkSliderImgViewEventByPos(int pos) = 0;
};

class BookStoreCustomPreviewDelegate {
 public:
  virtual ~BookStoreCustomPreviewDelegate() = default;
  // The landscape tile's view tag: its item's index.
  virtual void checkCustomPreviewEventByTag(int tag) = 0;
};

class BookStoreVerticalPreviewDelegate {
 public:
  virtual ~BookStoreVerticalPreviewDelegate() = default;
  // The portrait tile's view tag: its item's index.
  virtual void checkVerticalPreviewEventByTag(int tag) = 0;
};
