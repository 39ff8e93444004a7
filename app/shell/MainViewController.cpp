/*
 * Keeps up to five channel screens in lazily filled slots and shows one of them above a bottom
 * bar. The first appearance creates the bar and puts the store on screen; later changes arrive
 * through the bar's after-switch block, which runs switchNavChannelFromChannel. The bar's
 * selectedIndex is the record of what is shown, and swipes, appearance forwarding and memory
 * release all read it. Slots can be emptied by a memory warning, so code that must not build a
 * channel reads the held controller, while code that needs one goes through navVCWithChannelType.
 */
#include "shell/MainViewController.h"

#include "QuoralSDK/Additions/CAAnimation+Blocks.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/Additions/UIView+Animation.h"
#include "common/ModalTransitionAnimation.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "shell/CatalogueServices.h"
#include "shell/CommunityServices.h"
#include "shell/ContentRefreshing.h"
#include "shell/LibraryServices.h"
#include "shell/SettingViewController.h"
#include "ui/CAAnimation.h"
#include "ui/CATransaction.h"
#include "ui/UIApplication.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"
#include "ui/UIScreen.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UIWindow.h"

namespace {

// Guards the indexing of channels_, whose slots run from 0 to 4; callers turn anything else, such
// as -1 or 5, into DravoBoutique.
bool validChannel(int channel) { return channel >= 0 && channel <= 4; }

}  // namespace

MainViewController::Ptr MainViewController::create() { return std::make_shared<MainViewController>(); }

MainViewController::MainViewController() : StatisticsViewController("MainViewController") {}

MainViewController::~MainViewController() = default;

// The recognizers, observers and bar blocks are owned by this controller, so they capture this
// weak pointer; a strong one would form a cycle and the controller would never be freed.
std::weak_ptr<MainViewController> MainViewController::weakSelf() {
  return std::static_pointer_cast<MainViewController>(sharedController());
}

// ---- Channels ----

UIViewController::Ptr MainViewController::makeRoot(int channel) const {
  UIViewController::Ptr root;
  switch (channel) {
    case Bookshelf:
      if (auto library = LibraryServices::shared()) root = library->bookshelfChannel();
      break;
    case BookStore:
      if (auto catalogue = CatalogueServices::shared()) root = catalogue->bookStoreChannel();
      break;
    case Plaza:
      if (auto community = CommunityServices::shared()) root = community->plazaChannel();
      break;
    case Setting: return std::make_shared<SettingViewController>();
    // Only DravoBoutique arrives here, because navVCWithChannelType has already replaced unknown
    // numbers with it.
    default:
      if (auto community = CommunityServices::shared()) root = community->boutiqueChannel();
      break;
  }
  // A channel whose layer registered nothing shows an empty screen.
  return root ? root : std::make_shared<StatisticsViewController>();
}

// A getter with side effects: an empty slot gets its root and navigation controller together, and
// the view is resized whether or not it was just built.
UIBGNavigationController::Ptr MainViewController::navVCWithChannelType(int channel) {
  if (!validChannel(channel)) channel = DravoBoutique;
  auto& slot = channels_[channel];
  if (!slot.nav) {
    slot.root = makeRoot(channel);
    slot.nav = UIBGNavigationController::initWithRootViewController(slot.root);
  }
  const CGRect bounds = view()->bounds();
  // Recomputed on each call, so a channel held since an earlier size follows the root's present
  // bounds; a root 568 high with a bar 50 high would leave 518.
  slot.nav->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - BottomNavigateBarViewController::kHeight));
  return slot.nav;
}

// Null until navVCWithChannelType has filled the slot, and again after releaseDeactivatedVC has
// emptied it.
UIViewController::Ptr MainViewController::controllerWithChannelType(int channel) const {
  if (!validChannel(channel)) channel = DravoBoutique;
  return channels_[channel].root;
}

UIBGNavigationController::Ptr MainViewController::heldNavWithChannelType(int channel) const {
  if (!validChannel(channel)) channel = DravoBoutique;
  return channels_[channel].nav;
}

UIBGNavigationController::Ptr MainViewController::bookShelfNC() { return navVCWithChannelType(Bookshelf); }
UIBGNavigationController::Ptr MainViewController::dravoChoiceNC() { return navVCWithChannelType(DravoBoutique); }
UIBGNavigationController::Ptr MainViewController::bookStoreNC() { return navVCWithChannelType(BookStore); }
UIBGNavigationController::Ptr MainViewController::plazaNC() { return navVCWithChannelType(Plaza); }
UIBGNavigationController::Ptr MainViewController::settingNC() { return navVCWithChannelType(Setting); }

std::shared_ptr<SettingViewController> MainViewController::settingVC() const {
  return std::dynamic_pointer_cast<SettingViewController>(channels_[Setting].root);
}

// Names the shown channel alone, and nothing while the bar does not exist. It reads the held
// controller so that asking about appearance never builds a channel.
std::vector<UIViewController::Ptr> MainViewController::appearanceChildren() const {
  if (!bottomNavBarVC_) return {};
  auto shown = heldNavWithChannelType(bottomNavBarVC_->selectedIndex());
  if (!shown) return {};
  return {shown};
}

// ---- View ----

void MainViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  swipeLeft_ = UISwipeGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto self = weak.lock()) self->onSwipeLeftEvent();
  });
  swipeLeft_->setDirection(UISwipeGestureRecognizerDirectionLeft);
  swipeLeft_->setCancelsTouchesInView(true);
  // Both recognizers use this controller as their delegate, so gestureRecognizerShouldBegin can
  // refuse either direction.
  swipeLeft_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
  view()->addGestureRecognizer(swipeLeft_);
  swipeRight_ = UISwipeGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto self = weak.lock()) self->onSwipeRightEvent();
  });
  swipeRight_->setDirection(UISwipeGestureRecognizerDirectionRight);
  swipeRight_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
  view()->addGestureRecognizer(swipeRight_);
  // Applied once by hand, since the observer registered next hears only later changes.
  setThemeInfo();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  // The stand-in application posts memory warnings without handing them
  // to each controller: the root screen listens itself.
  memoryObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidReceiveMemoryWarningNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->didReceiveMemoryWarning();
      });
}

void MainViewController::setThemeInfo() {
  auto label = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("MyBookshelf"));
  if (auto item = navigationItem()) item->setTitleView(label);
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

void MainViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  // The first appearance of this root screen builds the bar and the store
  // and fades the launch image; a later one (after a modal screen) does not.
  if (appearedOnce_) return;
  // Set before the building starts, so that work is done once in the controller's life.
  appearedOnce_ = true;
  initComponents();
  showLaunchImage();
}

void MainViewController::showLaunchImage() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  // Picks the image by screen height in points: 568 or more takes the tall one, 480 takes the
  // other.
  const bool tall = UIScreen::mainScreen().bounds().size.height >= 568;
  auto launch = UIImageView::create(window->bounds());
  launch->setImage(UIImage::imageNamed(tall ? "Default-568h@2x.png" : "Default.png"));
  // Placed on the window rather than on the root view, so it covers the bar and the store. The
  // window's reference keeps it alive; launchImageView_ is weak and becomes null once the fade has
  // removed it.
  window->addSubview(launch);
  launchImageView_ = launch;
  std::weak_ptr<UIImageView> weakLaunch = launch;
  UIViewAnimation::disappearWithCompletionBlock(*launch, [weakLaunch] {
    if (auto shown = weakLaunch.lock()) shown->removeFromSuperview();
  });
  UIViewAnimation::appearWithCompletionBlock(*view(), nullptr);
}

void MainViewController::initComponents() {
  auto root = view();
  // The bar and its blocks are set up once, while the store part below runs on each call.
  if (!bottomNavBarVC_) {
    bottomNavBarVC_ = BottomNavigateBarViewController::create();
    auto barView = bottomNavBarVC_->view();
    CGRect frame = barView->frame();
    // Pins the bar to the bottom edge: with a root 568 high and a bar 50 high, y is 518.
    frame.origin.y = root->bounds().size.height - frame.size.height;
    frame.size.width = root->bounds().size.width;
    barView->setFrame(frame);
    root->addSubview(barView);
    root->bringSubviewToFront(barView);
    auto weak = weakSelf();
    bottomNavBarVC_->setNavAfterSwitchBlock([weak](int from, int to) {
      if (auto self = weak.lock()) self->switchNavChannelFromChannel(from, to);
    });
    // A tap on the button of the channel already selected means refresh. The request goes to the
    // top of that channel's navigation stack, not to its root, and a top screen that is not a
    // ContentRefreshing ignores it.
    bottomNavBarVC_->setNavBeforeTapBlock([weak](int index) {
      auto self = weak.lock();
      if (!self || !self->bottomNavBarVC_ || index != self->bottomNavBarVC_->selectedIndex()) return;
      auto nav = self->heldNavWithChannelType(index);
      auto top = nav ? nav->topViewController() : nullptr;
      if (auto refreshing = std::dynamic_pointer_cast<ContentRefreshing>(top)) refreshing->performRefreshContent();
    });
  }
  auto store = bookStoreNC();
  root->addSubview(store->view());
  if (isVisible()) store->beginAppearanceTransition(true, false);
  if (auto button = bottomNavBarVC_->bookStoreBtn()) button->setSelected(true);
  // The store's view was added after the bar and would otherwise lie above it.
  root->bringSubviewToFront(bottomNavBarVC_->view());
}

// Swaps two channels: the old view sinks and is then removed, while the new one rises above it.
// The old channel is only looked up, so one already released is not rebuilt just to be hidden.
// When both numbers give the same controller, there is no sink and no disappearance, only the
// rise.
void MainViewController::switchNavChannelFromChannel(int from, int to) {
  auto root = view();
  auto oldNav = heldNavWithChannelType(from);
  auto newNav = navVCWithChannelType(to);
  CATransaction::begin();
  if (oldNav) oldNav->view()->layer()->removeAllAnimations();
  // Matters when the user returns to a channel that is still sinking: dropping its animations ends
  // the sink unfinished, and the finished check in the stop block then leaves the view on screen.
  newNav->view()->layer()->removeAllAnimations();

  if (isVisible()) {
    if (oldNav && oldNav != newNav) oldNav->beginAppearanceTransition(false, true);
    newNav->beginAppearanceTransition(true, true);
  }
  if (oldNav && oldNav != newNav) {
    // Held at its end until the stop block takes the old channel away.
    auto group = makeModalSinkAnimation(0.6, 0.0, kSinkDuration);
    group->setRemovedOnCompletion(false);
    // Weak because a memory warning may release the old channel while it is still sinking.
    std::weak_ptr<UIView> weakOld = oldNav->view();
    CAAnimationBlocks::setAnimationDidStartBlockAndAnimationDidStopBlock(
        *group, nullptr, [weakOld](CAAnimation&, bool finished) {
          auto oldView = weakOld.lock();
          if (!finished || !oldView) return;
          // The view leaves the screen before the held animation is dropped, so it does not flash
          // back at full size. Opacity returns to 1 so that the channel is visible when next
          // shown.
          oldView->removeFromSuperview();
          oldView->layer()->removeAnimationForKey("sink");
          oldView->layer()->setOpacity(1);
        });
    oldNav->view()->layer()->addAnimation(group, "sink");
  }

  auto newView = newNav->view();
  root->addSubview(newView);
  root->bringSubviewToFront(bottomNavBarVC_->view());
  // Rises from below the screen, overshoots by 3 % of its height, settles.
  addModalRiseAnimation(newView, 0.03, kBlowupDuration);
  CATransaction::commit();

  if (isVisible()) {
    // The transitions begun above are closed here at once, not when the 0.5 and 0.6 second
    // animations end.
    if (oldNav && oldNav != newNav) oldNav->endAppearanceTransition();
    newNav->endAppearanceTransition();
  }
}

// ---- Swipes ----

void MainViewController::onSwipeLeftEvent() {
  if (!bottomNavBarVC_) return;
  if (auto screen = std::dynamic_pointer_cast<StatisticsViewController>(
          controllerWithChannelType(bottomNavBarVC_->selectedIndex())))
    screen->onProcessLeftSwipeEvent(swipeLeft_);
}

void MainViewController::onSwipeRightEvent() {
  if (!bottomNavBarVC_) return;
  if (auto screen = std::dynamic_pointer_cast<StatisticsViewController>(
          controllerWithChannelType(bottomNavBarVC_->selectedIndex())))
    screen->onProcessRightSwipeEvent(swipeRight_);
}

bool MainViewController::gestureRecognizerShouldBegin(UIGestureRecognizer&) {
  // Only the bookshelf can refuse a swipe; with no library registered, swipes begin there too.
  if (bottomNavBarVC_ && bottomNavBarVC_->selectedIndex() == Bookshelf) {
    if (auto library = LibraryServices::shared()) return library->bookshelfChannelAcceptsSwipes();
  }
  return true;
}

// ---- Memory ----

void MainViewController::releaseDeactivatedVC() {
  // Before the bar exists the store counts as shown, since initComponents puts that channel up
  // first.
  const int shown = bottomNavBarVC_ ? bottomNavBarVC_->selectedIndex() : BookStore;
  for (int channel = 0; channel < static_cast<int>(channels_.size()); ++channel) {
    if (channel == shown) continue;
    auto& slot = channels_[channel];
    // The isViewLoaded test keeps view() from loading a view merely to take it away.
    if (slot.nav && slot.nav->isViewLoaded()) slot.nav->view()->removeFromSuperview();
    // Both members go together, because navVCWithChannelType looks only at nav when deciding
    // whether to build. The channel's navigation stack is lost, and its next use starts from a new
    // root.
    slot.nav.reset();
    slot.root.reset();
  }
}

void MainViewController::didReceiveMemoryWarning() {
  releaseDeactivatedVC();
  StatisticsViewController::didReceiveMemoryWarning();
}

// ---- Click types ----

void MainViewController::backToBookshelfView() {
  // A bookshelf that has not been built needs no reset, so the call is skipped when its slot is
  // empty.
  if (auto library = LibraryServices::shared(); library && channels_[Bookshelf].root)
    library->backToMyShelf(channels_[Bookshelf].root);
  if (bottomNavBarVC_ && bottomNavBarVC_->selectedIndex() != Bookshelf) bottomNavBarVC_->setSelectedIndex(Bookshelf);
}

void MainViewController::navigateByClickType(int clickType) {
  if (!bottomNavBarVC_) return;
  // The click types do not follow channel order: 8 is Plaza (3) and 9 is BookStore (2), so
  // clickType - 6 would swap those two.
  switch (clickType) {
    case 6: bottomNavBarVC_->setSelectedIndex(Bookshelf); break;
    case 7: bottomNavBarVC_->setSelectedIndex(DravoBoutique); break;
    case 8: bottomNavBarVC_->setSelectedIndex(Plaza); break;
    case 9: bottomNavBarVC_->setSelectedIndex(BookStore); break;
    default: break;
  }
}

void MainViewController::locatedTabstripByClickType(int clickType) {
  if (clickType < 10 || clickType > 13 || !bottomNavBarVC_) return;
  bottomNavBarVC_->setSelectedIndex(BookStore);
  // Called for its side effect: it fills the store's slot if a memory warning emptied it, so the
  // root passed on the next line is not null.
  bookStoreNC();
  if (auto catalogue = CatalogueServices::shared()) catalogue->locatedTabByClickType(channels_[BookStore].root, clickType);
}
