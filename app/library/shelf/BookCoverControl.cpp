/*
 * Builds one grid cell, loads or drops its image on request, and turns touches into calls on the
 * grid. Two flags follow the image: one says the cover was asked to show, the other that a request
 * is under way, and hideCover clears both. The long press and the drag recognizer share
 * isSelected_, which is set when the cover is picked up and cleared when the finger lifts. The
 * grid is held weakly, so the handlers do nothing once it is gone.
 */
#include "library/shelf/BookCoverControl.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/ListRowParts.h"
#include "common/ThemeManager.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "library/shelf/BookCoverGestureRecognizer.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfView.h"
#include "library/shelf/BookshelfViewDelegate.h"
#include "library/shelf/LocalBookItem.h"
#include "ui/CAAnimation.h"
#include "ui/CATransaction.h"
#include "ui/UILongPressGestureRecognizer.h"

namespace {
constexpr char kLoadingPlaceholder[] = "end_bookBg";
constexpr char kFailedPlaceholder[] = "end_bookBg_failed";

// A null image or one with a zero side counts as no image, for downloads and local files alike.
bool hasArea(const UIImage::Ptr& image) {
  return image && image->size().width > 0 && image->size().height > 0;
}

// The close image's size sets the cover's inset, so a fallback is needed when the theme has no
// such image. With 29 by 29 the cover starts at (14.5, 14.5) and ends at (106.5, 139.5), exactly
// kWidth by kHeight.
CGSize closeImageSize() {
  auto image = ThemeManager::sharedInstance().imageNamed("close");
  return image ? image->size() : CGSize{29, 29};
}
}  // namespace

BookCoverControl::BookCoverControl(CGRect frame) : UIView(frame) {}

// Image callbacks hold the cover weakly; a released cover hears nothing.
BookCoverControl::~BookCoverControl() = default;

BookCoverControl::Ptr BookCoverControl::initWithBookshelfView(const std::shared_ptr<BookshelfView>& view,
                                                              const BookshelfItem& item) {
  auto cover = makeView<BookCoverControl>(CGRectMake(0, 0, kWidth, kHeight));
  // Building is a separate step after makeView because build() calls sharedView(), which needs the
  // cover to be owned by a shared pointer already.
  cover->build(view, item);
  return cover;
}

// The cover itself is the requester in both the download and the cancel calls, so a cancel refers
// to this cover's own request.
std::shared_ptr<RemoteImageRequester> BookCoverControl::requester() {
  return std::static_pointer_cast<BookCoverControl>(sharedView());
}

void BookCoverControl::build(const std::shared_ptr<BookshelfView>& view, const BookshelfItem& item) {
  // The closures below are held by the notification centre and by the cover's own buttons and
  // recognizers. A strong capture would make the cover keep itself alive.
  std::weak_ptr<BookCoverControl> weak = std::static_pointer_cast<BookCoverControl>(sharedView());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->themeChanged();
  });
  parentView_ = view;
  bookshelfItem_ = item;
  setBounds(CGRectMake(0, 0, kWidth, kHeight));
  setClipsToBounds(true);

  const CGSize close = closeImageSize();
  coverButton_ = UIButton::create(CGRectMake(close.width / 2, close.height / 2, kCoverWidth, kCoverHeight));
  coverButton_->setClipsToBounds(true);
  coverButton_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
  coverButton_->addTarget(this, [weak] {
    if (auto self = weak.lock()) self->onCoverButtonTapped();
  }, UIControlEventTouchUpInside);

  deleteButton_ = UIButton::create(CGRectMake(0, 0, close.width, close.height));
  deleteButton_->setImage(ThemeManager::sharedInstance().imageNamed("close"), UIControlStateNormal);
  // For a 29 point image the centre is (14.5, 19.5), so the button spans y 5 to 34 and overlaps
  // the cover's top left corner.
  deleteButton_->setCenter(CGPointMake(close.width / 2, close.height / 2 + 5));
  deleteButton_->setHidden(true);
  deleteButton_->addTarget(this, [weak] {
    if (auto self = weak.lock()) self->onDeleteButtonTapped();
  }, UIControlEventTouchUpInside);

  const CGRect coverFrame = coverButton_->frame();
  // The band starts at 139.5 - 19 = 120.5 and runs to the bottom edge of the view.
  nameLabel_ = UILabel::create(CGRectMake(coverFrame.origin.x, kHeight - kNameBandHeight, coverFrame.size.width,
                                          kNameBandHeight));
  nameLabel_->setFont(UIFont::systemFontOfSize(13));
  nameLabel_->setTextAlignment(NSTextAlignmentCenter);
  // An empty shelf item, or one without a book, gives an empty title instead of a read through an
  // empty entity.
  const BookItem book = item ? item.bookItem() : BookItem{};
  nameLabel_->setText(book ? NSStringHTML::stringByConvertingHTMLToPlainText(book.name().value_or("")) : "");
  nameLabel_->setHidden(true);

  addSubview(coverButton_);
  addSubview(deleteButton_);
  addSubview(nameLabel_);
  // The local badge is created for imported comics only, so localBookBadge_ stays null for the
  // others. The update badge is created for every cover and just hidden when not needed.
  if (item && item.isLocalBook()) {
    localBookBadge_ = ThemeImageView::initWithNamed("local_book_badge");
    CGRect f = localBookBadge_->frame();
    f.origin = CGPointMake(CGRectGetMaxX(coverFrame) - f.size.width, coverFrame.origin.y - 2);
    localBookBadge_->setFrame(f);
    addSubview(localBookBadge_);
  }
  updateBadge_ = ThemeImageView::initWithNamed("book_update_prompt");
  CGRect f = updateBadge_->frame();
  f.origin = CGPointMake(CGRectGetMaxX(coverFrame) + 1 - f.size.width, coverFrame.origin.y);
  updateBadge_->setFrame(f);
  updateBadge_->setHidden(!(item && item.isNeedTipUpdate()));
  addSubview(updateBadge_);
  // Sets the first colours through the same path as a later theme change. It has to come after the
  // label and the delete button exist, since themeChanged uses both without a test.
  themeChanged();

  auto longPress = UILongPressGestureRecognizer::create(this, [weak](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->onCoverDidLongPress(recognizer);
  });
  // Of the two recognizers, only the long press gets the cover as its delegate here, so the two
  // delegate methods below govern when the long press begins and what it may run beside.
  longPress->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(
      std::static_pointer_cast<BookCoverControl>(sharedView())));
  coverButton_->addGestureRecognizer(longPress);
  auto drag = BookCoverGestureRecognizer::initWithBookCoverCntrol(std::static_pointer_cast<BookCoverControl>(sharedView()));
  coverGesture_ = drag;
  coverButton_->addGestureRecognizer(drag);
}

void BookCoverControl::setCoverPlaceholder(const std::string& name) {
  // The name is kept so that themeChanged can draw the same placeholder from the new theme.
  coverImgName_ = name;
  coverButton_->setBackgroundImage(ThemeManager::sharedInstance().imageNamed(name), UIControlStateNormal);
}

// Shows the name band and starts loading the image. The container calls this during layout passes,
// so a cover already on display returns at once and starts no second request.
void BookCoverControl::displayCover() {
  if (isCoverDisplayed_ || !bookshelfItem_.isValid()) return;
  nameLabel_->layer()->removeAllAnimations();
  CATransaction::begin();
  nameLabel_->setHidden(false);
  auto slide = CABasicAnimation::animationWithKeyPath("transform");
  // The band starts its own height, 19 points, lower and slides up to its place. The layer's real
  // transform stays untouched, so nothing has to be restored when the animation ends.
  slide->setFromValue(CATransform3DMakeTranslation(0, nameLabel_->frame().size.height, 1));
  slide->setToValue(CATransform3DIdentity);
  slide->setDuration(1.0);
  nameLabel_->layer()->addAnimation(slide, "transAni");
  CATransaction::commit();
  if (isCoverImageRequesting_) return;

  isCoverImageRequesting_ = true;
  // Set before any image has arrived: the flag means the cover was asked to show, and a
  // placeholder counts as displayed.
  isCoverDisplayed_ = true;
  setCoverPlaceholder(kLoadingPlaceholder);
  RemoteImageLoader::shared().cancelForRequester(requester());

  if (bookshelfItem_.isLocalBook()) {
    // A local cover is read at once from disk, so no request stays open. If the path is missing or
    // the file gives no usable image, the loading placeholder remains.
    isCoverImageRequesting_ = false;
    const LocalBookItem record = bookshelfItem_.localBookItem();
    const auto path = record ? record.actualCoverPath() : std::nullopt;
    auto image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
    if (hasArea(image)) {
      coverImgName_.reset();
      coverButton_->setBackgroundImage(image, UIControlStateNormal);
    }
    return;
  }
  const BookItem book = bookshelfItem_.bookItem();
  const std::string url = book ? book.coverUrl().value_or("") : "";
  if (url.empty()) return;
  std::weak_ptr<BookCoverControl> weak = std::static_pointer_cast<BookCoverControl>(sharedView());
  RemoteImageLoader::shared().downloadWithURL(
      url, requester(), RemoteImageRetryFailed,
      [weak, url](const UIImage::Ptr& image, bool fromCache) {
        auto self = weak.lock();
        if (!self) return;
        self->isCoverImageRequesting_ = false;
        // An answer without a usable image is treated as a failure, and the loader is told to drop
        // what it holds for that URL.
        if (!hasArea(image)) {
          self->coverLoadFailed(url);
          RemoteImageLoader::shared().removeImageForURL(url);
          return;
        }
        self->showLoadedImage(image, fromCache);
      },
      [weak, url](const Error&) {
        auto self = weak.lock();
        if (!self) return;
        self->isCoverImageRequesting_ = false;
        self->coverLoadFailed(url);
      });
}

void BookCoverControl::showLoadedImage(const UIImage::Ptr& image, bool fromCache) {
  // Clearing the name marks the real image as shown. Otherwise the next theme change would paint
  // the placeholder over it.
  coverImgName_.reset();
  coverButton_->setBackgroundImage(image, UIControlStateNormal);
  // An image from the cache appears at once, so scrolling back to a cover does not fade it in
  // again.
  if (!fromCache) ListRowParts::fadeIn(*coverButton_);
}

void BookCoverControl::coverLoadFailed(const std::string&) { setCoverPlaceholder(kFailedPlaceholder); }

// Releases the image and cancels the request. Both flags are cleared so that the next displayCover
// starts from the beginning; coverImgName_ may keep its value, which is why themeChanged also
// tests isCoverDisplayed_.
void BookCoverControl::hideCover() {
  if (!isCoverDisplayed_) return;
  nameLabel_->setHidden(true);
  coverButton_->setBackgroundImage(nullptr, UIControlStateNormal);
  RemoteImageLoader::shared().cancelForRequester(requester());
  isCoverDisplayed_ = false;
  isCoverImageRequesting_ = false;
}

void BookCoverControl::switchToEditingMode() {
  // Both the long press and a touch in editing mode lead here, so a cover already picked up is not
  // picked up twice.
  if (isSelected_) return;
  auto grid = parentView();
  if (!grid) return;
  // The grid hears of the press before itemMayEdit is asked, so a cover that may not be edited
  // still reports the press but is not lifted.
  grid->onBookCoverControlLongPress(*this);
  if (!grid->itemMayEdit(bookshelfItem_)) return;
  // The lifted cover has to be drawn above its neighbours while it is dragged across them.
  if (auto parent = superview()) parent->bringSubviewToFront(sharedView());
  coverButton_->setHighlighted(false);
  isSelected_ = true;
  startBluringMode();
}

void BookCoverControl::startBluringMode() {
  layer()->removeAnimationForKey("blur");
  setTransform(CGAffineTransformIdentity);
  const CATransform3D scale = CATransform3DMakeScale(1.2, 1.2, 1);
  // The layer gets its end values directly because the animation is removed when it completes;
  // without them the cover would jump back to full opacity and normal size. At scale 1.2 the width
  // of 106.5 is drawn as 127.8.
  layer()->setTransform(scale);
  layer()->setOpacity(0.5f);
  auto grow = CABasicAnimation::animationWithKeyPath("transform");
  grow->setFromValue(CATransform3DIdentity);
  grow->setToValue(scale);
  auto dim = CABasicAnimation::animationWithKeyPath("opacity");
  dim->setFromValue(1.0);
  dim->setToValue(0.5);
  auto group = CAAnimationGroup::animation();
  group->setAnimations({grow, dim});
  group->setDuration(0.3);
  group->setFillMode(kCAFillModeForwards);
  group->setRemovedOnCompletion(true);
  layer()->addAnimation(group, "blur");
}

void BookCoverControl::stopBluringMode() {
  layer()->removeAnimationForKey("deBlur");
  setTransform(CGAffineTransformIdentity);
  // The size returns to normal at once; only the opacity is animated, over 0.3 seconds.
  layer()->setTransform(CATransform3DIdentity);
  layer()->setOpacity(1.0f);
  auto rise = CABasicAnimation::animationWithKeyPath("opacity");
  rise->setFromValue(0.5);
  rise->setToValue(1.0);
  auto group = CAAnimationGroup::animation();
  group->setAnimations({rise});
  group->setDuration(0.3);
  group->setFillMode(kCAFillModeForwards);
  group->setRemovedOnCompletion(true);
  layer()->addAnimation(group, "deBlur");
}

void BookCoverControl::onCoverDragMoving() {
  if (auto grid = parentView()) grid->onBookCoverDragMoving(*this);
}

void BookCoverControl::onCoverTouchEndedOrCancelled() {
  // The scale has to be gone before the grid sets the frame, since a UIView's frame is not
  // reliable while a transform is in place.
  stopBluringMode();
  if (auto grid = parentView()) grid->calculateAndSetCoverFrame(*this);
}

void BookCoverControl::onCoverButtonTapped() {
  auto grid = parentView();
  // In editing mode a touch picks the cover up instead, so the tap must not open the comic.
  if (grid && !grid->isEditingMode()) grid->onBookCoverControlTap(*this);
}

void BookCoverControl::onDeleteButtonTapped() {
  if (auto grid = parentView()) grid->onBookCoverDeleteButtonTap(*this);
}

void BookCoverControl::onCoverDidLongPress(UIGestureRecognizer& recognizer) {
  auto grid = parentView();
  if (!grid) return;
  // A delegate can veto the switch to editing; having no delegate counts as consent.
  if (auto delegate = grid->delegate(); delegate && !delegate->bookshelfViewShouldSwitchToEditingMode(*grid)) return;
  switch (recognizer.state()) {
    case UIGestureRecognizerStateEnded:
      isSelected_ = false;
      grid->onBookCoverControlLongPressEnded(*this);
      stopBluringMode();
      break;
    // Movement is left to BookCoverGestureRecognizer, which moves the cover's centre.
    case UIGestureRecognizerStateChanged:
      break;
    default:
      switchToEditingMode();
      break;
  }
}

// In editing mode the first touch has already selected the cover, so the long press has nothing
// left to do and is refused.
bool BookCoverControl::gestureRecognizerShouldBegin(UIGestureRecognizer&) { return !isSelected_; }

bool BookCoverControl::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                                       UIGestureRecognizer& other) {
  // UIKit normally lets one recognizer win. Without this exception the long press that lifts the
  // cover would shut out the drag that has to follow in the same touch.
  return dynamic_cast<BookCoverGestureRecognizer*>(&other) != nullptr;
}

void BookCoverControl::themeChanged() {
  auto& theme = ThemeManager::sharedInstance();
  nameLabel_->setTextColor(theme.bookTitleTextColor());
  // Without a themed background colour the label keeps the one it has.
  if (auto bg = theme.bookCoverTitleBgColor()) nameLabel_->setBackgroundColor(bg->colorWithAlphaComponent(0.8));
  deleteButton_->setImage(theme.imageNamed("close"), UIControlStateNormal);
  // A placeholder on show, of a server comic or an imported one, is drawn
  // again in the new theme.
  if (bookshelfItem_ && coverImgName_ && isCoverDisplayed_) setCoverPlaceholder(*coverImgName_);
}
