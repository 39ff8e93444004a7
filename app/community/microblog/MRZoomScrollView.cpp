/*
 * Shows one picture fitted to the width of a scroll view, with pinch and double-tap zooming
 * between that size and twice it. The view is its own scroll delegate: it names the image view as
 * the zoomed content and, when a zoom ends, centres it again. Creation has two steps, since the
 * delegate and the tap handler need a shared pointer to the finished object.
 */
#include "community/microblog/MRZoomScrollView.h"

#include "foundation/NSBundle.h"
#include "services/PhotoAlbum.h"
#include "ui/UIAlertView.h"
#include "ui/UITapGestureRecognizer.h"

namespace {

constexpr char kDeniedTitle[] = "保存图片被阻止了";
constexpr char kDeniedMessage[] = "请到系统\"系统>隐私>照片\"中开启\"KoluLumeta\"的访问权限";
constexpr char kDeniedButton[] = "好";

}  // namespace

// Use this instead of the constructor, which leaves the view without image view, delegate and zoom
// limits.
MRZoomScrollView::Ptr MRZoomScrollView::create(CGRect frame, UIImage::Ptr image) {
  auto view = makeView<MRZoomScrollView>(frame);
  view->setUp(std::move(image));
  return view;
}

MRZoomScrollView::MRZoomScrollView(CGRect frame) : UIScrollView(frame) {}

void MRZoomScrollView::setUp(UIImage::Ptr image) {
  setDelegate(std::static_pointer_cast<MRZoomScrollView>(sharedView()));
  setBackgroundColor(UIColor::clearColor());
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);

  const CGSize size = bounds().size;
  const CGSize picture = image ? image->size() : CGSizeZero;
  // A picture without width has no height to fit either.
  const double height = picture.width > 0 ? picture.height * size.width / picture.width : 0;
  imageView_ = UIImageView::create(image);
  // Fits the width and centres a shorter picture vertically: 640x480 in a 320x480 view becomes
  // 320x240 at y = 120. A picture taller than the view starts at 0 and scrolls.
  imageView_->setFrame(CGRectMake(0, size.height > height ? (size.height - height) / 2 : 0, size.width, height));
  // Image views ignore touches by default, which would keep the double tap from arriving.
  imageView_->setUserInteractionEnabled(true);
  std::weak_ptr<MRZoomScrollView> weak = std::static_pointer_cast<MRZoomScrollView>(sharedView());
  auto doubleTap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer& gesture) {
    if (auto self = weak.lock()) self->handleDoubleTap(gesture);
  });
  doubleTap->setNumberOfTapsRequired(2);
  imageView_->addGestureRecognizer(doubleTap);
  addSubview(imageView_);

  const double imageWidth = imageView_->frame().size.width;
  // The image view was given the view's width, so this is 1 and the maximum 2; the fallback avoids
  // dividing by a zero width.
  const double minimum = imageWidth > 0 ? size.width / imageWidth : 1;
  setMinimumZoomScale(minimum);
  setMaximumZoomScale(minimum * 2);
  setZoomScale(minimum);
  // Zooming puts the picture at the content's origin: centre it again.
  setContentSize(imageView_->frame().size);
  recenter(false);
}

std::shared_ptr<UIView> MRZoomScrollView::viewForZoomingInScrollView(UIScrollView&) { return imageView_; }

// Gives the part of the content that fills the view at this scale: for 320x480 at scale 2 around
// (100, 100), a 160x240 rectangle at (20, -20). It is not clamped to the picture's edges.
CGRect MRZoomScrollView::zoomRectForScale(double scale, CGPoint center) const {
  const CGSize size = bounds().size;
  CGRect rect;
  rect.size.width = size.width / scale;
  rect.size.height = size.height / scale;
  rect.origin.x = center.x - rect.size.width / 2;
  rect.origin.y = center.y - rect.size.height / 2;
  return rect;
}

void MRZoomScrollView::handleDoubleTap(UIGestureRecognizer& gesture) {
  if (!imageView_) return;
  // From any scale other than the minimum, including one between the limits left by a pinch, a
  // double tap returns to the minimum.
  const double target = zoomScale() == minimumZoomScale() ? maximumZoomScale() : minimumZoomScale();
  // zoomRectForScale divides by the scale.
  if (target <= 0) return;
  zoomToRect(zoomRectForScale(target, gesture.locationInView(imageView_)), true);
  recenter(false);
}

void MRZoomScrollView::scrollViewDidEndZooming(UIScrollView&, const std::shared_ptr<UIView>&, double scale) {
  setZoomScale(scale, false);
  recenter(true);
}

// Centres the picture along each axis where the content is smaller than the view, and otherwise
// puts it at the middle of the content. With bounds 320x480, content 320x240 gives the centre
// (160, 240) and content 640x480 gives (320, 240).
void MRZoomScrollView::recenter(bool animated) {
  if (!imageView_) return;
  const CGSize boundsSize = bounds().size;
  const CGSize content = contentSize();
  const double offsetX = boundsSize.width > content.width ? (boundsSize.width - content.width) / 2 : 0;
  const double offsetY = boundsSize.height > content.height ? (boundsSize.height - content.height) / 2 : 0;
  const CGPoint center{content.width / 2 + offsetX, content.height / 2 + offsetY};
  auto imageView = imageView_;
  if (!animated) {
    imageView->setCenter(center);
    return;
  }
  UIView::animateWithDuration(kRecenterDuration, [imageView, center] { imageView->setCenter(center); });
}

// Saves the image at its own resolution, whatever the zoom.
void MRZoomScrollView::saveImage() {
  auto image = imageView_ ? imageView_->image() : nullptr;
  PhotoAlbum::saveImage(image, [](const std::optional<Error>& error, const std::string&) {
    UIAlertView::Ptr alert;
    if (error) {
      alert = UIAlertView::create(kDeniedTitle, kDeniedMessage, {}, kDeniedButton);
    } else {
      alert = UIAlertView::create(NSLocalizedString("ImageSaveSucessTitle"), NSLocalizedString("ImageSaveSucessTips"), {},
                                  NSLocalizedString("Verified"));
    }
    alert->show();
  });
}
