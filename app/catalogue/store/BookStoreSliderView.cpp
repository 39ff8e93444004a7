/*
 * Shows a row of pictures that is swiped a page at a time, with a caption bar and page dots on
 * top. The slider is built empty, and a later call with the items lays out the pictures and starts
 * their downloads. From then on the scroll offset is the source of the current page: scrolling
 * updates dots and caption from it, and a tap reports that page to the delegate. A touch on the
 * dots works the other way and sets the offset.
 */
#include "catalogue/store/BookStoreSliderView.h"

#include <cmath>

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "graphics/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"

namespace P = StoreTileParts;

namespace {
constexpr double kDotSize = 16;
constexpr char kRecommendBg[] = "bookstore_recommend_bg";
constexpr char kRecommendFailedBg[] = "bookstore_recommend_failed_bg";
}  // namespace

BookStoreSliderView::BookStoreSliderView(CGRect frame) : UIView(frame) {}

BookStoreSliderView::~BookStoreSliderView() = default;

BookStoreSliderView::Ptr BookStoreSliderView::initByDelegate(std::weak_ptr<BookStoreSliderViewDelegate> delegate) {
  const double width = UIScreen::mainScreen().bounds().size.width - 2;
  auto slider = makeView<BookStoreSliderView>(CGRectMake(1, 1, width, kHeight));
  // Kept out of the constructor because the delegate, gesture and observer set-up needs a shared
  // pointer to the finished view.
  slider->build(std::move(delegate));
  return slider;
}

void BookStoreSliderView::build(std::weak_ptr<BookStoreSliderViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  setBackgroundColor(UIColor::clearColor());
  setClipsToBounds(true);
  auto self = std::static_pointer_cast<BookStoreSliderView>(sharedView());
  std::weak_ptr<BookStoreSliderView> weak = self;

  scrollView_ = UIScrollView::create(bounds());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(self));
  scrollView_->setScrollsToTop(false);
  scrollView_->setBackgroundColor(UIColor::clearColor());
  auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto s = weak.lock()) s->singleTapGestureRecognizer();
  });
  scrollView_->addGestureRecognizer(tap);

  const double barWidth = UIScreen::mainScreen().bounds().size.width - 2;
  showView_ = P::makeCaptionBar(frame().size.height, barWidth, 5, barWidth - 10);
  P::captionLabel(showView_)->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor());

  pageControl_ = UIPageControl::create();
  pageControl_->addTarget(this, [weak] { if (auto s = weak.lock()) s->pageControl(); }, UIControlEventValueChanged);

  // Has to follow the creation of the caption bar, which it uses without a null check.
  setThemeInfo();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto s = weak.lock()) s->setThemeInfo();
  });
}

std::shared_ptr<UILabel> BookStoreSliderView::captionLabel() const { return P::captionLabel(showView_); }

void BookStoreSliderView::setThemeInfo() {
  P::applyCaptionBarTheme(*showView_);
  if (auto label = captionLabel()) label->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor());
  updatePageControlDots();
}

void BookStoreSliderView::setScrollViewImageByImgArray(const std::vector<std::shared_ptr<PageData>>& items) {
  // An empty list leaves the present pictures and caption alone, and the code below can rely on a
  // first item.
  if (items.empty()) return;
  array_ = items;
  imageCount_ = static_cast<int>(items.size());
  const CGSize size = frame().size;
  for (int i = 0; i < imageCount_; ++i) {
    // Pictures stand side by side: with a width of 318, three of them start at 0, 318 and 636 in a
    // content width of 954.
    auto picture = ThemeImageView::create(CGRectMake(i * size.width, 0, size.width, size.height));
    picture->setContentMode(UIViewContentModeScaleToFill);
    picture->setBackgroundColor(UIColor::clearColor());
    picture->setImageName(kRecommendBg);
    scrollView_->addSubview(picture);
    scrollView_->setContentSize(CGSizeMake(imageCount_ * size.width, size.height));
    pictures_.push_back(picture);
    loadPicture(picture, items[i]->imgUrl_s());
  }

  pageControl_->setNumberOfPages(imageCount_);
  pageControl_->setCurrentPage(currImgNumber_);
  pageControl_->setHidden(imageCount_ <= 1);
  pageControl_->setBounds(CGRectMake(0, 0, kDotSize * imageCount_, kDotSize));
  pageControl_->setBackgroundColor(UIColor::clearColor());
  updatePageControlDots();
  const double dotsWidth = pageControl_->bounds().size.width;
  // The dots end 5 points from the right edge. Three dots are 3 * 16 = 48 wide, so in a width of
  // 318 the centre is at 318 - 5 - 24 = 289.
  pageControl_->setCenter(CGPointMake(size.width - 5 - dotsWidth / 2, 10));

  // The pictures go in before the caption bar, so the bar lies over them.
  addSubview(scrollView_);
  if (auto label = captionLabel()) {
    CGRect f = label->frame();
    // Leaves the dots their room: 318 - 10 - 48 = 260 points for the caption beside three dots.
    f.size.width = size.width - 10 - dotsWidth;
    label->setFrame(f);
    label->setText(NSStringHTML::stringByConvertingHTMLToPlainText(items.front()->comic_name()));
  }
  addSubview(showView_);
  showView_->addSubview(pageControl_);
}

void BookStoreSliderView::loadPicture(const std::shared_ptr<ThemeImageView>& view, const std::string& url) {
  std::weak_ptr<ThemeImageView> weakView = view;
  RemoteImageLoader::shared().downloadWithURL(
      url, std::static_pointer_cast<BookStoreSliderView>(sharedView()), RemoteImageRetryFailed,
      [weakView, url](const UIImage::Ptr& image, bool fromCache) {
        auto picture = weakView.lock();
        if (!picture) return;
        if (P::hasArea(image)) {
          picture->setImage(image);
        } else {
          picture->setImageName(kRecommendFailedBg);
          // An image without area is dropped from the loader, so that a later load does not get
          // the same unusable one.
          RemoteImageLoader::shared().removeImageForURL(url);
        }
        picture->setThemeFixed();
        // Only a fresh download fades in; a cached picture appears at once.
        if (!fromCache) P::fadeIn(*picture);
      },
      [weakView](const Error&) {
        if (auto picture = weakView.lock()) picture->setImageName(kRecommendFailedBg);
      });
  // With no address the failed picture shows right away, without waiting for the loader's answer.
  if (url.empty()) view->setImageName(kRecommendFailedBg);
}

void BookStoreSliderView::showlableView(double duration) {
  auto bar = showView_;
  // The bar's top edge comes to rest one caption height above the slider's bottom; its x and size
  // stay as they are.
  const double top = frame().size.height - P::kCaptionHeight;
  UIView::animateWithDuration(duration, [bar, top] {
    CGRect f = bar->frame();
    f.origin.y = top;
    bar->setFrame(f);
  });
}

int BookStoreSliderView::pageOnShow() const {
  const double width = scrollView_->frame().size.width;
  // Avoids a division by zero while the view has no width.
  if (width <= 0) return 0;
  // Rounds down, so the page changes only when the next one reaches the left edge: at width 318,
  // offset 500 is still page 1. A pull to the right of the first page, say offset -20, gives -1,
  // which is why callers check the range.
  return static_cast<int>(std::floor(scrollView_->contentOffset().x / width));
}

void BookStoreSliderView::scrollViewDidScroll(UIScrollView& scrollView) {
  (void)scrollView;
  const int page = pageOnShow();
  pageControl_->setCurrentPage(page);
  updatePageControlDots();
  if (page >= 0 && page < static_cast<int>(array_.size())) {
    if (auto label = captionLabel())
      label->setText(NSStringHTML::stringByConvertingHTMLToPlainText(array_[page]->comic_name()));
  }
}

void BookStoreSliderView::singleTapGestureRecognizer() {
  const int page = pageOnShow();
  // Also drops taps made before there are any pictures, when the count is 0.
  if (page < 0 || page >= imageCount_) return;
  if (auto delegate = delegate_.lock()) delegate->checkSliderImgViewEventByPos(page);
}

void BookStoreSliderView::pageControl() {
  // Jumps without animation: page 2 at width 318 sets the offset to 636.
  scrollView_->setContentOffset(CGPointMake(pageControl_->currentPage() * frame().size.width, 0), false);
  updatePageControlDots();
}

void BookStoreSliderView::updatePageControlDots() {
  if (!pageControl_) return;
  auto& theme = ThemeManager::sharedInstance();
  const auto& dots = pageControl_->dots();
  for (std::size_t i = 0; i < dots.size(); ++i) {
    // Exactly the dot at the current page gets the active image, so this has to run again after a
    // change of page, page count or theme.
    const bool current = static_cast<long>(i) == pageControl_->currentPage();
    dots[i]->setImage(theme.imageNamed(current ? "pageControlActive.png" : "pageControlInactive.png"));
  }
}
