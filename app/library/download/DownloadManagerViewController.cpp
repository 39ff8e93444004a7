// The screen itself: loading, theme, tabs and their slide, the rules that
// keep the edit button, toolbar and empty hints current, and the commands
// of the navigation bar and the toolbar.

#include "library/download/DownloadManagerViewController.h"

#include <cmath>

#include "QuoralSDK/Additions/UIView+Animation.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimer.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/LibraryShellHooks.h"
#include "ui/LayoutLoader.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace {

// Does nothing for a null button, so outlets the layout didn't fill can be passed in. Selected and
// selected-plus-highlighted are set separately because in UIKit a combined state without its own
// image or colour falls back to the normal one, and a chosen tab would look unchosen while
// pressed.
void setButtonImages(const UIButton::Ptr& button, const char* normal, const char* selected) {
  if (!button) return;
  auto& theme = ThemeManager::sharedInstance();
  button->setImage(theme.imageNamed(normal), UIControlStateNormal);
  button->setImage(theme.imageNamed(selected), UIControlStateSelected);
  button->setImage(theme.imageNamed(selected), UIControlStateSelected | UIControlStateHighlighted);
  button->setTitleColor(theme.selectedButtonTextColor(), UIControlStateSelected);
  button->setTitleColor(theme.selectedButtonTextColor(), UIControlStateSelected | UIControlStateHighlighted);
}

}  // namespace

// Registration happens here and not in the constructor because the observer needs a weak pointer,
// which exists only once make_shared has returned. A screen made through the constructor alone
// gets no download notifications. Notifications can also arrive before viewDidLoad, while the
// outlets are still null.
DownloadManagerViewController::Ptr DownloadManagerViewController::create() {
  auto screen = std::make_shared<DownloadManagerViewController>();
  std::weak_ptr<DownloadManagerViewController> weak = screen;
  screen->downloadObserver_ = DownloadManager::sharedManager()->addObserver([weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->onChapterDownloadChangedNotification(note);
  });
  return screen;
}

DownloadManagerViewController::DownloadManagerViewController()
    : StatisticsViewController("DownloadManagerViewController") {}

// By the time this runs the weak pointers held by the observers and the timer have expired, so a
// callback that still fires fails its lock and does nothing.
DownloadManagerViewController::~DownloadManagerViewController() {
  downloadObserver_.reset();
  themeObserver_.reset();
  if (firstLoadTimer_) firstLoadTimer_->invalidate();
  cachedDownloadedBookItems_.clear();
  cachedDownloadingBookItems_.clear();
}

// Closures stored in views, timers or the notification center should capture this and lock it when
// called. A strong pointer there would keep the screen alive as long as the closure.
std::weak_ptr<DownloadManagerViewController> DownloadManagerViewController::weakSelf() {
  return std::static_pointer_cast<DownloadManagerViewController>(sharedController());
}

// Extends the base class's map instead of starting a new one, so the outlets of the base stay
// bound. The keys are matched by text, so renaming an outlet means changing the layout and this
// map together.
std::map<std::string, LayoutOwner::OutletSetter> DownloadManagerViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["backBtn"] = bind(backBtn_);
  bindings["editBtn"] = bind(editBtn_);
  bindings["downloadCompleteBtn"] = bind(downloadCompleteBtn_);
  bindings["downloadingBtn"] = bind(downloadingBtn_);
  bindings["segBgView"] = bind(segBgView_);
  bindings["segSelectedBgView"] = bind(segSelectedBgView_);
  bindings["downloadedView"] = bind(downloadedView_);
  bindings["downloadingParentView"] = bind(downloadingParentView_);
  bindings["downloadingView"] = bind(downloadingView_);
  bindings["downloadingBottomToolbarImgVw"] = bind(downloadingBottomToolbarImgVw_);
  bindings["allStartBtn"] = bind(allStartBtn_);
  bindings["allPauseBtn"] = bind(allPauseBtn_);
  bindings["bottomBarBg"] = bind(bottomBarBg_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> DownloadManagerViewController::actionBindings() {
  auto weak = weakSelf();
  // Turns a parameterless method into an action callback: the sender and event are dropped, and
  // the method runs only if the screen can still be locked. The lock also keeps the screen alive
  // until the method returns.
  auto action = [weak](void (DownloadManagerViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"onBackButtonTap:", action(&DownloadManagerViewController::onBackButtonTap)},
      {"onDeleteButtonTap:", action(&DownloadManagerViewController::onDeleteButtonTap)},
      {"onSwitchToDownloadedButtonTap:", action(&DownloadManagerViewController::onSwitchToDownloadedButtonTap)},
      {"onSwitchToDownloadingButtonTap:", action(&DownloadManagerViewController::onSwitchToDownloadingButtonTap)},
      {"onStartAllDownloadsButtonTap:", action(&DownloadManagerViewController::onStartAllDownloadsButtonTap)},
      {"onCancelAllDownloadsButtonTap:", action(&DownloadManagerViewController::onCancelAllDownloadsButtonTap)},
  };
}

// ---------------------------------------------------------------- loading

void DownloadManagerViewController::viewDidLoad() {
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  // The flag and the two selected states must agree from the start, since switchTab returns at
  // once when the requested tab equals the flag.
  isInDownloaded_ = true;
  if (downloadCompleteBtn_) downloadCompleteBtn_->setSelected(true);
  if (downloadingBtn_) downloadingBtn_->setSelected(false);
  if (backBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backBtn_));
  if (editBtn_) navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(editBtn_));
  auto title = [](const UIButton::Ptr& button, const char* key) {
    if (button) button->setTitle(NSLocalizedString(key), UIControlStateNormal);
  };
  title(allStartBtn_, "DownloadAllStart");
  title(allPauseBtn_, "DownloadAllPause");
  title(downloadingBtn_, "Downloading");
  title(downloadCompleteBtn_, "Downloaded");

  // Must come before the loop below, which copies rowHeight_ and headerHeight_ into both tables.
  measureCells();
  auto self = std::static_pointer_cast<DownloadManagerViewController>(sharedController());
  for (const auto& table : {downloadedView_, downloadingView_}) {
    if (!table) continue;
    table->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setRowHeight(rowHeight_);
    table->setSectionHeaderHeight(headerHeight_);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }
  if (downloadedView_) {
    // The parent view owns the hint through addSubview and the member only observes it. If the
    // layout can't be loaded the member stays empty, and the later hint checks do nothing.
    auto hint = makeEmptyHint(downloadedView_->bounds());
    if (hint) downloadedView_->addSubview(hint);
    downloadedEmptyHintVw_ = hint;
  }
  if (downloadingParentView_) {
    // This hint goes into the container, not into the table as on the downloaded side, so it takes
    // its size from the container's bounds.
    auto hint = makeEmptyHint(downloadingParentView_->bounds());
    if (hint) downloadingParentView_->addSubview(hint);
    downloadingEmptyHintVw_ = hint;
  }
  // Runs after the hints are attached because it also fills their images and colours, and finds
  // them through the weak members set above.
  setThemeInfo();

  // One-shot timer: the downloaded list is first read 0.1 s after loading, so the screen can
  // appear before the query runs. The order inside matters, as both the reload and the hint check
  // work from the freshly filled cache. The downloading list isn't read here; switching to its tab
  // does that.
  firstLoadTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFirstLoadDelay, false, [weak](NSTimer&) {
    auto self = weak.lock();
    if (!self) return;
    self->prepareDownloadedCachedItems();
    if (self->downloadedView_) self->downloadedView_->reloadData();
    self->checkDownloadedEmptyHintView();
  });
}

// Relies on the order of the layout's top-level views: the section header first, the row second.
// If loading fails or gives fewer than two views, the defaults of 40 for the header and 50 for the
// row stay in force.
void DownloadManagerViewController::measureCells() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().size() < 2) return;
  headerHeight_ = loaded.value()[0]->frame().size.height;
  rowHeight_ = loaded.value()[1]->frame().size.height;
}

// Returns null when the layout fails to load or is empty, and callers must check for that. The
// flexible width and height let the hint keep covering its parent when the parent is resized.
UIView::Ptr DownloadManagerViewController::makeEmptyHint(CGRect frame) {
  auto loaded = LayoutLoader::load(kEmptyHintLayout, nullptr);
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  auto hint = loaded.value()[0];
  hint->setFrame(frame);
  hint->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  if (auto button = std::dynamic_pointer_cast<UIButton>(hint->viewWithTag(kHintStoreButtonTag))) {
    auto weak = weakSelf();
    // The button sits in a view tree that the screen holds, so a strong capture here would form a
    // cycle and the screen would never be freed.
    button->addTarget(this, [weak]() {
      if (auto self = weak.lock()) self->onBackToStoreButtonTap();
    }, UIControlEventTouchUpInside);
  }
  return hint;
}

// ---------------------------------------------------------------- theme

void DownloadManagerViewController::setThemeInfo() {
  // Runs once at load and again on each theme change, so it must stay repeatable: it may replace
  // images, colours and the title view, but must not add views or targets.
  auto& theme = ThemeManager::sharedInstance();
  auto label = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("DownloadManager"));
  navigationItem()->setTitleView(label);

  if (backBtn_) backBtn_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  if (editBtn_) {
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_btn_icon"), UIControlStateNormal);
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_btn_highlighted_icon"), UIControlStateHighlighted);
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_opened_btn_highlighted_icon"), UIControlStateSelected);
    editBtn_->setBackgroundImage(theme.imageNamed("navitem_btn_selected_bg"), UIControlStateSelected);
  }
  setButtonImages(downloadingBtn_, "dlmgr_seg_download_btn_icon", "dlmgr_seg_download_btn_icon_selected");
  setButtonImages(downloadCompleteBtn_, "dlmgr_seg_ok_btn_icon", "dlmgr_seg_ok_btn_icon_selected.png");
  if (segSelectedBgView_) segSelectedBgView_->setImage(theme.imageNamed("dlmgr_seg_selected_bg"));
  if (segBgView_) segBgView_->setImage(theme.imageNamed("dlmgr_seg_normal_bg"));
  // The list holds locked pointers, so neither hint can vanish during the loop. A hint that was
  // never made, or is already gone, comes out null and is skipped.
  for (const auto& hint : {downloadedEmptyHintVw(), downloadingEmptyHintVw()}) {
    if (!hint) continue;
    if (auto button = std::dynamic_pointer_cast<UIButton>(hint->viewWithTag(kHintStoreButtonTag))) {
      button->setImage(theme.imageNamed("bottom_nav_btn_store_icon"), UIControlStateNormal);
      button->setBackgroundImage(theme.imageNamed("dlmgr_cartoon_button"), UIControlStateNormal);
    }
    if (auto image = std::dynamic_pointer_cast<UIImageView>(hint->viewWithTag(kHintImageTag)))
      image->setImage(theme.imageNamed("dlmgr_empty_img"));
    // Looks only at direct children, so a label nested deeper in the hint layout would keep its
    // old colour.
    for (const auto& sub : hint->subviews()) {
      if (auto text = std::dynamic_pointer_cast<UILabel>(sub)) text->setTextColor(theme.labelColor());
    }
  }
  auto toolButton = [&](const UIButton::Ptr& button, const char* icon) {
    if (!button) return;
    button->setImage(theme.imageNamed(icon), UIControlStateNormal);
    button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  };
  toolButton(allStartBtn_, "dlmgr_allstart_icon");
  toolButton(allPauseBtn_, "dlmgr_allpause_icon");
  if (bottomBarBg_) bottomBarBg_->setImage(theme.imageNamed("dlmgr_bottom_bar_bg"));
  if (downloadingBottomToolbarImgVw_) downloadingBottomToolbarImgVw_->setImage(theme.imageNamed("dlmgr_bottom_bar_bg"));
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  // The reload makes the tables ask for their headers and rows again under the new theme. The
  // cached comic lists are not read anew here.
  for (const auto& table : {downloadedView_, downloadingView_}) {
    if (!table) continue;
    table->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
    table->reloadData();
  }
}

// ---------------------------------------------------------------- tabs

void DownloadManagerViewController::onSwitchToDownloadedButtonTap() { switchTab(true); }

void DownloadManagerViewController::onSwitchToDownloadingButtonTap() { switchTab(false); }

// Order matters here: the list being left is taken out of editing while isInDownloaded_ still
// names it, then the flag flips, and only then are lists read and rules applied, because those
// rules pick their list by the flag.
void DownloadManagerViewController::switchTab(bool toDownloaded) {
  if (isInDownloaded_ == toDownloaded) return;
  // Ends a slide still in progress, so a quick second tap doesn't run two opposite movements on
  // the same views.
  if (downloadingParentView_) downloadingParentView_->layer()->removeAllAnimations();
  if (downloadedView_) downloadedView_->layer()->removeAllAnimations();
  if (editBtn_ && editBtn_->isSelected()) {
    editBtn_->setSelected(false);
    const auto& leaving = isInDownloaded_ ? downloadedView_ : downloadingView_;
    if (leaving) leaving->setEditing(false, true);
  }

  const UIButton::Ptr chosen = toDownloaded ? downloadCompleteBtn_ : downloadingBtn_;
  const UIButton::Ptr other = toDownloaded ? downloadingBtn_ : downloadCompleteBtn_;
  // The selected states swap only when the highlight has finished moving. The completion holds the
  // buttons weakly, so it doesn't prolong their life.
  std::weak_ptr<UIButton> weakChosen = chosen, weakOther = other;
  auto highlight = segSelectedBgView_;
  UIView::animateWithDuration(
      kSwitchDuration,
      [highlight, chosen] {
        if (highlight && chosen) highlight->setCenter(chosen->center());
      },
      [weakChosen, weakOther](bool) {
        if (auto button = weakChosen.lock()) button->setSelected(true);
        if (auto button = weakOther.lock()) button->setSelected(false);
      });
  // Must precede the prepare calls: they run affirmDeleteButtonAvailable, which would otherwise
  // judge the edit button by the list being left.
  isInDownloaded_ = toDownloaded;

  if (toDownloaded) {
    prepareDownloadedCachedItems();
    prepareDownloadingCachedItems();
    if (downloadedView_) downloadedView_->reloadData();
    checkDownloadedEmptyHintView();
  } else {
    prepareDownloadingCachedItems();
    if (downloadingView_) downloadingView_->reloadData();
    checkDownloadingEmptyHintView();
  }

  // The downloaded list lives to the left of the downloading list.
  const CGFloat W = view()->bounds().size.width;
  // Finds the vertical centre of the area below the tabs. With a view 460 high and tabs ending at
  // 44, y is 44 + (460 - 44) / 2 = 252. Without a tab background, it is the middle of the whole
  // view.
  const CGFloat tabBottom = segBgView_ ? CGRectGetMaxY(segBgView_->frame()) : 0;
  const CGFloat y = tabBottom + (view()->bounds().size.height - tabBottom) / 2;
  if (downloadingParentView_ && downloadedView_) {
    const CGFloat containerWidth = downloadingParentView_->bounds().size.width;
    const CGFloat tableWidth = downloadedView_->bounds().size.width;
    if (toDownloaded) {
      // Both lists move right. With a view, container and table all 320 wide, the downloading
      // container's centre goes from 160 to 480 while the downloaded table's goes from -160 to
      // 160.
      UIViewAnimation::shrinkMoveBlowupViewFromPoint(*downloadingParentView_, CGPointMake(W / 2, y),
                                                     CGPointMake(containerWidth + W / 2, y), nullptr);
      UIViewAnimation::shrinkMoveBlowupViewFromPoint(*downloadedView_, CGPointMake(W / 2 - tableWidth, y),
                                                     CGPointMake(W / 2, y), nullptr);
    } else {
      // The mirror of the case above, both lists moving left: at the same widths the container's
      // centre goes from 480 to 160 and the table's from 160 to -160.
      UIViewAnimation::shrinkMoveBlowupViewFromPoint(*downloadingParentView_, CGPointMake(W / 2 + containerWidth, y),
                                                     CGPointMake(W / 2, y), nullptr);
      UIViewAnimation::shrinkMoveBlowupViewFromPoint(*downloadedView_, CGPointMake(W / 2, y),
                                                     CGPointMake(W / 2 - tableWidth, y), nullptr);
    }
  }
  affirmDeleteButtonAvailable();
}

// ---------------------------------------------------------------- lists and rules

void DownloadManagerViewController::prepareDownloadedCachedItems() {
  // A query that yields no value counts as an empty list, so the screen then shows the empty hint
  // instead of stale comics. Only the cache changes here; the caller has to reload the table and
  // check the hint.
  cachedDownloadedBookItems_ = DownloadManager::sharedManager()->queryDownloadedBookItems().value_or(
      std::vector<BookDownloadItem>{});
  affirmDeleteButtonAvailable();
}

void DownloadManagerViewController::prepareDownloadingCachedItems() {
  cachedDownloadingBookItems_ = DownloadManager::sharedManager()->queryDownloadingBookItems().value_or(
      std::vector<BookDownloadItem>{});
  affirmDeleteButtonAvailable();
  // The toolbar belongs to the downloading side and depends on whether this cache is empty, so it
  // is checked after each read. The downloaded counterpart has no such step.
  affirmDownloadingControlButtonVisible();
}

// Judges by the cache as it stands, so call it after prepareDownloadedCachedItems when the list
// may have changed.
void DownloadManagerViewController::checkDownloadedEmptyHintView() {
  applyEmptyHintRule(downloadedEmptyHintVw_, cachedDownloadedBookItems_.empty());
}

void DownloadManagerViewController::checkDownloadingEmptyHintView() {
  applyEmptyHintRule(downloadingEmptyHintVw_, cachedDownloadingBookItems_.empty());
}

void DownloadManagerViewController::applyEmptyHintRule(const std::weak_ptr<UIView>& weakHint, bool listIsEmpty) {
  auto hint = weakHint.lock();
  if (!hint) return;
  // The rule runs on every queue change (each chapter of a long "download
  // all"); a hint already in (or on its way to) the wanted state is left
  // alone, so it never flashes over a list that stays full.
  const bool shown = !hint->isHidden() && hint->alpha() > 0.99;
  const bool gone = hint->isHidden() || hint->alpha() < 0.01;
  // An empty list needs the hint shown, a filled one needs it gone. For example, a hidden hint
  // over an empty list passes this test and fades from 0 to 1, while a hidden hint over a filled
  // list stops here. The 0.01 margins spare an exact comparison of floating-point alpha values.
  if (listIsEmpty ? shown : gone) return;
  // The hint must be unhidden before fading in either direction, since a hidden view draws
  // nothing. Setting the starting alpha outside the animation gives the fade a defined start.
  hint->setHidden(false);
  hint->setAlpha(listIsEmpty ? 0 : 1);
  // In the downloaded table the hint is a sibling of the table's own rows and headers, which could
  // otherwise cover it.
  if (auto parent = hint->superview()) parent->bringSubviewToFront(hint);
  UIView::animateWithDuration(
      kSwitchDuration, [hint, listIsEmpty] { hint->setAlpha(listIsEmpty ? 1 : 0); },
      [weakHint](bool) {
        // Hidden only when the last rule applied left it transparent, so an
        // earlier animation's end never hides a hint shown since.
        if (auto view = weakHint.lock()) view->setHidden(view->alpha() < 0.01);
      });
}

// Editing is offered only while the visible list has comics. The start and pause buttons are
// touched only on the downloading tab, so their state is brought up to date when that tab is
// opened.
void DownloadManagerViewController::affirmDeleteButtonAvailable() {
  const bool hasDownloaded = !cachedDownloadedBookItems_.empty();
  const bool hasDownloading = !cachedDownloadingBookItems_.empty();
  const bool currentHasComics = isInDownloaded_ ? hasDownloaded : hasDownloading;
  if (editBtn_) editBtn_->setEnabled(currentHasComics);
  if (!isInDownloaded_) {
    if (allStartBtn_) allStartBtn_->setEnabled(hasDownloading);
    if (allPauseBtn_) allPauseBtn_->setEnabled(hasDownloading);
  }
  const auto& current = isInDownloaded_ ? downloadedView_ : downloadingView_;
  // Covers the last comic disappearing during editing: without this the table would stay in edit
  // mode with its button disabled, leaving no way to switch it off.
  if (!currentHasComics && current && current->isEditing()) {
    current->setEditing(false, true);
    if (editBtn_) editBtn_->setSelected(false);
  }
}

// The toolbar shows only while there are downloads and the table isn't being edited; otherwise it
// slides below the container and the table takes over its space. With a container 416 high and a
// toolbar of 44, top is 372 when visible and 416 when not.
void DownloadManagerViewController::affirmDownloadingControlButtonVisible() {
  if (!downloadingParentView_ || !downloadingView_) return;
  const CGFloat containerHeight = downloadingParentView_->bounds().size.height;
  const CGFloat toolbarHeight = downloadingBottomToolbarImgVw_ ? downloadingBottomToolbarImgVw_->frame().size.height : 0;
  const bool visible = !cachedDownloadingBookItems_.empty() && !downloadingView_->isEditing();
  const CGFloat top = visible ? containerHeight - toolbarHeight : containerHeight;
  auto table = downloadingView_;
  // The toolbar image must stay first, because bar[0] is the reference for the offsets of the
  // others. The animation captures copies of these pointers, so it doesn't depend on the screen.
  std::vector<UIView::Ptr> bar{downloadingBottomToolbarImgVw_, allStartBtn_, allPauseBtn_};
  UIView::animateWithDuration(kSwitchDuration, [table, bar, top] {
    CGRect frame = table->frame();
    frame.size.height = top - frame.origin.y;
    table->setFrame(frame);
    // Each piece keeps its offset from the toolbar's top edge.
    const CGFloat barTop = bar[0] ? bar[0]->frame().origin.y : top;
    // barTop was read before the loop because the first pass moves bar[0] itself. With the bar at
    // 416, a button at 422 and top at 372, the button lands at 372 + (422 - 416) = 378. Without a
    // toolbar image barTop equals top, so the buttons stay where they are.
    for (const auto& piece : bar) {
      if (!piece) continue;
      CGRect f = piece->frame();
      f.origin.y = top + (f.origin.y - barTop);
      piece->setFrame(f);
    }
  });
}

// ---------------------------------------------------------------- commands

void DownloadManagerViewController::onBackButtonTap() {
  // Dismissing can drop the last outside reference to the screen, so this one keeps it alive until
  // the method returns.
  auto keepAlive = sharedController();
  if (auto nav = navigationController()) {
    nav->dismissModalViewControllerAnimated(true);
  } else {
    dismissModalViewControllerAnimated(true);
  }
}

void DownloadManagerViewController::onBackToStoreButtonTap() {
  auto keepAlive = sharedController();
  // The store channel is selected before the dismissal starts, so the change is already made when
  // the modal screens go away. Without a shell the tap does nothing.
  if (auto shell = LibraryShellHooks::shellNavigation()) {
    shell->selectBottomBarChannel(kStoreChannel);
    shell->dismissRootModalViewControllerAnimated(true);
  }
}

void DownloadManagerViewController::showSummaryView() {
  // Called through the reader's delegate interface; with no shell available the request is
  // dropped.
  if (auto shell = LibraryShellHooks::shellNavigation()) shell->showRootModalChainViews();
}

// Deletes nothing itself: it toggles edit mode, with the button's selected state as the record of
// that mode. The other methods that end editing must therefore clear the selection too, or the
// next tap would go the wrong way.
void DownloadManagerViewController::onDeleteButtonTap() {
  if (!editBtn_) return;
  editBtn_->setSelected(!editBtn_->isSelected());
  const auto& table = isInDownloaded_ ? downloadedView_ : downloadingView_;
  if (table) {
    if (editBtn_->isSelected()) {
      // In UIKit a row swiped open for deletion already puts the table into editing. Switching it
      // off first, without animation, closes such a row so that the next call starts edit mode for
      // the whole table.
      table->setEditing(false, false);
      table->setEditing(true, true);
    } else {
      table->setEditing(false, true);
    }
    // Reloading every section makes the table ask for its headers again, which a change of edit
    // mode alone doesn't do. An empty table skips the call.
    std::set<long> sections;
    for (long s = 0; s < table->numberOfSections(); ++s) sections.insert(s);
    if (!sections.empty()) table->reloadSections(sections, UITableViewRowAnimationAutomatic);
  }
  if (isInDownloaded_) {
    checkDownloadedEmptyHintView();
  } else {
    checkDownloadingEmptyHintView();
    // Must follow setEditing, because the toolbar rule reads the table's editing state: entering
    // edit mode slides the toolbar away and leaving it brings it back.
    affirmDownloadingControlButtonVisible();
  }
}

// The reloads and hint checks use the lists already cached; nothing is queried again here. New
// lists come in through the prepare methods.
void DownloadManagerViewController::onStartAllDownloadsButtonTap() {
  auto keepAlive = sharedController();
  DownloadManager::sharedManager()->startAllDownloads();
  if (downloadedView_) downloadedView_->reloadData();
  if (downloadingView_) downloadingView_->reloadData();
  checkDownloadedEmptyHintView();
  checkDownloadingEmptyHintView();
}

// Although named for cancelling, it asks the manager to pause all downloads. It then refreshes
// both tables and hints from the cached lists, just as starting all does.
void DownloadManagerViewController::onCancelAllDownloadsButtonTap() {
  auto keepAlive = sharedController();
  DownloadManager::sharedManager()->pauseAllDownloads();
  if (downloadedView_) downloadedView_->reloadData();
  if (downloadingView_) downloadingView_->reloadData();
  checkDownloadedEmptyHintView();
  checkDownloadingEmptyHintView();
}
