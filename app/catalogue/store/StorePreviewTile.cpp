#include "catalogue/store/StorePreviewTile.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeManager.h"
#include "graphics/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

namespace P = StoreTileParts;

StorePreviewTile::StorePreviewTile(CGRect frame, Style style) : UIView(frame), style_(style) {}

StorePreviewTile::~StorePreviewTile() = default;

std::shared_ptr<RemoteImageRequester> StorePreviewTile::requester() {
  return std::static_pointer_cast<StorePreviewTile>(sharedView());
}

void StorePreviewTile::build() {
  setBackgroundColor(UIColor::clearColor());
  if (style_.clipsCaption) setClipsToBounds(true);
  // Recorded even when nothing is drawn yet, so that the setThemeInfo call at the end of build
  // finds a name to draw.
  placeholderName_ = style_.placeholder;

  const double width = frame().size.width;
  coverButton_ = UIButton::create(CGRectMake(0, 0, width, style_.coverHeight));
  if (style_.setsPlaceholderAtOnce) showPlaceholder(style_.placeholder);
  coverButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
  coverButton_->setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
  coverButton_->backgroundImageView()->setContentMode(UIViewContentModeScaleAspectFill);
  coverButton_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
  // Weak because the tile owns the button that keeps this closure; a shared pointer would form a
  // cycle and the tile would never be freed.
  std::weak_ptr<StorePreviewTile> weak = std::static_pointer_cast<StorePreviewTile>(sharedView());
  coverButton_->addTarget(this, [weak] { if (auto self = weak.lock()) self->tapped(); }, UIControlEventTouchUpInside);

  const double height = frame().size.height;
  const double labelWidth = style_.labelWidth > 0 ? style_.labelWidth : width - 2 * style_.labelInset;
  // The bar's top is the view's own height, so it starts just outside: in a view 150 high with a
  // caption of 19 it covers 150 to 169.
  showLabView_ = P::makeCaptionBar(height, width, style_.labelInset, labelWidth, style_.captionHeight);
  auto label = P::captionLabel(showLabView_);
  if (style_.centredLabel) label->setTextAlignment(NSTextAlignmentCenter);
  if (style_.themedLabel) {
    label->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor());
    ThemeManager::sharedInstance().setShadowInfo(*label);
  } else {
    label->setTextColor(UIColor::whiteColor());
  }

  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  // The other styles drew their placeholder above, and the bar and label already have their theme
  // colours, so only the deferred style needs this pass.
  if (!style_.setsPlaceholderAtOnce) setThemeInfo();
}

void StorePreviewTile::showPlaceholder(const std::string& name) {
  // From setThemeInfo, name refers to the string inside placeholderName_ itself; the
  // self-assignment leaves it unchanged.
  placeholderName_ = name;
  coverButton_->setBackgroundImage(ThemeManager::sharedInstance().imageNamed(name), UIControlStateNormal);
}

void StorePreviewTile::loadPreviewByImgUrl(const std::string& url, const std::string& name, int chapterCount) {
  (void)chapterCount;
  if (auto label = P::captionLabel(showLabView_)) label->setText(NSStringHTML::stringByConvertingHTMLToPlainText(name));
  addSubview(coverButton_);
  addSubview(showLabView_);
  if (url.empty()) {
    showPlaceholder(style_.failedPlaceholder);
    return;
  }
  std::weak_ptr<StorePreviewTile> weak = std::static_pointer_cast<StorePreviewTile>(sharedView());
  RemoteImageLoader::shared().downloadWithURL(
      url, requester(), RemoteImageRetryFailed,
      [weak, url](const UIImage::Ptr& image, bool fromCache) {
        auto self = weak.lock();
        if (!self) return;
        // A picture that arrives without area counts as a failure, and its URL is dropped from the
        // loader so that a later load does not get the same one back.
        if (!P::hasArea(image)) {
          self->showPlaceholder(self->style_.failedPlaceholder);
          RemoteImageLoader::shared().removeImageForURL(url);
          return;
        }
        // From here on a theme change leaves the cover alone; with the name still set,
        // setThemeInfo would paint the placeholder over the picture.
        self->placeholderName_.reset();
        self->coverButton_->setBackgroundImage(image, UIControlStateNormal);
        if (!fromCache) P::fadeIn(*self->coverButton_);
      },
      [weak](const Error&) {
        if (auto self = weak.lock()) self->showPlaceholder(self->style_.failedPlaceholder);
      });
}

// The target is worked out from the view's height, not the bar's position, so a repeated call ends
// in the same place: 150 - 19 = 131. The closure shares ownership of the bar.
void StorePreviewTile::showlableView(double duration) {
  auto bar = showLabView_;
  const double top = frame().size.height - style_.captionHeight;
  UIView::animateWithDuration(duration, [bar, top] {
    CGRect f = bar->frame();
    f.origin.y = top;
    bar->setFrame(f);
  });
}

void StorePreviewTile::setThemeInfo() {
  if (placeholderName_) showPlaceholder(*placeholderName_);
  P::applyCaptionBarTheme(*showLabView_);
  if (style_.themedLabel) {
    if (auto label = P::captionLabel(showLabView_)) label->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor());
  }
}
