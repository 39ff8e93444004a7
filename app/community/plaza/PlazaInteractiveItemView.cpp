/*
 * Builds a tile in two steps, fetches its cover and slides in its caption. The factory stores the
 * values and then builds the views; from there the tile reacts to the loader's answer, a theme
 * change and a tap. coverImageName_ ties the first two together: while it holds a name, the button
 * shows a theme image that a theme change redraws, and once a picture arrives it is empty and the
 * picture stays. A tap reports the tile's tag, which the grid sets after creation.
 */
#include "community/plaza/PlazaInteractiveItemView.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeManager.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

PlazaInteractiveItemView::PlazaInteractiveItemView(CGRect frame, std::string interactiveId, std::string interactiveStr,
                                                   std::string interactiveImgUrl, int type,
                                                   std::weak_ptr<PlazaInteractiveDelegate> delegate)
    : UIView(frame),
      interactiveId_(std::move(interactiveId)),
      interactiveStr_(std::move(interactiveStr)),
      interactiveImgUrl_(std::move(interactiveImgUrl)),
      type_(type),
      delegate_(std::move(delegate)) {}

PlazaInteractiveItemView::Ptr PlazaInteractiveItemView::initWithFrame(
    CGRect frame, const std::string& interactiveId, const std::string& interactiveStr,
    const std::string& interactiveImgUrl, int type, std::weak_ptr<PlazaInteractiveDelegate> delegate) {
  auto tile = makeView<PlazaInteractiveItemView>(frame, interactiveId, interactiveStr, interactiveImgUrl, type,
                                                 std::move(delegate));
  // Runs after makeView and not in the constructor, because the callbacks set up here need a
  // shared pointer to the tile.
  tile->loadSelfView();
  // The tile holds the observer token, so the callback holds the tile weakly; a strong capture
  // would tie the tile's life to its own observer.
  std::weak_ptr<PlazaInteractiveItemView> weak = tile;
  tile->themeObserver_ =
      NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->setThemeInfo();
      });
  return tile;
}

void PlazaInteractiveItemView::loadSelfView() {
  coverImageName_ = kLoadingImage;
  setClipsToBounds(true);
  const double w = frame().size.width;
  const double h = frame().size.height;

  // Taken from the screen, not from the frame, with the same formula as the grid's tile width: a
  // 320 point screen gives 320 / 2 - 2 = 158.
  const double coverWidth = UIScreen::mainScreen().bounds().size.width / 2 - 2;
  coverButton_ = UIButton::create(CGRectMake(0, 0, coverWidth, kCoverHeight));
  coverButton_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
  std::weak_ptr<PlazaInteractiveItemView> weak = std::static_pointer_cast<PlazaInteractiveItemView>(sharedView());
  coverButton_->addTarget(this, [weak] { if (auto self = weak.lock()) self->onCoverButtonTapped(); },
                          UIControlEventTouchUpInside);
  addSubview(coverButton_);

  if (!interactiveStr_.empty()) {
    showLabelView_ = UIView::create(CGRectMake(0, h, w, kCaptionHeight));
    // Once slid in, the band lies over the foot of the cover; with interaction off, a tap there
    // still reaches the button.
    showLabelView_->setUserInteractionEnabled(false);
    auto label = UILabel::create(CGRectMake(5, 0, w - 10, kCaptionHeight));
    label->setTag(kCaptionLabelTag);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextAlignment(NSTextAlignmentLeft);
    // Captions may carry markup; they are only ever shown as plain text.
    label->setText(NSStringHTML::stringByConvertingHTMLToPlainText(interactiveStr_));
    showLabelView_->addSubview(label);
    addSubview(showLabelView_);
  }

  // Asked for before setThemeInfo: if the loader answers during the call, coverImageName_ is
  // already empty and the placeholder does not replace the picture.
  if (type_ == 0 && !interactiveImgUrl_.empty()) loadCover();
  setThemeInfo();
}

void PlazaInteractiveItemView::loadCover() {
  std::weak_ptr<PlazaInteractiveItemView> weak = std::static_pointer_cast<PlazaInteractiveItemView>(sharedView());
  const std::string url = interactiveImgUrl_;
  RemoteImageLoader::shared().downloadWithURL(
      url, std::static_pointer_cast<PlazaInteractiveItemView>(sharedView()), RemoteImageRetryFailed,
      [weak, url](const UIImage::Ptr& image, bool fromCache) {
        auto self = weak.lock();
        if (!self) return;
        if (!StoreTileParts::hasArea(image)) {
          // An empty picture is not kept, so that the next tile fetches it again.
          RemoteImageLoader::shared().removeImageForURL(url);
          self->showCoverImageNamed(kFailedImage);
          return;
        }
        // From here on a theme change finds no name and leaves the loaded picture alone.
        self->coverImageName_.reset();
        self->coverButton_->setBackgroundImage(image, UIControlStateNormal);
        if (!fromCache) StoreTileParts::fadeIn(*self->coverButton_);
      },
      [weak](const Error&) {
        if (auto self = weak.lock()) self->showCoverImageNamed(kFailedImage);
      });
}

void PlazaInteractiveItemView::showCoverImageNamed(const std::string& name) {
  coverImageName_ = name;
  coverButton_->setBackgroundImage(ThemeManager::sharedInstance().imageNamed(name), UIControlStateNormal);
}

void PlazaInteractiveItemView::setThemeInfo() {
  // The argument is the string inside coverImageName_ itself, so showCoverImageNamed assigns it to
  // itself, which std::string permits.
  if (coverImageName_) showCoverImageNamed(*coverImageName_);
  if (!showLabelView_) return;
  StoreTileParts::applyCaptionBarTheme(*showLabelView_);
  if (auto label = showLabelView_->viewWithTag(kCaptionLabelTag)) {
    if (auto text = std::dynamic_pointer_cast<UILabel>(label))
      text->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor());
  }
}

void PlazaInteractiveItemView::showlableView(double /*seconds*/) {
  if (interactiveStr_.empty() || !showLabelView_) return;
  const double top = frame().size.height - kCaptionHeight;
  // Exact comparison works because the slide stores this same computed value; a frame 118 high
  // gives 118 - 19 = 99.
  if (showLabelView_->frame().origin.y == top) return;
  auto band = showLabelView_;
  auto slid = [band, top] {
    CGRect f = band->frame();
    f.origin.y = top;
    band->setFrame(f);
  };
  // The completion sets the position once more, so the band rests at the top value whether or not
  // the animation ran to its end.
  UIView::animateWithDuration(1.0, slid, [slid](bool) { slid(); });
}

void PlazaInteractiveItemView::onCoverButtonTapped() {
  if (auto delegate = delegate_.lock()) delegate->PlazaInteractiveEvent(interactiveId_, tag(), type_);
}
