/*
 * Hosts the store's four column pages under the top menu, creates them on demand, slides between
 * them and keeps them fresh. Swipes and locatedTabByClickType do not switch pages themselves: they
 * select a position in the menu, whose delegate calls switchMenuFromChannel, and that moves the
 * views and updates curViewPos_. Reloads come from performRefreshContent, a one-shot timer and the
 * arrival of the column list; the first two ask for the list instead while it is missing. Pages
 * not on show are mostly just marked for a later refresh.
 */
#include "catalogue/store/BookStoreViewController.h"

#include "QuoralSDK/Additions/UIView+Animation.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/ColumnManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSTimer.h"
#include "graphics/UIColor.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"

namespace {
// The index is the place on screen from the left, the value is the menu position there: the added
// column (3) stands before the senior one (2).
constexpr int kScreenOrder[] = {0, 1, 3, 2};
constexpr double kCaptionSeconds = 1.0;

// Turns a position into its place on screen: 3 gives 2, 2 gives 3. The -1 for an unknown position
// also serves as the validity test in switchMenuFromChannel.
int screenIndexOf(int position) {
  for (int i = 0; i < 4; ++i)
    if (kScreenOrder[i] == position) return i;
  return -1;
}

// Whether a swipe lies on a shown banner that pages sideways: the banner's
// own scrolling takes that stroke, so the channel does not switch columns too.
bool swipeIsOnPagingBanner(const UIView::Ptr& view, const UIGestureRecognizer& swipe) {
  // A hidden view ends the search for its whole subtree, so the banner of a column that has been
  // slid away and hidden cannot claim the swipe.
  if (!view || view->isHidden()) return false;
  if (auto banner = std::dynamic_pointer_cast<BookStoreSliderView>(view)) {
    const auto& pages = banner->scrollView();
    // Content no wider than the view has nothing to page, so the swipe is left to the column
    // switch. At 318 wide, for example, content of 318 does not count but 636 does.
    if (!pages || pages->contentSize().width <= pages->bounds().size.width) return false;
    return banner->pointInside(swipe.locationInView(banner), nullptr);
  }
  for (const auto& sub : view->subviews())
    if (swipeIsOnPagingBanner(sub, swipe)) return true;
  return false;
}
}  // namespace

BookStoreViewController::BookStoreViewController() : StatisticsViewController("") {}

BookStoreViewController::~BookStoreViewController() {
  cancelTimingSyncRequest();
  for (const auto& column : {std::static_pointer_cast<UIViewController>(fristColumn_),
                             std::static_pointer_cast<UIViewController>(secondColumn_),
                             std::static_pointer_cast<UIViewController>(add1Column_),
                             std::static_pointer_cast<UIViewController>(seniorColumn_)}) {
    // Checking isViewLoaded first avoids loading a view during destruction merely to remove it.
    if (column && column->isViewLoaded()) column->view()->removeFromSuperview();
  }
}

// The first call (at the latest when the view loads) also starts observing
// the column list; a list that arrives before then is read by the column
// getters anyway.
std::weak_ptr<BookStoreViewController> BookStoreViewController::weakSelf() {
  auto self = std::static_pointer_cast<BookStoreViewController>(sharedController());
  // This one token guards both registrations, so later calls add no second pair of observers.
  if (!columnObserver_.active()) {
    std::weak_ptr<BookStoreViewController> weak = self;
    columnObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        ColumnRequestSuccessNotificationKey, [weak](const NSNotification&) {
          if (auto store = weak.lock()) store->columnRequestSuccessEvent();
        });
    // A failed list leaves the menu its default labels.
    columnFailureObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        ColumnRequestFailedNotificationKey, [weak](const NSNotification&) {
          auto store = weak.lock();
          if (store && store->topMenuBar_) store->topMenuBar_->resetButtonsProperty();
        });
  }
  return self;
}

CGRect BookStoreViewController::columnFrame() {
  const CGRect screen = UIScreen::mainScreen().bounds();
  // The height comes from the whole screen and does not follow kMenuHeight: a screen of 320 by 480
  // gives a page of 320 by 368. A change to the menu height needs a look at 112 as well.
  return CGRectMake(0, kMenuHeight, screen.size.width, screen.size.height - 112);
}

void BookStoreViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  setThemeInfo();
}

void BookStoreViewController::setThemeInfo() {
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

void BookStoreViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
  // The menu is built once, on the first appearance or earlier if a swipe or locatedTabByClickType
  // needed it. The timer below is armed on each appearance and cancelled on disappearance.
  if (!topMenuBar_) buildTopMenu();
  fristColumn();
  startTimingSyncRequest();
}

void BookStoreViewController::viewWillDisappear(bool animated) {
  StatisticsViewController::viewWillDisappear(animated);
  cancelTimingSyncRequest();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

// Callers must check that topMenuBar_ is empty, since a second call would add another menu view.
// The first column goes in directly, without a slide, because the menu starts at position 0 and
// reports only changes.
void BookStoreViewController::buildTopMenu() {
  auto weak = weakSelf();
  topMenuBar_ = BookStoreTopMenuBarController::create();
  auto menuView = topMenuBar_->view();
  CGRect f = menuView->frame();
  f.origin.y = 0;
  menuView->setFrame(f);
  view()->addSubview(menuView);
  topMenuBar_->setCheckDelegate([weak](int from, int to) {
    if (auto self = weak.lock()) self->switchMenuFromChannel(from, to);
  });
  auto first = fristColumn();
  view()->addSubview(first->view());
  first->checkTableViewCellToShowTextView(kCaptionSeconds);
}

// Meant for positions 0, 1 and 3. The default branch serves 3, so the senior position must not be
// passed: it would get the added column's category. Before the list is answered, position 3 yields
// "7".
std::string BookStoreViewController::cateIdOf(int position) {
  auto manager = ColumnManager::sharedManager();
  std::shared_ptr<ColumnItem> column;
  const char* fallback = "1";
  switch (position) {
    case 0: column = manager->fristColumn(); fallback = "1"; break;
    case 1: column = manager->secondColumn(); fallback = "2"; break;
    default: column = manager->add1Column(); fallback = "7"; break;
  }
  // A column the answered list left out keeps its default category.
  return manager->isRequestSuccess() && column ? column->cateId() : fallback;
}

// The slot is taken by reference so that a new page is stored in its member. The category is read
// only at creation; the frame is set again on every call, which also loads the view.
BookStoreChangeColumnController::Ptr BookStoreViewController::columnPage(BookStoreChangeColumnController::Ptr& slot,
                                                                         int position) {
  if (!slot) slot = BookStoreChangeColumnController::initWithParentVC(weakSelf().lock(), cateIdOf(position));
  slot->view()->setFrame(columnFrame());
  return slot;
}

BookStoreChangeColumnController::Ptr BookStoreViewController::fristColumn() { return columnPage(fristColumn_, 0); }
BookStoreChangeColumnController::Ptr BookStoreViewController::secondColumn() { return columnPage(secondColumn_, 1); }
BookStoreChangeColumnController::Ptr BookStoreViewController::add1Column() { return columnPage(add1Column_, 3); }

BookStoreSeniorViewController::Ptr BookStoreViewController::seniorColumn() {
  if (!seniorColumn_) seniorColumn_ = BookStoreSeniorViewController::initWithParentVC(weakSelf().lock());
  seniorColumn_->view()->setFrame(columnFrame());
  return seniorColumn_;
}

// Looks without creating, unlike columnAt, so callers can skip pages that were never opened. The
// senior page is not of this type and gives nullptr.
BookStoreChangeColumnController::Ptr BookStoreViewController::existingPage(int position) const {
  switch (position) {
    case 0: return fristColumn_;
    case 1: return secondColumn_;
    case 3: return add1Column_;
    default: return nullptr;
  }
}

UIViewController::Ptr BookStoreViewController::columnAt(int position) {
  switch (position) {
    case 0: return fristColumn();
    case 1: return secondColumn();
    case 2: return seniorColumn();
    case 3: return add1Column();
    default: return nullptr;
  }
}

void BookStoreViewController::switchMenuFromChannel(int from, int to) {
  // Every switch starts the refresh countdown anew, even one turned away by the next line.
  startTimingSyncRequest();
  // The two range checks also guarantee that columnAt returns a page for both positions, so the
  // pointers below are used without a test.
  if (from == to || screenIndexOf(from) < 0 || screenIndexOf(to) < 0) return;
  auto oldColumn = columnAt(from);
  auto newColumn = columnAt(to);
  auto oldView = oldColumn->view();
  auto newView = newColumn->view();
  // On a page's first visit its view is added on top, so the menu has to be brought back to the
  // front.
  if (!newView->superview()) {
    view()->addSubview(newView);
    if (topMenuBar_) view()->bringSubviewToFront(topMenuBar_->view());
  }
  oldView->setHidden(false);
  newView->setHidden(false);
  newView->setFrame(columnFrame());

  const double width = newView->frame().size.width;
  // Direction follows the order on screen, not the position numbers. Going from 3 to 2 moves from
  // place 2 to place 3, so on a 320 wide screen the shift is -320: the old centre goes from 160 to
  // -160 and the new one from 480 to 160.
  const double shift = screenIndexOf(to) > screenIndexOf(from) ? -width : width;
  const CGPoint oldCenter = oldView->center();
  const CGPoint newCenter = newView->center();
  std::weak_ptr<UIViewController> weakOld = oldColumn;
  std::weak_ptr<UIViewController> weakNew = newColumn;
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(
      *oldView, oldCenter, CGPointMake(oldCenter.x + shift, oldCenter.y), [weakOld] {
        auto column = weakOld.lock();
        if (!column) return;
        // The old page stays visible until its slide is over. Hiding it then also keeps its banner
        // out of swipeIsOnPagingBanner.
        column->view()->setHidden(true);
        if (auto senior = std::dynamic_pointer_cast<BookStoreSeniorViewController>(column))
          senior->setAllScrollToTop(false);
      });
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(
      *newView, CGPointMake(newCenter.x - shift, newCenter.y), newCenter, [weakNew] {
        auto column = weakNew.lock();
        if (!column) return;
        if (auto page = std::dynamic_pointer_cast<BookStoreChangeColumnController>(column)) {
          page->isRefreshCurrentView();
        } else if (auto senior = std::dynamic_pointer_cast<BookStoreSeniorViewController>(column)) {
          senior->currentViewIsNeedRefresh();
          senior->setAllScrollToTop(true);
        }
      });
  // Set at once rather than in a completion block, so a swipe or refresh during the slide already
  // starts from the new page.
  curViewPos_ = to;
}

// Steps by place on screen: from position 1 (place 1), a step of 1 gives place 2, which is
// position 3. The ends do not wrap round. Going through the menu keeps its marker and the page
// together.
void BookStoreViewController::selectByScreenStep(int step) {
  const int index = screenIndexOf(curViewPos_) + step;
  if (index < 0 || index > 3) return;
  if (!topMenuBar_) buildTopMenu();
  topMenuBar_->setSelectedIndex(kScreenOrder[index]);
}

void BookStoreViewController::onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) {
  // Counted before the banner test, so swipes left to a banner are included.
  ++leftSwipes_;
  if (gesture && isViewLoaded() && swipeIsOnPagingBanner(view(), *gesture)) return;
  selectByScreenStep(1);
}

void BookStoreViewController::onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) {
  ++rightSwipes_;
  if (gesture && isViewLoaded() && swipeIsOnPagingBanner(view(), *gesture)) return;
  selectByScreenStep(-1);
}

void BookStoreViewController::performRefreshContent() {
  ++refreshCount_;
  // Without a column list only the list is requested. When it arrives, columnRequestSuccessEvent
  // reloads the current page if that is position 0, 1 or 3.
  if (askForMissingColumnList()) return;
  if (curViewPos_ == 2) seniorColumn()->requestCurrentView();
  else if (auto page = std::dynamic_pointer_cast<BookStoreChangeColumnController>(columnAt(curViewPos_)))
    page->requestData(true);
}

// Click types 10 to 13 name the columns from left to right: 12 selects position 3 and 13 position
// 2. Other values are ignored.
void BookStoreViewController::locatedTabByClickType(int clickType) {
  if (clickType < 10 || clickType > 13) return;
  if (!topMenuBar_) buildTopMenu();
  static const int kPositions[] = {0, 1, 3, 2};
  topMenuBar_->setSelectedIndex(kPositions[clickType - 10]);
}

void BookStoreViewController::startTimingSyncRequest() {
  // Cancelling first keeps at most one timer pending. The timer does not repeat, and firing does
  // not arm another; the next starts with a column switch or an appearance.
  cancelTimingSyncRequest();
  auto weak = weakSelf();
  refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(kRefreshSeconds, false, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->witchResquest();
  });
}

void BookStoreViewController::cancelTimingSyncRequest() {
  if (refreshTimer_) refreshTimer_->invalidate();
  refreshTimer_.reset();
}

bool BookStoreViewController::isTimingSyncArmed() const { return refreshTimer_ && refreshTimer_->isValid(); }

void BookStoreViewController::columnRequestSuccessEvent() {
  if (topMenuBar_) topMenuBar_->resetButtonsProperty();
  // Position 2 is left out because the senior page is created without a category. A page not yet
  // created needs no mark, as columnPage gives it the category current at that time.
  for (const int position : {0, 1, 3}) {
    if (position == curViewPos_) {
      auto page = std::dynamic_pointer_cast<BookStoreChangeColumnController>(columnAt(position));
      // A request still running for the old category would swallow the
      // reload (one request at a time) and show the old category's page.
      const std::string cateId = cateIdOf(position);
      if (cateId != page->cateId()) page->cancelRequest();
      page->setCateId(cateId);
      page->requestData(true);
    } else if (auto page = existingPage(position)) {
      page->setIsNeedRefresh(true);
    }
  }
}

// Returns true when the list is still missing, which tells the caller to stop there; the request
// itself is left to ColumnManager.
bool BookStoreViewController::askForMissingColumnList() {
  auto manager = ColumnManager::sharedManager();
  if (manager->isRequestSuccess()) return false;
  manager->requestColumnUnlessAnswered();
  return true;
}

// The timer's action: reloads the page on show and marks the others. Unlike
// columnRequestSuccessEvent it uses the creating getters, so after it has run with a column list
// all four pages exist, opened or not.
void BookStoreViewController::witchResquest() {
  refreshTimer_.reset();
  if (askForMissingColumnList()) return;
  if (curViewPos_ == 2) {
    seniorColumn()->setNeedRefresh();
    seniorColumn()->requestCurrentView();
    // The cast cannot give nullptr here, since columnAt returns a BookStoreChangeColumnController
    // for 0, 1 and 3. Adding position 2 to this list would break that.
    for (const int position : {0, 1, 3})
      std::dynamic_pointer_cast<BookStoreChangeColumnController>(columnAt(position))->setIsNeedRefresh(true);
    return;
  }
  for (const int position : {0, 1, 3}) {
    auto page = std::dynamic_pointer_cast<BookStoreChangeColumnController>(columnAt(position));
    if (position == curViewPos_) page->requestData(true);
    else page->setIsNeedRefresh(true);
  }
  seniorColumn()->setNeedRefresh();
}
