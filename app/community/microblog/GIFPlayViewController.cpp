/*
 * Downloads an animated picture over HTTP and reveals it over a loading view, or replaces that
 * view with an error picture. Loading the view prepares the outlets, sizes and places the loading
 * views, and then starts the request; its answer leads either to the decoded GIF or to the error
 * state. The received bytes are kept beside the decoded image, because saving writes those bytes
 * and not the image. The request member also marks which answer is current: a callback whose
 * request no longer matches it changes nothing on the screen.
 */
#include "community/microblog/GIFPlayViewController.h"

#include <cstdio>

#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "community/microblog/DravoContentImageView.h"
#include "foundation/NSBundle.h"
#include "services/PhotoAlbum.h"
#include "ui/UIAlertView.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace {

// Room the preview leaves around it, and the downloaded picture below it.
constexpr double kPreviewMarginWidth = 80;
constexpr double kPreviewMarginHeight = 128;
constexpr double kPictureMarginHeight = 88;

// Changes the size and keeps the origin, so a view sized here still has to be positioned, which
// layoutLoadingViews does.
void setSize(const UIView::Ptr& view, CGSize size) {
  CGRect frame = view->frame();
  frame.size = size;
  view->setFrame(frame);
}

// Accepts a null indicator, since an outlet may be absent from the layout.
void halt(const UIActivityIndicatorView::Ptr& indicator) {
  if (!indicator) return;
  indicator->stopAnimating();
  indicator->setHidden(true);
}

}  // namespace

// Just stores the arguments; the download starts in viewDidLoad. A null preImage selects the
// loading animation there.
GIFPlayViewController::Ptr GIFPlayViewController::create(const std::string& url, UIImage::Ptr preImage) {
  auto controller = std::make_shared<GIFPlayViewController>();
  controller->imageURL_ = url;
  controller->preImage_ = std::move(preImage);
  return controller;
}

GIFPlayViewController::GIFPlayViewController() : StatisticsViewController("GIFPlayViewController") {}

// Cancelling detaches the request, so it cannot report to a screen that is being destroyed.
GIFPlayViewController::~GIFPlayViewController() {
  if (request_) request_->clearDelegatesAndCancel();
  if (gifView_) gifView_->stopGIF();
}

// Callbacks hold this weak pointer and lock it when they run, so a pending request or a registered
// observer does not keep the screen alive.
std::weak_ptr<GIFPlayViewController> GIFPlayViewController::weakSelf() {
  return std::static_pointer_cast<GIFPlayViewController>(sharedController());
}

// The aspect ratios decide which side limits the scale. A 400x300 picture in a 320x480 area is
// relatively wider, so the scale is 320/400 = 0.8 and the result 320x240. A 200x800 picture is
// relatively taller, so the scale is 480/800 = 0.6 and the result 120x480.
CGSize GIFPlayViewController::fitSize(CGSize picture, CGSize area) {
  // Keeps zero heights out of the divisions below; a size that is not positive on either side
  // gives the picture's size back unscaled.
  if (picture.width <= 0 || picture.height <= 0 || area.width <= 0 || area.height <= 0) return picture;
  if (picture.width <= area.width && picture.height <= area.height) return picture;
  const double scale = picture.width / picture.height < area.width / area.height ? area.height / picture.height
                                                                                  : area.width / picture.width;
  return {picture.width * scale, picture.height * scale};
}

std::map<std::string, LayoutOwner::OutletSetter> GIFPlayViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["closeButton"] = bind(closeButton_);
  bindings["saveButton"] = bind(saveButton_);
  bindings["bgImageView"] = bind(bgImageView_);
  bindings["loadingView"] = bind(loadingView_);
  bindings["loadingText"] = bind(loadingText_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> GIFPlayViewController::actionBindings() {
  auto weak = weakSelf();
  // Adapts a member method without arguments to the action signature, dropping the sender and the
  // event. An action arriving after the screen is gone does nothing.
  auto action = [weak](void (GIFPlayViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"closeButtonAction:", action(&GIFPlayViewController::closeButtonAction)},
      {"saveButtonAction:", action(&GIFPlayViewController::saveButtonAction)},
  };
}

// Runs at loading and again on each theme change, so it must stay repeatable; it sets images,
// colours and the spinner style but no frames.
void GIFPlayViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (closeButton_) closeButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  if (saveButton_) saveButton_->setImage(theme.imageNamed("dlmgr_item_status_icon_downloading"), UIControlStateNormal);
  if (loadingText_) loadingText_->setImage(theme.imageNamed("comic_loading_text"));
  if (loadingView_) {
    loadingView_->setActivityIndicatorViewStyle(theme.isDayTheme() ? UIActivityIndicatorViewStyleGray
                                                                   : UIActivityIndicatorViewStyleWhite);
  }
}

void GIFPlayViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  setThemeInfo();
  if (closeButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(closeButton_));
  if (saveButton_) {
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(saveButton_));
    // showDownloadedImage enables it again once the bytes have decoded.
    saveButton_->setEnabled(false);
  }

  if (bgImageView_) {
    if (preImage_) {
      if (loadingView_) {
        loadingView_->setHidden(false);
        loadingView_->startAnimating();
      }
      const CGSize bounds = view()->bounds().size;
      bgImageView_->setImage(preImage_);
      // In a 320x460 view the area is 240x332, so a 480x480 preview shrinks to 240x240.
      setSize(bgImageView_, fitSize(preImage_->size(), {bounds.width - kPreviewMarginWidth,
                                                         bounds.height - kPreviewMarginHeight}));
    } else {
      halt(loadingView_);
      auto& theme = ThemeManager::sharedInstance();
      std::vector<UIImage::Ptr> frames;
      for (int i = 0; i < kLoadingFrameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "comic_loading_icon%d", i);
        // Frames the theme lacks are skipped, so the list can be shorter than kLoadingFrameCount
        // or even empty.
        if (auto frame = theme.imageNamed(name)) frames.push_back(frame);
      }
      if (!frames.empty()) setSize(bgImageView_, frames.front()->size());
      bgImageView_->setAnimationImages(std::move(frames));
      // One cycle lasts 15 * 0.07 = 1.05 s, however many frames were found.
      bgImageView_->setAnimationDuration(kLoadingFrameCount * kLoadingFrameDuration);
      bgImageView_->startAnimating();
    }
  }
  // Has to follow the sizing above, because it positions the other views from the frame of
  // bgImageView_.
  layoutLoadingViews();
  getImage();
}

// Centres the picture together with two caption heights, one for the gap and one for the caption,
// then lifts the group by 20 points. With a view 460 high, a picture of 200 and a caption of 20,
// the picture starts at (460 - 240) / 2 - 20 = 90 and the caption at 90 + 200 + 20 = 310.
void GIFPlayViewController::layoutLoadingViews() {
  if (!bgImageView_) return;
  const CGSize bounds = view()->bounds().size;
  const double captionHeight = loadingText_ ? loadingText_->frame().size.height : 0;
  CGRect picture = bgImageView_->frame();
  picture.origin.y = (bounds.height - (picture.size.height + 2 * captionHeight)) / 2 - 20;
  picture.origin.x = (bounds.width - picture.size.width) / 2;
  bgImageView_->setFrame(picture);
  const double belowTop = picture.origin.y + picture.size.height + captionHeight;
  if (loadingText_) {
    CGRect caption = loadingText_->frame();
    caption.origin.y = belowTop;
    // With a preview the caption keeps the x of the layout file, as the spinner beside it does;
    // without one the spinner is hidden and the caption is centred alone.
    if (!preImage_) caption.origin.x = (bounds.width - caption.size.width) / 2;
    loadingText_->setFrame(caption);
  }
  if (loadingView_) {
    CGRect indicator = loadingView_->frame();
    indicator.origin.y = belowTop;
    loadingView_->setFrame(indicator);
  }
}

// Can be called again: a request still running is cancelled and replaced.
void GIFPlayViewController::getImage() {
  if (request_) request_->clearDelegatesAndCancel();
  auto request = HttpRequest::requestWithURL(imageURL_);
  RequestFailureLog::nameRequest(*request, "GIF picture");
  Utils::addCommonHeaderWithRequest(*request);
  request->setUseCookiePersistence(false);
  request->setKind(HttpRequestKind::PostPicture);
  // With HttpBodyLimit::Fail a body over the limit ends in the failed block instead of reaching
  // the decoder.
  request->setMaxBodyBytes(DravoContentImageView::maxPictureBytes(), HttpBodyLimit::Fail);
  auto weak = weakSelf();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    // Ignores the answer of a request that getImage has since replaced.
    if (!self || self->request_ != done) return;
    self->request_.reset();
    if (!RequestFailureLog::statusOk(*done)) {
      // An error page is no picture, and not to be saved as one.
      self->imageLoadingError();
      Utils::notifyNetworkConnectFailed();
      return;
    }
    // Stored before decoding because showDownloadedImage reads the member, and clears it again if
    // the bytes are no picture.
    self->imageData_ = done->responseData();
    self->showDownloadedImage();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    // Logged before the checks, so a failure is recorded even when the screen is gone or has moved
    // on to another request.
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self || self->request_ != failed) return;
    self->request_.reset();
    self->imageLoadingError();
    Utils::notifyNetworkConnectFailed();
  });
  // Must be set before the start, because both callbacks compare their request with this member.
  request_ = request;
  request->startAsynchronous();
}

void GIFPlayViewController::showDownloadedImage() {
  auto image = UIImage::animatedImageWithGIFData(imageData_);
  if (!image || image->size().width <= 0 || image->size().height <= 0) {
    // Empty data makes saveButtonAction return early, so undecodable bytes never reach the album.
    imageData_.clear();
    imageLoadingError();
    return;
  }
  if (saveButton_) saveButton_->setEnabled(true);
  const CGSize bounds = view()->bounds().size;
  // The margin reduces just the height available for fitting; the result is then centred in the
  // full bounds.
  const CGSize size = fitSize(image->size(), {bounds.width, bounds.height - kPictureMarginHeight});
  gifView_ = AnimatedGIFView::create(
      CGRectMake((bounds.width - size.width) / 2, (bounds.height - size.height) / 2, size.width, size.height));
  gifView_->setContentMode(UIViewContentModeScaleAspectFit);
  gifView_->setAnimatedImage(image);
  gifView_->setAlpha(0);
  view()->addSubview(gifView_);
  // The animation block captures the views themselves, so it needs no access to the controller.
  auto gif = gifView_;
  auto indicator = loadingView_;
  auto preview = bgImageView_;
  auto caption = loadingText_;
  UIView::animateWithDuration(kRevealDuration, [gif, indicator, preview, caption] {
    halt(indicator);
    if (preview) {
      preview->stopAnimating();
      preview->setHidden(true);
    }
    if (caption) caption->setHidden(true);
    gif->setAlpha(1);
  });
}

// Shared end of all failure paths: a failed request, a bad status and undecodable bytes. The save
// button is left disabled.
void GIFPlayViewController::imageLoadingError() {
  halt(loadingView_);
  if (loadingText_) loadingText_->setHidden(true);
  if (!bgImageView_) return;
  // The loading animation would cover the error picture.
  bgImageView_->stopAnimating();
  bgImageView_->setAnimationImages({});
  auto error = ThemeManager::sharedInstance().imageNamed("data_loading_error");
  bgImageView_->setImage(error);
  bgImageView_->setHidden(false);
  const CGSize bounds = view()->bounds().size;
  // If the theme has no error picture, the view collapses to an empty frame at the centre.
  const CGSize size = error ? error->size() : CGSizeZero;
  bgImageView_->setFrame(
      CGRectMake((bounds.width - size.width) / 2, (bounds.height - size.height) / 2, size.width, size.height));
}

void GIFPlayViewController::closeButtonAction() {
  // Stops playback before the dismissal, while the GIF view is still among the subviews.
  for (const auto& subview : view()->subviews()) {
    if (auto gif = std::dynamic_pointer_cast<AnimatedGIFView>(subview)) gif->stopGIF();
  }
  if (auto navigation = navigationController()) navigation->dismissModalViewControllerAnimated(true);
}

void GIFPlayViewController::saveButtonAction() {
  // Nothing is stored before a download has succeeded, nor after one that did not decode.
  if (imageData_.empty()) return;
  // The callback captures nothing of the screen, so the result alert can appear even after the
  // viewer was closed.
  PhotoAlbum::saveImageData(imageData_, [](const std::optional<Error>& error, const std::string&) {
    const std::string title = NSLocalizedString(error ? "ImageSaveFailedTitle" : "ImageSaveSucessTitle");
    const std::string tips = NSLocalizedString(error ? "ImageSaveFailedTips" : "ImageSaveSucessTips");
    UIAlertView::create(title, tips, {}, NSLocalizedString("Verified"))->show();
  });
}
