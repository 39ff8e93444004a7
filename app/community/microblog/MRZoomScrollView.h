#pragma once
// The zoomable view of the still-picture viewer: the picture fills the
// view's width (centred vertically when it is shorter), zooms from that fit
// up to twice it, by pinching or by a double tap that zooms about the tapped
// point and back. The picture stays centred whenever it is smaller than the
// view. It is its own scroll-view delegate and saves its picture to the
// photo album.

#include <memory>

#include "graphics/UIImage.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImageView.h"
#include "ui/UIScrollView.h"

class MRZoomScrollView : public UIScrollView, public UIScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<MRZoomScrollView>;
  static constexpr double kRecenterDuration = 0.4;

  // initWithFrame:img:
  static Ptr create(CGRect frame, UIImage::Ptr image);
  explicit MRZoomScrollView(CGRect frame);

  const UIImageView::Ptr& imageView() const { return imageView_; }

  // Saves the shown picture to the photo album and tells the result in an
  // alert (the access-denied alert on any error).
  void saveImage();

  // Double tap: to the maximum about the point from the minimum, else back.
  void handleDoubleTap(UIGestureRecognizer& gesture);
  // A rectangle of the view's size divided by `scale`, centred on `center`
  // (in the image view's coordinates).
  CGRect zoomRectForScale(double scale, CGPoint center) const;
  // The picture centred where it is smaller than the view, at once or over
  // kRecenterDuration.
  void recenter(bool animated);

  std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView& scrollView) override;
  void scrollViewDidEndZooming(UIScrollView& scrollView, const std::shared_ptr<UIView>& view, double scale) override;

 private:
  void setUp(UIImage::Ptr image);

  UIImageView::Ptr imageView_;
};
