#pragma once
// The GIF viewer: a portrait modal screen (inside its own navigation
// controller) that downloads an animated GIF by its URL and plays it, and
// saves the downloaded bytes as they are to the photo album. While loading
// it shows the picture the feed already had (with a spinning indicator), or
// the theme's loading animation; a failed download, a non-2xx answer or a
// body longer than the picture limit shows the error picture and the
// network-failure notice; bytes that do not decode show the error picture.
// Save stays disabled until the GIF has decoded. Its views come from the
// layout "GIFPlayViewController".

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "widgets/AnimatedGIFView.h"

class GIFPlayViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<GIFPlayViewController>;
  static constexpr int kLoadingFrameCount = 15;
  static constexpr double kLoadingFrameDuration = 0.07;
  static constexpr double kRevealDuration = 0.7;

  // initWithURL:andPreImage:
  static Ptr create(const std::string& url, UIImage::Ptr preImage);
  GIFPlayViewController();
  ~GIFPlayViewController() override;

  std::string className() const override { return "GIFPlayViewController"; }

  // The size a picture takes in `area`: its own when it fits, else scaled
  // down keeping its proportions to touch the area's height or width.
  static CGSize fitSize(CGSize picture, CGSize area);

  void viewDidLoad() override;
  void setThemeInfo();
  void getImage();
  void imageLoadingError();
  void closeButtonAction();
  void saveButtonAction();

  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  const std::string& imageURL() const { return imageURL_; }
  const UIImage::Ptr& preImage() const { return preImage_; }
  const Data& imageData() const { return imageData_; }
  const UIButton::Ptr& closeButton() const { return closeButton_; }
  const UIButton::Ptr& saveButton() const { return saveButton_; }
  const UIImageView::Ptr& bgImageView() const { return bgImageView_; }
  const UIActivityIndicatorView::Ptr& loadingView() const { return loadingView_; }
  const UIImageView::Ptr& loadingText() const { return loadingText_; }
  const AnimatedGIFView::Ptr& gifView() const { return gifView_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  void layoutLoadingViews();
  void showDownloadedImage();
  std::weak_ptr<GIFPlayViewController> weakSelf();

  std::string imageURL_;
  UIImage::Ptr preImage_;
  Data imageData_;
  std::shared_ptr<HttpRequest> request_;
  UIButton::Ptr closeButton_;
  UIButton::Ptr saveButton_;
  UIImageView::Ptr bgImageView_;
  UIActivityIndicatorView::Ptr loadingView_;
  UIImageView::Ptr loadingText_;
  AnimatedGIFView::Ptr gifView_;
  ObserverToken themeObserver_;
};
