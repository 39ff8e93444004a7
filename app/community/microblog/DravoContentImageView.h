#pragma once
// One picture of a Dravo post in a feed row. It downloads the picture into
// "ImageCache/Dravo" under Caches (named by the MD5 of its URL), resuming a
// broken-off download from the ".cache" file beside it, shows a progress
// bar with a caption while it loads, then the still picture or the animated
// GIF fitted to its width (the view only ever shrinks to the picture).
//
// Progress is kept by picture key in a dictionary the feed screen owns and
// shares among its picture views (held weakly here): 1 after a finished
// download, 0 after a failure, the last fraction while loading.
//
// Failures: a failed download, or a finished file that does not decode
// (deleted first, so it is not decoded again), is retried from the partial
// file a bounded number of times with a growing delay on the run-loop clock;
// a view given no URL does not retry. Picture hosts get the common headers
// without the account headers and no cookies; a non-2xx answer is a failure
// and is never stored; a picture longer than the build setting
// "KLPictureMaxBytes" (default 20 MB) is refused; decoding keeps the image
// codec's pixel limit.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Types.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"
#include "ui/UIImageView.h"
#include "ui/UIView.h"

// The shared progress dictionary: picture key -> number.
using DravoProgressDictionary = Json;

class DravoContentImageView : public UIView {
 public:
  using Ptr = std::shared_ptr<DravoContentImageView>;

  static constexpr int kProgressCaptionTag = 818;
  static constexpr int kProgressFillTag = 817;
  static constexpr double kProgressInterval = 0.1;
  static constexpr double kFadeDuration = 0.6;
  // Retries after a failure: the first after kFirstRetryDelay, each later
  // one after twice the delay before it.
  static constexpr int kMaxRetries = 3;
  static constexpr double kFirstRetryDelay = 1.0;
  static constexpr std::int64_t kDefaultMaxPictureBytes = 20 * 1024 * 1024;

  // The folder "ImageCache/Dravo" under Caches, created when missing.
  static std::string dravoImageCachePath();
  // The lowercase hexadecimal MD5 of the URL: the picture's file name and
  // its key in the progress dictionary.
  static std::string pictureKey(const std::string& url);
  // A URL of at least 5 characters whose last 4, lower-cased, are ".gif".
  static bool isGIFUrl(const std::string& url);
  // The height a picture of `pictureSize` takes in a view `viewWidth` wide:
  // its own height when it is not wider, else scaled to the width; 0 for a
  // picture without width.
  static double fittedHeight(CGSize pictureSize, double viewWidth);
  // "KLPictureMaxBytes", else kDefaultMaxPictureBytes.
  static std::int64_t maxPictureBytes();

  // initWithFrame: and initWithFrame:andManager:
  static Ptr create(CGRect frame, std::weak_ptr<DravoProgressDictionary> progressManager = {});
  explicit DravoContentImageView(CGRect frame);
  ~DravoContentImageView() override;

  // Background and caption colours of the active theme.
  void setThemeInfo();
  // Starts showing the picture at `url` (from its file, else downloading it).
  void requestImageWithUrl(const std::string& url);
  // Stops a running download (no handler runs) and a pending retry.
  void cancelLoad();
  // The picture on display (a GIF's first frame); nullptr when none is shown.
  UIImage::Ptr image() const;
  // Also stops (hidden) or restarts (shown) an animated picture.
  void setHidden(bool hidden) override;
  // dravoImageCachePath() + "/" + pictureKey(imageUrl()).
  std::string imageFilePath() const;

  const std::string& imageUrl() const { return imageUrl_; }
  double cacheProgress() const { return cacheProgress_; }
  const std::shared_ptr<HttpRequest>& imageRequest() const { return imageRequest_; }
  const UIView::Ptr& progressView() const { return progressView_; }
  // The image view on display (a still-image view or an AnimatedGIFView).
  UIImageView::Ptr shownImageView() const;
  // Retries made for the current picture.
  int retryCount() const { return retryCount_; }
  bool isRetryPending() const { return retryTimer_ != 0; }

 private:
  void startRequestImage();
  void updateImageProgress();
  void onProgress(const HttpProgress& progress);
  void notifyGetImageCompleted(bool fromCache);
  void notifyGetImageFailed();
  void storeProgress(const Json& value);
  Json storedProgress() const;
  void removeAllPictureViews();
  void cancelRetry();
  std::weak_ptr<DravoContentImageView> weakSelf();

  std::string imageUrl_;
  std::shared_ptr<HttpRequest> imageRequest_;
  std::weak_ptr<DravoProgressDictionary> progressManager_;
  UIView::Ptr progressView_;
  // The decoded animated picture on display (for its first frame).
  UIImage::Ptr shownAnimatedImage_;
  double cacheProgress_ = 0;
  double lastProgressTime_ = 0;
  int retryCount_ = 0;
  NSRunLoop::TimerHandle retryTimer_ = 0;
  ObserverToken themeObserver_;
};
