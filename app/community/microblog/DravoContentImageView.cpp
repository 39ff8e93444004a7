/*
 * Loads one picture into a view, from its file on disk or by a resumable download, with a progress
 * bar until the picture is there. requestImageWithUrl drops whatever was running, then goes
 * straight to notifyGetImageCompleted when the file exists, else to startRequestImage. The
 * request's handlers end in notifyGetImageCompleted or notifyGetImageFailed, and the latter
 * schedules startRequestImage again. The path, the stored progress and the GIF choice all follow
 * from imageUrl_, so it must be set before any of these steps. Handlers hold the view weakly and
 * act only for the request still in imageRequest_.
 */
#include "community/microblog/DravoContentImageView.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/QKFileIO.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/Clock.h"
#include "foundation/NSBundle.h"
#include "foundation/Sandbox.h"
#include "ui/CAAnimation.h"
#include "ui/UILabel.h"
#include "widgets/AnimatedGIFView.h"

namespace {

constexpr double kProgressLeft = 50;
constexpr double kProgressTop = 80;
constexpr double kProgressHeight = 40;
constexpr char kProgressCaption[] = "KoluLumeta";

// A file that cannot be opened yields empty Data, which the caller then handles as bytes that are
// not a picture.
Data readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The error code keeps a failed folder creation from throwing; the path is returned either way,
// and the failure shows up later when a file there is read or written.
std::string DravoContentImageView::dravoImageCachePath() {
  const std::filesystem::path folder = std::filesystem::path(Sandbox::cachesPath()) / "ImageCache" / "Dravo";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

std::string DravoContentImageView::pictureKey(const std::string& url) { return NSStringAdditions::md5Hash(url); }

bool DravoContentImageView::isGIFUrl(const std::string& url) {
  // The length is checked first, so the substr below cannot start before the text. "a.GIF" passes
  // with 5 characters, while a bare ".gif" does not.
  if (url.size() < 5) return false;
  std::string tail = url.substr(url.size() - 4);
  for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".gif";
}

// A 600x300 picture in a view 300 wide gives 300 * 300 / 600 = 150; a 200x100 picture there keeps
// its height of 100. The first check also keeps the division away from a zero width.
double DravoContentImageView::fittedHeight(CGSize pictureSize, double viewWidth) {
  if (pictureSize.width <= 0 || pictureSize.height <= 0) return 0;
  if (pictureSize.width <= viewWidth) return pictureSize.height;
  return viewWidth * pictureSize.height / pictureSize.width;
}

std::int64_t DravoContentImageView::maxPictureBytes() {
  const std::string text = NSBundle::mainBundle().buildSetting("KLPictureMaxBytes");
  try {
    // stoll throws on text that is no number or is too large; that, an empty setting and a value
    // of 0 or less all end at the default.
    const long long value = text.empty() ? 0 : std::stoll(text);
    if (value > 0) return value;
  } catch (...) {
  }
  return kDefaultMaxPictureBytes;
}

DravoContentImageView::Ptr DravoContentImageView::create(CGRect frame,
                                                         std::weak_ptr<DravoProgressDictionary> progressManager) {
  auto view = makeView<DravoContentImageView>(frame);
  view->progressManager_ = std::move(progressManager);
  // The observer needs a weak pointer to the view, which exists only once makeView has returned,
  // so it is registered here and not in the constructor.
  std::weak_ptr<DravoContentImageView> weak = view;
  view->themeObserver_ =
      NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->setThemeInfo();
      });
  return view;
}

DravoContentImageView::DravoContentImageView(CGRect frame) : UIView(frame) {
  setBackgroundColor(ThemeManager::sharedInstance().progressBgColor());
}

DravoContentImageView::~DravoContentImageView() {
  cancelRetry();
  if (imageRequest_) imageRequest_->clearDelegatesAndCancel();
}

std::weak_ptr<DravoContentImageView> DravoContentImageView::weakSelf() {
  return std::static_pointer_cast<DravoContentImageView>(sharedView());
}

void DravoContentImageView::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  // A shown picture keeps its clear background.
  if (!shownImageView()) setBackgroundColor(theme.progressBgColor());
  // The bar is recoloured even while it is detached, because updateImageProgress reuses the same
  // view for the next load without setting its colours again.
  if (!progressView_) return;
  if (auto caption = std::dynamic_pointer_cast<UILabel>(progressView_->viewWithTag(kProgressCaptionTag))) {
    caption->setTextColor(theme.progressTipTextColor());
    theme.setShadowInfo(*caption);
  }
}

std::string DravoContentImageView::imageFilePath() const {
  return dravoImageCachePath() + "/" + pictureKey(imageUrl_);
}

// Order matters: the old load is stopped while imageRequest_ still belongs to it, and the URL is
// set before the file and progress lookups that derive their key from it. Clearing retryCount_
// gives each requested picture its full number of retries.
void DravoContentImageView::requestImageWithUrl(const std::string& url) {
  // A download or retry of the picture shown before must not finish into this one.
  cancelLoad();
  retryCount_ = 0;
  imageUrl_ = url;
  cacheProgress_ = 0;
  removeAllPictureViews();
  if (url.empty()) {
    // Nothing to fetch: the bar at 0 and no retry.
    notifyGetImageFailed();
    return;
  }
  // Only the final name counts as a picture on disk; a partial download lies under the ".cache"
  // name and is left to the request.
  if (QKFileIO::fileExist(imageFilePath())) {
    notifyGetImageCompleted(true);
    return;
  }
  const Json stored = storedProgress();
  // The stored fraction lets the bar start where an earlier load of the same URL stopped, for
  // example at 0.4, instead of at 0. A missing or non-numeric entry leaves it at 0.
  if (stored.is_number()) cacheProgress_ = stored.get<double>();
  if (cacheProgress_ >= 1) {
    // Finished once, but the file is gone.
    cacheProgress_ = 0;
    storeProgress(0);
  }
  startRequestImage();
}

void DravoContentImageView::cancelLoad() {
  cancelRetry();
  if (!imageRequest_) return;
  imageRequest_->clearDelegatesAndCancel();
  imageRequest_.reset();
}

void DravoContentImageView::cancelRetry() {
  // The handle 0 stands for no pending retry, which is also what isRetryPending tests.
  if (retryTimer_ != 0) NSRunLoop::main().cancelTimer(retryTimer_);
  retryTimer_ = 0;
}

UIImageView::Ptr DravoContentImageView::shownImageView() const {
  // The progress bar is a plain UIView and is passed over; an AnimatedGIFView is found too, since
  // it is a UIImageView.
  for (const auto& subview : subviews()) {
    if (auto imageView = std::dynamic_pointer_cast<UIImageView>(subview)) return imageView;
  }
  return nullptr;
}

UIImage::Ptr DravoContentImageView::image() const {
  auto imageView = shownImageView();
  if (!imageView) return nullptr;
  if (std::dynamic_pointer_cast<AnimatedGIFView>(imageView) && shownAnimatedImage_) {
    // The first frame, whichever frame is on screen now.
    const auto& frames = shownAnimatedImage_->images();
    return frames.empty() ? shownAnimatedImage_ : frames.front();
  }
  return imageView->image();
}

void DravoContentImageView::setHidden(bool hidden) {
  UIView::setHidden(hidden);
  for (const auto& subview : subviews()) {
    auto gif = std::dynamic_pointer_cast<AnimatedGIFView>(subview);
    if (!gif) continue;
    if (hidden) {
      gif->stopGIF();
    } else {
      gif->startGIF();
    }
  }
}

void DravoContentImageView::removeAllPictureViews() {
  // The loop runs over a copy of the list, because removeFromSuperview changes the original. The
  // progress bar is taken out as well, but progressView_ keeps it for the next
  // updateImageProgress.
  for (const auto& subview : std::vector<UIView::Ptr>(subviews())) {
    if (auto gif = std::dynamic_pointer_cast<AnimatedGIFView>(subview)) gif->stopGIF();
    subview->removeFromSuperview();
  }
  shownAnimatedImage_.reset();
}

Json DravoContentImageView::storedProgress() const {
  auto manager = progressManager_.lock();
  // Null stands for no known progress: the dictionary is gone, is not an object yet, has no entry
  // for the picture, or there is no URL.
  if (!manager || !manager->is_object() || imageUrl_.empty()) return Json();
  const auto found = manager->find(pictureKey(imageUrl_));
  return found == manager->end() ? Json() : *found;
}

void DravoContentImageView::storeProgress(const Json& value) {
  auto manager = progressManager_.lock();
  if (!manager || imageUrl_.empty()) return;
  // A dictionary holding anything but an object, such as a fresh null, is turned into an empty
  // object first, since it could not be indexed by a string key.
  if (!manager->is_object()) *manager = Json::object();
  (*manager)[pictureKey(imageUrl_)] = value;
}

// Serves the first attempt and each retry. The bar is drawn before the request starts, so a retry
// shows the reset progress at once.
void DravoContentImageView::startRequestImage() {
  if (imageRequest_) {
    imageRequest_->clearDelegatesAndCancel();
    imageRequest_.reset();
  }
  updateImageProgress();

  auto request = HttpRequest::requestWithURL(imageUrl_);
  RequestFailureLog::nameRequest(*request, "post picture");
  // The common headers; the account headers go only to the comic service's
  // hosts, and picture hosts get none of its cookies either.
  Utils::addCommonHeaderWithRequest(*request);
  request->setUseCookiePersistence(false);
  request->setAllowResumeForFileDownloads(true);
  request->setDownloadDestinationPath(imageFilePath());
  request->setTemporaryFileDownloadPath(imageFilePath() + ".cache");
  request->setQueuePriority(HttpPriorityVeryLow);
  request->setKind(HttpRequestKind::PostPicture);
  request->setMaxBodyBytes(maxPictureBytes(), HttpBodyLimit::Fail);
  auto weak = weakSelf();
  request->setDownloadProgressBlock([weak](const std::shared_ptr<HttpRequest>& finished, const HttpProgress& progress) {
    auto self = weak.lock();
    // Comparing with imageRequest_ drops reports from a request that has been replaced, which
    // would otherwise move the bar of another picture.
    if (self && self->imageRequest_ == finished) self->onProgress(progress);
  });
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& finished) {
    auto self = weak.lock();
    if (!self || self->imageRequest_ != finished) return;
    // Released before the outcome is handled, so that imageRequest() is null once the picture is
    // shown or a retry is waiting.
    self->imageRequest_.reset();
    const std::string path = self->imageFilePath();
    QKFileIO::addSkipBackupAttributeToPath(path);
    // Stored before decoding; if the file turns out not to be a picture, notifyGetImageCompleted
    // sets it back to 0.
    self->storeProgress(1);
    self->notifyGetImageCompleted(false);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    // Reported ahead of the checks below, so a failure is passed on even when the view is gone or
    // has moved on.
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self || self->imageRequest_ != failed) return;
    self->imageRequest_.reset();
    // A cancelled request is no failure of the picture and must not use up a retry.
    if (failed->isCancelled()) return;
    self->notifyGetImageFailed();
  });
  // Set before the start, because the handlers ignore any request that is not the one in
  // imageRequest_.
  imageRequest_ = request;
  lastProgressTime_ = Clock::now();
  request->startAsynchronous();
}

void DravoContentImageView::onProgress(const HttpProgress& progress) {
  const double now = Clock::now();
  // At most one update per kProgressInterval, counted from the start of the request; reports in
  // between are dropped, not queued. Completion does not depend on them.
  if (now - lastProgressTime_ < kProgressInterval) return;
  lastProgressTime_ = now;
  // 5 MB received of 20 MB expected gives 0.25; an unknown length (expected 0) shows an empty bar
  // and avoids the division by zero.
  cacheProgress_ = progress.expected > 0 ? static_cast<double>(progress.received) / static_cast<double>(progress.expected) : 0;
  storeProgress(cacheProgress_);
  updateImageProgress();
}

void DravoContentImageView::updateImageProgress() {
  auto& theme = ThemeManager::sharedInstance();
  setBackgroundColor(theme.progressBgColor());
  const double width = bounds().size.width;
  // Built once and then reused. The fill is added after the outline, so it is drawn over it, and
  // the tags let later calls find the caption and the fill.
  if (!progressView_) {
    progressView_ = UIView::create(CGRectMake(kProgressLeft, kProgressTop, width - 2 * kProgressLeft, kProgressHeight));
    progressView_->setBackgroundColor(UIColor::clearColor());
    const double inner = progressView_->bounds().size.width;
    auto caption = UILabel::create(CGRectMake(0, 0, inner, 13));
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setFont(UIFont::systemFontOfSize(12));
    caption->setTextAlignment(NSTextAlignmentCenter);
    caption->setTag(kProgressCaptionTag);
    caption->setTextColor(theme.progressTipTextColor());
    theme.setShadowInfo(*caption);
    caption->setText(kProgressCaption);
    progressView_->addSubview(caption);
    auto outline = UIView::create(CGRectMake(0, 18, inner, 10));
    outline->setBackgroundColor(UIColor::clearColor());
    outline->layer()->setBorderWidth(1);
    outline->layer()->setBorderColor(UIColor::grayColor());
    progressView_->addSubview(outline);
    auto fill = UIView::create(CGRectMake(0, 18, inner, 10));
    fill->setBackgroundColor(UIColor::grayColor());
    fill->setTag(kProgressFillTag);
    progressView_->addSubview(fill);
  }
  if (progressView_->superview().get() != this) addSubview(progressView_);
  CGRect frame = progressView_->frame();
  // Centred in a low view, but never below kProgressTop: a height of 100 gives (100 - 40) / 2 =
  // 30, a height of 300 gives 130 and so stays at 80.
  frame.origin.y = std::min(kProgressTop, (bounds().size.height - frame.size.height) / 2);
  progressView_->setFrame(frame);
  if (auto fill = progressView_->viewWithTag(kProgressFillTag)) {
    CGRect fillFrame = fill->frame();
    // With a bar 220 wide, a progress of 0.25 makes the fill 55 wide.
    fillFrame.size.width = frame.size.width * cacheProgress_;
    fill->setFrame(fillFrame);
  }
}

// Handles both a file found on disk and one just downloaded. Everything is decoded before the old
// views are removed, so the bar stays in place when the file is no picture.
void DravoContentImageView::notifyGetImageCompleted(bool fromCache) {
  const std::string path = imageFilePath();
  const bool gif = isGIFUrl(imageUrl_);
  UIImage::Ptr picture;
  if (gif) {
    const Data bytes = readWholeFile(path);
    picture = UIImage::animatedImageWithGIFData(bytes);
    // A file named as a GIF may hold some other format or not decode as an animation; it is then
    // tried as a still picture.
    if (!picture) picture = UIImage::imageWithData(bytes);
  } else {
    picture = UIImage::imageWithContentsOfFile(path);
  }
  if (!picture || picture->size().width <= 0 || picture->size().height <= 0) {
    // Not a picture: dropped, so that the retry downloads it again instead
    // of decoding the same bytes.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    storeProgress(0);
    notifyGetImageFailed();
    return;
  }

  setBackgroundColor(UIColor::clearColor());
  removeAllPictureViews();
  CGRect frame = this->frame();
  const double fitted = fittedHeight(picture->size(), frame.size.width);
  // A view of 300x400 shrinks to 150 for a 600x300 picture, while a view only 100 high stays so
  // and the aspect-fit mode scales the picture into it.
  if (frame.size.height > fitted) {
    frame.size.height = fitted;
    setFrame(frame);
  }
  const CGRect area = CGRectMake(0, 0, frame.size.width, frame.size.height);
  UIImageView::Ptr imageView;
  if (gif) {
    auto gifView = AnimatedGIFView::create(area);
    gifView->setAnimatedImage(picture);
    // A picture that arrives while the view is hidden must not animate; setHidden(false) starts it
    // later.
    if (isHidden()) gifView->stopGIF();
    shownAnimatedImage_ = picture;
    imageView = gifView;
  } else {
    imageView = UIImageView::create(area);
    imageView->setImage(picture);
  }
  imageView->setContentMode(UIViewContentModeScaleAspectFit);
  addSubview(imageView);
  // Only a fresh download fades in; a picture from disk appears at once.
  if (!fromCache) {
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.3);
    fade->setToValue(1.0);
    fade->setDuration(kFadeDuration);
    fade->setRemovedOnCompletion(true);
    imageView->layer()->addAnimation(fade, "opacityAnimation");
  }
}

// The bar goes back to 0 even when no retry follows.
void DravoContentImageView::notifyGetImageFailed() {
  cacheProgress_ = 0;
  storeProgress(0);
  updateImageProgress();
  if (imageUrl_.empty() || retryCount_ >= kMaxRetries) return;
  // The shift doubles the wait: 1, 2 and 4 seconds for a retryCount_ of 0, 1 and 2; at 3 the check
  // above ends the retries.
  const double delay = kFirstRetryDelay * static_cast<double>(1 << retryCount_);
  ++retryCount_;
  auto weak = weakSelf();
  retryTimer_ = NSRunLoop::main().scheduleAt(Clock::now() + delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The timer has fired, so its handle is cleared before the new attempt and cancelRetry has
    // nothing stale to cancel.
    self->retryTimer_ = 0;
    self->startRequestImage();
  });
}
