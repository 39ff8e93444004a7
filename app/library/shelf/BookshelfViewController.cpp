// The bookshelf channel screen: creation and observers, loading and the
// theme, the two pages and their switches, the edit and sync buttons, and
// the reactions to login, logout and the shelf synchronisation. The menu
// and the relayed swipes are in BookshelfChannelMenu.cpp.

#include "library/shelf/BookshelfViewController.h"

#include <cmath>

#include "QuoralSDK/Additions/UIView+Animation.h"
#include "common/LoginState.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/BookshelfView.h"
#include "library/shelf/MyBookshelfViewController.h"
#include "library/shelf/RecentlyReadViewController.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/BottomNavigateBarViewController.h"
#include "ui/CAAnimation.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationItem.h"
#include "ui/UIWindow.h"

BookshelfViewController::Ptr BookshelfViewController::create() {
  auto screen = std::make_shared<BookshelfViewController>();
  // Cannot be done in the constructor: weakSelf() needs the shared pointer that exists only after
  // make_shared.
  screen->observeNotifications();
  return screen;
}

BookshelfViewController::BookshelfViewController() : StatisticsViewController("BookshelfViewController") {
  // Done here so that the type is known to the loader before this screen's layout is loaded.
  ThemeImageView::registerWithLayoutLoader();
}

// Takes back what was placed in views that can outlive this screen: the recogniser in the window,
// the popup and the two page views.
BookshelfViewController::~BookshelfViewController() {
  closeMenuAtOnce();
  if (navTitleVw_ && navItemTapGesture_) navTitleVw_->removeGestureRecognizer(navItemTapGesture_);
  auto window = gestureWindow_.lock();
  auto recogniser = gestureInMainWindow_.lock();
  if (window && recogniser) window->removeGestureRecognizer(recogniser);
  if (navPopupVw_) navPopupVw_->removeFromSuperview();
  if (myBookshelfVC_) {
    // Asking for view() could load it just to remove it, so isViewLoaded() is checked first.
    if (myBookshelfVC_->isViewLoaded()) myBookshelfVC_->view()->removeFromSuperview();
  }
  if (recentlyReadVC_) {
    if (recentlyReadVC_->isViewLoaded()) recentlyReadVC_->view()->removeFromSuperview();
    // The page may be held elsewhere, so its link to this screen is cut.
    recentlyReadVC_->setParentVC({});
  }
}

// Callbacks keep this weak pointer and lock it when they run, so that observers, gestures and
// animations do not keep the screen alive. Like sharedController(), it needs a shared owner.
std::weak_ptr<BookshelfViewController> BookshelfViewController::weakSelf() {
  return std::static_pointer_cast<BookshelfViewController>(sharedController());
}

// An empty user ID means that nobody is logged in.
bool BookshelfViewController::isUserLogined() { return !LoginState::userID().empty(); }

void BookshelfViewController::observeNotifications() {
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  // The helper captures by reference but is used only within this function; the stored callback
  // copies the weak pointer and the method, which it needs later.
  auto on = [&](const char* name, void (BookshelfViewController::*method)()) {
    observers_.push_back(center.addObserver(name, [weak, method](const NSNotification&) {
      if (auto self = weak.lock()) ((*self).*method)();
    }));
  };
  on(UserLoginNotificationKey, &BookshelfViewController::onUserLogin);
  on(UserLogoutNotificationKey, &BookshelfViewController::onUserLogout);
  on(BookshelfRequestingNotification, &BookshelfViewController::onBookshelfRequesting);
  on(BookshelfRequestedNotification, &BookshelfViewController::onBookshelfRequested);
  // Leaving the app or changing the main channel ends editing. The handler returns early when
  // nothing is being edited, so these events may come at any time.
  on(AppDidEnterBackgroundNotificationKey, &BookshelfViewController::cancelEditingModeAndSetButtonStyle);
  on(MainChannelDidChangedNotificationKey, &BookshelfViewController::cancelEditingModeAndSetButtonStyle);
}

// Extends the base class's bindings. The keys must equal the outlet names in the layout; an outlet
// the layout does not fill stays null, which is why its users check for that.
std::map<std::string, LayoutOwner::OutletSetter> BookshelfViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["editBtn"] = bind(editBtn_);
  bindings["refreshBtn"] = bind(refreshBtn_);
  bindings["navTitleVw"] = bind(navTitleVw_);
  bindings["navTitleLabel"] = bind(navTitleLabel_);
  bindings["navTitleImageVw"] = bind(navTitleImageVw_);
  bindings["navPopupVw"] = bind(navPopupVw_);
  bindings["dropItemBg"] = bind(dropItemBg_);
  bindings["myBookshelfBtn"] = bind(myBookshelfBtn_);
  bindings["recentlyReadBtn"] = bind(recentlyReadBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> BookshelfViewController::actionBindings() {
  auto weak = weakSelf();
  // Adapts a method without arguments to the layout's callback form, dropping the sender and the
  // event.
  auto action = [weak](void (BookshelfViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"onEditButtonTap:", action(&BookshelfViewController::onEditButtonTap)},
      {"onSyncButtonTap:", action(&BookshelfViewController::onSyncButtonTap)},
      {"onMyBookshelfButtonTap:", action(&BookshelfViewController::onMyBookshelfButtonTap)},
      {"onRecentlyReadButtonTap:", action(&BookshelfViewController::onRecentlyReadButtonTap)},
  };
}

// ---------------------------------------------------------------- loading

void BookshelfViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setImageTheme();
  });
  auto shelf = BookshelfManager::sharedManager();
  // From now on this screen handles login and logout for the shelf.
  shelf->removeLoginAndLogoutObserver();
  setImageTheme();
  if (navTitleImageVw_) navTitleImageVw_->setImageName("navitem_more_corner");
  if (dropItemBg_) dropItemBg_->setImageName("bookshelf_nav_popup_bg");
  const auto items = shelf->queryAllItems();
  // A sync that began before the view was loaded announced itself while refreshBtn_ was still
  // null, so the spin is started by hand here. A failed query counts as an empty shelf. In the
  // remaining cases a logged-in user gets a new request.
  if ((!items || items->empty()) && shelf->isSyncing()) {
    onBookshelfRequesting();
  } else if (isUserLogined()) {
    shelf->requestRemoteData();
  }
  initComponents();
}

// Moves the loaded outlets into the navigation bar and puts the shelf page on screen. The recently
// read page's view is added later, on the first switch to it.
void BookshelfViewController::initComponents() {
  if (refreshBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(refreshBtn_));
  if (editBtn_) navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(editBtn_));
  if (navTitleVw_) navigationItem()->setTitleView(navTitleVw_);
  if (navTitleLabel_) navTitleLabel_->setText(NSLocalizedString("MyBookshelf"));
  if (myBookshelfBtn_) myBookshelfBtn_->setTitle(NSLocalizedString("MyBookshelf"), UIControlStateNormal);
  if (recentlyReadBtn_) recentlyReadBtn_->setTitle(NSLocalizedString("RecentlyRead"), UIControlStateNormal);
  if (navTitleVw_) {
    auto weak = weakSelf();
    navItemTapGesture_ = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
      if (auto self = weak.lock()) self->onNavItemTitleTap();
    });
    navTitleVw_->setUserInteractionEnabled(true);
    navTitleVw_->addGestureRecognizer(navItemTapGesture_);
  }
  auto shelfPage = myBookshelfVC();
  shelfPage->view()->setFrame(view()->bounds());
  shelfPage->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view()->addSubview(shelfPage->view());
  // Set before the next call, which uses it to choose the page to ask.
  navType_ = 0;
  determineAndSetEditBtnVisible();
}

// Used at load time and on each theme change, so it must be repeatable: it only replaces images
// and colours, and skips outlets that are null.
void BookshelfViewController::setImageTheme() {
  auto& theme = ThemeManager::sharedInstance();
  // Without a background image the present background colour stays.
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  if (editBtn_) {
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_btn_icon"), UIControlStateNormal);
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_btn_highlighted_icon"), UIControlStateHighlighted);
    editBtn_->setImage(theme.imageNamed("bookshelf_edit_opened_btn_highlighted_icon"), UIControlStateSelected);
    editBtn_->setBackgroundImage(theme.imageNamed("navitem_btn_selected_bg"), UIControlStateSelected);
  }
  if (refreshBtn_) {
    refreshBtn_->setImage(theme.imageNamed("navitem_refresh_btn_icon"), UIControlStateNormal);
    refreshBtn_->setImage(theme.imageNamed("navitem_refresh_btn_highlighted_icon"), UIControlStateHighlighted);
  }
  // The entries' backgrounds stretch between rounded ends.
  auto stretched = [&theme](const char* name) {
    // The left 8 points keep their shape while the image widens; a top cap of 0 means no
    // stretching in height. A missing image is passed on as null.
    auto image = theme.imageNamed(name);
    return image ? image->stretchableImageWithLeftCapWidth(8, 0) : image;
  };
  for (const auto& entry : {myBookshelfBtn_, recentlyReadBtn_}) {
    if (!entry) continue;
    entry->setBackgroundImage(stretched("bookshelf_nav_popup_btn_bg"), UIControlStateNormal);
    entry->setBackgroundImage(stretched("bookshelf_nav_popup_btn_selected_bg"), UIControlStateSelected);
    entry->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    entry->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
  }
  if (navTitleLabel_) {
    navTitleLabel_->setTextColor(theme.titleColor());
    theme.setShadowInfo(*navTitleLabel_);
  }
  if (navTitleImageVw_) navTitleImageVw_->themeChanged();
  if (dropItemBg_) dropItemBg_->themeChanged();
}

void BookshelfViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  // The page views are added as plain subviews, so the call is handed on here, and only to the
  // page that navType_ selects.
  if (navType_ == 0) {
    myBookshelfVC()->viewWillAppear(animated);
  } else {
    recentlyReadVC()->viewWillAppear(animated);
  }
}

void BookshelfViewController::viewWillDisappear(bool animated) {
  StatisticsViewController::viewWillDisappear(animated);
  closeMenuAtOnce();
}

void BookshelfViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  if (navType_ == 0) {
    myBookshelfVC()->viewDidAppear(animated);
  } else {
    recentlyReadVC()->viewDidAppear(animated);
  }
  // The shelf or the reading list may have changed while the screen was away, so the edit button
  // is judged again.
  determineAndSetEditBtnVisible();
}

// ---------------------------------------------------------------- pages

std::shared_ptr<MyBookshelfViewController> BookshelfViewController::myBookshelfVC() {
  if (!myBookshelfVC_) myBookshelfVC_ = MyBookshelfViewController::initWithParentVC(weakSelf().lock());
  return myBookshelfVC_;
}

std::shared_ptr<RecentlyReadViewController> BookshelfViewController::recentlyReadVC() {
  if (!recentlyReadVC_) recentlyReadVC_ = RecentlyReadViewController::initWithParentVC(weakSelf().lock());
  return recentlyReadVC_;
}

bool BookshelfViewController::isGridEditing() {
  auto grid = myBookshelfVC()->bookshelfView();
  // A page without a grid counts as not editing.
  return grid && grid->isEditingMode();
}

void BookshelfViewController::performRefreshContent() {
  if (navType_ == 0) {
    myBookshelfVC()->performRefreshContent();
  } else {
    recentlyReadVC()->performRefreshContent();
  }
}

// Fades the button in or out. Without the button the call does nothing.
void BookshelfViewController::setSyncButtonVisible(bool visible) {
  if (!refreshBtn_) return;
  auto button = refreshBtn_;
  std::weak_ptr<UIButton> weakButton = button;
  // Shown in both cases, as a hidden button could not be seen fading. The starting alpha is also
  // set explicitly, so the fade runs its full range whatever state came before.
  button->setHidden(false);
  button->setAlpha(visible ? 0 : 1);
  UIView::animateWithDuration(kFadeSeconds, [button, visible] { button->setAlpha(visible ? 1 : 0); },
                              [weakButton, visible](bool) {
                                // Hidden at the end unless a later switch showed it again.
                                auto b = weakButton.lock();
                                if (b && !visible && b->alpha() < 0.01) b->setHidden(true);
                              });
}

// Returns to the shelf page. No login is asked for here, unlike in switchToRecentlyReadView(), so
// onUserLogout() can use it.
void BookshelfViewController::switchToBookshelfView() {
  if (navType_ == 0) return;
  if (navTitleLabel_) navTitleLabel_->setText(NSLocalizedString("MyBookshelf"));
  if (editBtn_) editBtn_->setSelected(false);
  auto recent = recentlyReadVC();
  // Editing belongs to the page being left and is ended before navType_ changes, since the edit
  // button serves both pages.
  if (recent->isInEditing()) recent->cancelEditingMode();
  navType_ = 0;
  if (myBookshelfBtn_) myBookshelfBtn_->setSelected(true);
  if (recentlyReadBtn_) recentlyReadBtn_->setSelected(false);
  auto shelfView = myBookshelfVC()->view();
  if (!shelfView->superview()) {
    shelfView->setFrame(view()->bounds());
    view()->addSubview(shelfView);
  }
  // Both pages must be visible during the slide; slidePages() hides the one that leaves when its
  // animation ends.
  shelfView->setHidden(false);
  recent->view()->setHidden(false);
  setSyncButtonVisible(true);
  determineAndSetEditBtnVisible();
  slidePages(true);
}

// Opens the recently read page only for a logged-in user; a refused login leaves the shelf page
// and all buttons as they were.
void BookshelfViewController::switchToRecentlyReadView() {
  if (navType_ == 1) return;
  auto weak = weakSelf();
  auto context = AppContext::sharedContext();
  if (!context) return;
  context->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    // Checked again because the answer can come much later, when the screen is gone or another tap
    // has already made the switch.
    if (!self || !loggedIn || self->navType_ == 1) return;
    if (self->navTitleLabel_) self->navTitleLabel_->setText(NSLocalizedString("RecentlyRead"));
    if (self->editBtn_) self->editBtn_->setSelected(false);
    if (self->isGridEditing()) {
      self->myBookshelfVC()->bookshelfView()->cancelEditingMode();
      // Starting to edit the shelf disabled the refresh button, so it is enabled again along with
      // the end of editing.
      self->setRefreshButtonEnabled(true);
    }
    self->navType_ = 1;
    if (self->myBookshelfBtn_) self->myBookshelfBtn_->setSelected(false);
    if (self->recentlyReadBtn_) self->recentlyReadBtn_->setSelected(true);
    auto recent = self->recentlyReadVC();
    auto recentView = recent->view();
    if (!recentView->superview()) {
      recentView->setFrame(self->view()->bounds());
      self->view()->addSubview(recentView);
    }
    recentView->setHidden(false);
    self->myBookshelfVC()->view()->setHidden(false);
    self->setSyncButtonVisible(false);
    self->determineAndSetEditBtnVisible();
    self->slidePages(false);
    // Comes last, when the page's view is loaded, in place and on its way in.
    recent->chechAndRefreshWhenEmpty();
  });
}

// Moves both pages sideways at once, with the shelf on the left and the recently read page on the
// right. In bounds 320 wide with pages of the same width, the centre is x = 160, the shelf leaves
// to -160 and the other page to 480.
void BookshelfViewController::slidePages(bool toMyShelf) {
  const CGRect b = view()->bounds();
  const CGPoint centre = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
  auto shelfPage = myBookshelfVC();
  auto recent = recentlyReadVC();
  auto shelfView = shelfPage->view();
  auto recentView = recent->view();
  const double shelfWidth = shelfView->bounds().size.width;
  const double recentWidth = recentView->bounds().size.width;
  std::weak_ptr<MyBookshelfViewController> weakShelf = shelfPage;
  std::weak_ptr<RecentlyReadViewController> weakRecent = recent;
  if (toMyShelf) {
    UIViewAnimation::shrinkMoveBlowupViewFromPoint(*shelfView, CGPointMake(centre.x - shelfWidth, centre.y), centre,
                                                   nullptr);
    // Only the leaving page has a completion step: it is hidden once out of sight, and
    // scroll-to-top passes to the page now shown, so that one page at a time has it. Weak pointers
    // allow for pages destroyed during the slide.
    UIViewAnimation::shrinkMoveBlowupViewFromPoint(
        *recentView, centre, CGPointMake(centre.x + recentWidth, centre.y), [weakShelf, weakRecent] {
          auto leaving = weakRecent.lock();
          if (leaving) {
            leaving->view()->setHidden(true);
            leaving->setScrollToTop(false);
          }
          if (auto shown = weakShelf.lock()) shown->setScrollToTop(true);
        });
  } else {
    UIViewAnimation::shrinkMoveBlowupViewFromPoint(
        *shelfView, centre, CGPointMake(centre.x - shelfWidth, centre.y), [weakShelf, weakRecent] {
          if (auto leaving = weakShelf.lock()) {
            leaving->view()->setHidden(true);
            leaving->setScrollToTop(false);
          }
          if (auto shown = weakRecent.lock()) shown->setScrollToTop(true);
        });
    UIViewAnimation::shrinkMoveBlowupViewFromPoint(*recentView, CGPointMake(centre.x + recentWidth, centre.y), centre,
                                                   nullptr);
  }
}

// ---------------------------------------------------------------- buttons

void BookshelfViewController::determineAndSetEditBtnVisible() {
  if (!editBtn_) return;
  bool editable = false;
  if (navType_ == 0) {
    auto grid = myBookshelfVC()->bookshelfView();
    // A grid that does not exist yet counts as empty.
    editable = grid && !grid->isBookCoverEmpty();
  } else {
    editable = !recentlyReadVC()->isRecentlyReadEmpty();
  }
  editBtn_->setEnabled(editable);
}

// This and the next setters ignore a missing button, so they can be called before the layout is
// loaded.
void BookshelfViewController::setEditButtonEnabled(bool enabled) {
  if (editBtn_) editBtn_->setEnabled(enabled);
}

void BookshelfViewController::setEditButtonSelected(bool selected) {
  if (editBtn_) editBtn_->setSelected(selected);
}

void BookshelfViewController::setRefreshButtonEnabled(bool enabled) {
  if (refreshBtn_) refreshBtn_->setEnabled(enabled);
}

void BookshelfViewController::stopRefreshButtonSpin() {
  // Removes every animation on the layer, not just the one under kSpinKey, and leaves the enabled
  // state alone.
  if (refreshBtn_) refreshBtn_->layer()->removeAllAnimations();
}

void BookshelfViewController::onEditButtonTap() {
  if (!editBtn_) return;
  // The button's selected state is switched first and then decides below whether editing starts or
  // ends.
  editBtn_->setSelected(!editBtn_->isSelected());
  const bool selected = editBtn_->isSelected();
  if (navType_ == 0) {
    if (!selected) {
      // The shared routine is used because leaving shelf editing must also enable the refresh
      // button and restart the timed sync.
      cancelEditingModeAndSetButtonStyle();
      return;
    }
    if (auto grid = myBookshelfVC()->bookshelfView()) grid->beginEditingMode();
    setRefreshButtonEnabled(false);
    stopRefreshButtonSpin();
    auto shelf = BookshelfManager::sharedManager();
    // Neither the timed nor the running sync goes on while the shelf is edited;
    // cancelEditingModeAndSetButtonStyle() starts the timer again.
    shelf->cancelTimingSyncRequest();
    shelf->cancelCurrentSyncRequest();
  } else if (selected) {
    recentlyReadVC()->beginEditingMode();
  } else {
    recentlyReadVC()->cancelEditingMode();
  }
}

void BookshelfViewController::cancelEditingModeAndSetButtonStyle() {
  if (navType_ == 1) {
    auto recent = recentlyReadVC();
    if (!recent->isInEditing()) return;
    setEditButtonSelected(false);
    recent->cancelEditingMode();
    return;
  }
  // Without this check, an event arriving outside editing would enable a refresh button that a
  // running sync had disabled, and would start the timer again.
  if (!isGridEditing()) return;
  setEditButtonSelected(false);
  myBookshelfVC()->bookshelfView()->cancelEditingMode();
  setRefreshButtonEnabled(true);
  BookshelfManager::sharedManager()->startTimingSyncRequest();
}

void BookshelfViewController::onSyncButtonTap() {
  // Counts the tap itself, even if there is no context and nothing is synchronised.
  Analytics::sharedInstance().event("Click_SynBookshelf");
  auto context = AppContext::sharedContext();
  if (!context) return;
  // Whatever the gate answers, the shelf synchronises (for the device when
  // nobody logged in).
  context->userLoginWithBlock([](bool) { BookshelfManager::sharedManager()->requestRemoteData(); });
}

// ---------------------------------------------------------------- notifications

void BookshelfViewController::onBookshelfRequesting() {
  if (!refreshBtn_) return;
  // Clears an earlier spin before the login check, so a sync without a user leaves the button
  // still and enabled.
  refreshBtn_->layer()->removeAllAnimations();
  if (!isUserLogined()) return;
  refreshBtn_->setEnabled(false);
  auto spin = CABasicAnimation::animationWithKeyPath("transform");
  // One cycle is half a turn, from minus 180 degrees to none, and takes kSpinSeconds.
  spin->setFromValue(CATransform3DMakeRotation(-M_PI, 0, 0, 1));
  spin->setToValue(CATransform3DIdentity);
  spin->setDuration(kSpinSeconds);
  spin->setRepeatCount(HUGE_VALF_REPEAT);  // endless
  // The animation has no end of its own; it stops when removeAllAnimations() is called here, in
  // stopRefreshButtonSpin() or in onBookshelfRequested().
  spin->setRemovedOnCompletion(false);
  refreshBtn_->layer()->addAnimation(spin, kSpinKey);
}

void BookshelfViewController::onBookshelfRequested() {
  if (refreshBtn_) {
    refreshBtn_->layer()->removeAllAnimations();
    refreshBtn_->setEnabled(true);
  }
  // The sync may have brought the first books or removed the last ones, which decides whether
  // editing is possible.
  determineAndSetEditBtnVisible();
}

// Clears the entries held before the login and then refreshes both pages. The deletion has to come
// first, or the pages would read the old entries again.
void BookshelfViewController::onUserLogin() {
  auto shelf = BookshelfManager::sharedManager();
  shelf->deleteAllItemsAndNotifyChanged(true);
  myBookshelfVC()->performRefreshContent();
  recentlyReadVC()->performRefreshContent();
  determineAndSetEditBtnVisible();
}

void BookshelfViewController::onUserLogout() {
  // The recently read page is open only to logged-in users, so the shelf page is brought back
  // first.
  switchToBookshelfView();
  auto shelf = BookshelfManager::sharedManager();
  // Cancelled before the deletion, so that an answer still under way for the old user does not
  // fill the cleared shelf again.
  shelf->cancelCurrentSyncRequest();
  shelf->deleteAllItemsAndNotifyChanged(true);
  myBookshelfVC()->performRefreshContent();
  determineAndSetEditBtnVisible();
}
