/*
 * Keeps one content list per tag and shows one of them beside the tag list. Loading the view adds
 * the tag list and builds the lists; a column notification after that removes the old views and
 * builds again from the first tag. A tap in the tag list arrives as a new and a previous row,
 * which index the list array directly, so the array must keep the order of the tags. The current
 * position also decides which list the refresh calls reach.
 */
#include "catalogue/store/BookStoreSeniorViewController.h"

#include "QuoralSDK/Additions/UIView+Animation.h"
#include "catalogue/store/BookStoreViewController.h"
#include "catalogue/store/ColumnManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "graphics/UIColor.h"
#include "ui/UIScreen.h"

namespace {
constexpr int kTagListTag = BookStoreSeniorViewController::kTagListTag;
// The fixed tags while the column list has none: the grid and the ranking.
constexpr char kFixedSortId[] = "9";
constexpr char kFixedRankingId[] = "10";
}  // namespace

BookStoreSeniorViewController::BookStoreSeniorViewController(std::weak_ptr<BookStoreViewController> parent)
    : StatisticsViewController("BookStoreSeniorViewController"), parentVC_(std::move(parent)) {
  contentTableCtlArray_.reserve(10);
}

BookStoreSeniorViewController::~BookStoreSeniorViewController() {
  if (tagTableCtl_ && tagTableCtl_->isViewLoaded()) tagTableCtl_->view()->removeFromSuperview();
}

BookStoreSeniorViewController::Ptr BookStoreSeniorViewController::initWithParentVC(
    const std::shared_ptr<BookStoreViewController>& parent) {
  auto senior = std::make_shared<BookStoreSeniorViewController>(parent);
  std::weak_ptr<BookStoreSeniorViewController> weak = senior;
  senior->columnObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      ColumnRequestSuccessNotificationKey, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->columnRequestSuccessEvent();
      });
  return senior;
}

CGRect BookStoreSeniorViewController::contentFrame() {
  // A screen 568 points high gives lists of 568 - 112 = 456 points.
  return CGRectMake(kContentLeft, 0, kContentWidth, UIScreen::mainScreen().bounds().size.height - 112);
}

const BookStoreSeniorTagController::Ptr& BookStoreSeniorViewController::tagTableCtl() {
  // Built on first use because it needs the shared pointer to this controller, which the
  // constructor does not have yet. The tag set on its view is how a rebuild recognises the one
  // subview it must keep.
  if (!tagTableCtl_) {
    tagTableCtl_ = BookStoreSeniorTagController::initWithParentVC(
        std::static_pointer_cast<BookStoreSeniorViewController>(sharedController()));
    tagTableCtl_->view()->setTag(kTagListTag);
  }
  return tagTableCtl_;
}

void BookStoreSeniorViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  std::weak_ptr<BookStoreSeniorViewController> weak =
      std::static_pointer_cast<BookStoreSeniorViewController>(sharedController());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->themeChanged();
  });
  themeChanged();
  view()->addSubview(tagTableCtl()->view());
  restArray();
}

void BookStoreSeniorViewController::themeChanged() {
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

void BookStoreSeniorViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  if (tagTableCtl_ && tagTableCtl_->tableView()) tagTableCtl_->tableView()->reloadData();
}

void BookStoreSeniorViewController::restArray() {
  contentTableCtlArray_.clear();
  contentTableCtlArray_.reserve(10);
  // Must go back to 0 together with the array, or the position could point past the end of a
  // shorter one. The tag list resets its own selection on the same notification.
  curViewPos_ = 0;
  auto self = std::static_pointer_cast<BookStoreSeniorViewController>(sharedController());
  const auto& tags = ColumnManager::sharedManager()->thirdColumnArray();
  if (tags.empty()) {
    contentTableCtlArray_.push_back(
        BookStoreContentController::initWithParentVC(self, kFixedSortId, BookStoreContentController::SortType));
    contentTableCtlArray_.push_back(
        BookStoreContentController::initWithParentVC(self, kFixedRankingId, BookStoreContentController::RankingType));
  } else {
    for (std::size_t i = 0; i < tags.size(); ++i) {
      // The kind follows from the position alone: with four tags the lists are grid, ranking,
      // other, other.
      const int kind = i == 0 ? BookStoreContentController::SortType
                              : i == 1 ? BookStoreContentController::RankingType
                                       : BookStoreContentController::OtherType;
      contentTableCtlArray_.push_back(BookStoreContentController::initWithParentVC(self, tags[i]->cateId(), kind));
    }
  }
  for (const auto& list : contentTableCtlArray_) {
    list->view()->setFrame(contentFrame());
    // New lists take the remembered setting, since setAllScrollToTop reaches just the lists that
    // exist when it is called.
    if (list->tableView()) list->tableView()->setScrollsToTop(scrollsToTop_);
  }
  // The array cannot be empty here: no tags give the two fixed lists, and otherwise there is at
  // least one tag.
  const auto& first = contentTableCtlArray_.front();
  view()->addSubview(first->view());
  // The list is put in as a plain subview, so its appearance call is made by hand.
  first->viewDidAppear(false);
}

void BookStoreSeniorViewController::columnRequestSuccessEvent() {
  if (!isViewLoaded()) return;  // the lists are built when the view loads
  // Both loops walk copies, because removing a view changes the list it is taken from.
  const auto subviews = view()->subviews();
  for (const auto& sub : subviews) {
    if (sub->tag() == kTagListTag) continue;
    const auto inner = sub->subviews();
    for (const auto& child : inner) child->removeFromSuperview();
    sub->removeFromSuperview();
  }
  restArray();
}

void BookStoreSeniorViewController::requestCurrentView() {
  if (curViewPos_ < 0 || curViewPos_ >= static_cast<int>(contentTableCtlArray_.size())) return;
  const auto& list = contentTableCtlArray_[static_cast<std::size_t>(curViewPos_)];
  // Cleared first, as the request below already fetches the list anew.
  list->setIsNeedRefresh(false);
  list->requestTagData(true);
}

void BookStoreSeniorViewController::currentViewIsNeedRefresh() {
  if (curViewPos_ < 0 || curViewPos_ >= static_cast<int>(contentTableCtlArray_.size())) return;
  contentTableCtlArray_[static_cast<std::size_t>(curViewPos_)]->isRefreshCurrentView();
}

void BookStoreSeniorViewController::setNeedRefresh() {
  for (const auto& list : contentTableCtlArray_) list->setIsNeedRefresh(true);
}

void BookStoreSeniorViewController::setAllScrollToTop(bool on) {
  scrollsToTop_ = on;
  for (const auto& list : contentTableCtlArray_) {
    if (list->tableView()) list->tableView()->setScrollsToTop(on);
  }
}

void BookStoreSeniorViewController::changeSeniorColumnByCurSelect(int curSelect, int preSelect) {
  const int count = static_cast<int>(contentTableCtlArray_.size());
  // Checked before anything changes, so an ignored switch leaves the position and the views as
  // they were.
  if (curSelect < 0 || curSelect >= count || preSelect < 0 || preSelect >= count) return;
  if (auto parent = parentVC_.lock()) parent->startTimingSyncRequest();
  curViewPos_ = curSelect;
  auto newList = contentTableCtlArray_[static_cast<std::size_t>(curSelect)];
  auto oldList = contentTableCtlArray_[static_cast<std::size_t>(preSelect)];
  auto newView = newList->view();
  auto oldView = oldList->view();
  // An earlier switch may have hidden a list and moved it out of place. Both are put back before
  // their centres are read, as the slide is worked out from those.
  for (const auto& v : {newView, oldView}) {
    v->setFrame(contentFrame());
    v->setHidden(false);
  }
  // A list shown before is still a subview and just needs raising; one shown for the first time
  // has to be added.
  if (newView->superview() == view()) view()->bringSubviewToFront(newView);
  else view()->addSubview(newView);
  newList->viewDidAppear(false);

  const CGPoint oldCentre = oldView->center();
  const CGPoint newCentre = newView->center();
  const double height = newView->bounds().size.height;
  const bool down = preSelect < curSelect;  // a tag further down: the lists move up
  // With 456-point lists the centre is at y 228. Going from row 0 to row 1, the old list ends at
  // 228 - 456 - 200 = -428 and the new one starts at 228 + 456 = 684. Going back, the signs turn
  // round: 884 and -228.
  const CGPoint oldEnd{oldCentre.x, down ? oldCentre.y - height - kSlideGap : oldCentre.y + height + kSlideGap};
  const CGPoint newStart{newCentre.x, down ? newCentre.y + height : newCentre.y - height};
  std::weak_ptr<UIView> weakOld = oldView;
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(*oldView, oldCentre, oldEnd, [weakOld] {
    if (auto v = weakOld.lock()) v->setHidden(true);
  });
  std::weak_ptr<BookStoreContentController> weakNew = newList;
  // The refresh waits for the end of the slide. The weak pointer lets a rebuild drop the list in
  // the meantime, and the callback then does nothing.
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(*newView, newStart, newCentre, [weakNew] {
    if (auto list = weakNew.lock()) list->isRefreshCurrentView();
  });
}
