/*
 * Builds a category tile on top of StorePreviewTile, whose look is set by one constant style. The
 * constructor only stores values; initWithFrame then builds the subviews, subscribes to theme
 * changes and starts the picture load. A tap goes through a delayed call registered under the tile
 * and a name, which lets the destructor find and cancel it. The main window's touches stay off
 * from the tap until that call fires or the tile is destroyed.
 */
#include "catalogue/store/BooksSetView.h"

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/store/BookStoreSeniorSortOfTwoController.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"

namespace {
const StorePreviewTile::Style kCategoryTile{BooksSetView::kSide,
                                            "senior_loading",
                                            "senior_loading_failed",
                                            /*clipsCaption=*/true,
                                            /*setsPlaceholderAtOnce=*/true,
                                            /*labelInset=*/5,
                                            /*themedLabel=*/true,
                                            /*captionHeight=*/15,
                                            /*labelWidth=*/78,
                                            /*centredLabel=*/true};
// Together with the tile's address this identifies the pending call, so tapped and the destructor
// must use the same name.
constexpr char kOpenName[] = "openCategory";
constexpr double kLabelAlpha = 0.7;

void setMainWindowTouches(bool on) {
  if (auto window = UIApplicationAdditions::mainWindow()) window->setUserInteractionEnabled(on);
}
}  // namespace

BooksSetView::BooksSetView(CGRect frame, std::string imgUrl, std::string bookName, std::string bookId)
    : StorePreviewTile(frame, kCategoryTile),
      imgUrl_(std::move(imgUrl)),
      bookName_(std::move(bookName)),
      bookId_(std::move(bookId)) {}

BooksSetView::~BooksSetView() {
  // A tile that goes within its 0.3 s (its row rebuilt) gives the window
  // its touches back rather than leaving the screen dead.
  if (DelayedPerform::hasPending(this, kOpenName)) setMainWindowTouches(true);
  // Must follow the check above: once cancelled, the call could no longer be found and the touches
  // would stay off.
  DelayedPerform::cancelPreviousPerformRequests(this);
}

BooksSetView::Ptr BooksSetView::initWithFrame(CGRect frame, const std::string& imgUrl, const std::string& bookName,
                                              const std::string& bookId, const std::weak_ptr<void>&) {
  auto tile = makeView<BooksSetView>(frame, imgUrl, bookName, bookId);
  tile->build();
  // The picture is stretched over the whole tile.
  tile->coverButton()->backgroundImageView()->setContentMode(UIViewContentModeScaleToFill);
  // Taken only now because a weak pointer needs a tile already owned by a shared_ptr, which the
  // constructor cannot offer. Held weakly, the tile is not kept alive by its own observer.
  std::weak_ptr<BooksSetView> weak = tile;
  tile->labelThemeObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      ThemeChangedEventKey, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->applyLabelTheme();
      });
  tile->loadPreviewByImgUrl(imgUrl, bookName, 0);
  // The observer reacts only to later theme changes, so the current colour is applied once here.
  tile->applyLabelTheme();
  return tile;
}

std::shared_ptr<UILabel> BooksSetView::bookNameLbl() const { return StoreTileParts::captionLabel(showLabView()); }

void BooksSetView::applyLabelTheme() {
  if (auto label = bookNameLbl())
    label->setTextColor(ThemeManager::sharedInstance().bookTitleTextColor()->colorWithAlphaComponent(kLabelAlpha));
}

void BooksSetView::showlableView(double duration) { StorePreviewTile::showlableView(duration); }

void BooksSetView::tapped() {
  setMainWindowTouches(false);
  std::weak_ptr<BooksSetView> weak = std::static_pointer_cast<BooksSetView>(sharedView());
  DelayedPerform::perform(this, kOpenName, kOpenDelay, [weak] {
    // Comes before the tile is looked up, so the window gets its touches back even when the tile
    // no longer exists.
    setMainWindowTouches(true);
    if (auto self = weak.lock()) self->openCategory();
  });
}

void BooksSetView::openCategory() {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  // Without an app delegate or navigation controller nothing opens; the delayed call has already
  // restored the touches.
  if (!nav) return;
  auto visible = nav->visibleViewController();
  auto list = BookStoreSeniorSortOfTwoController::initCateId(bookId_, bookName_);
  (visible ? std::static_pointer_cast<UIViewController>(visible) : nav)
      ->presentModalViewController(UIBGNavigationController::initWithRootViewController(list), true);
}
