/*
 * Loads a controller's view on demand and drives its appearance callbacks, rotation, containment
 * and modal presentation. Window root changes, presenting and dismissing run the same pair,
 * beginAppearanceTransition then endAppearanceTransition, around their view changes, and the
 * appearance_ state filters out repeated calls. Modal links are kept on the outermost container:
 * presented_ owns the controller above, while presenting_ points back weakly. Rotation starts from
 * a device orientation notification, whose observer is installed when the first controller is
 * constructed. It then walks the chain of presented controllers from the window's root.
 */
#include "ui/UIViewController.h"

#include <mutex>

#include "foundation/Log.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/ObjectLifetime.h"
#include "ui/LayoutLoader.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#if __has_include("ui/UINavigationItem.h")
#include "ui/UINavigationItem.h"
#define KL_HAS_NAVIGATION_ITEM 1
#endif

namespace {
// The window's root changed: move views and send the appearance callbacks.
void windowRootChanged(UIWindow& window, const UIViewController::Ptr& previous, const UIViewController::Ptr& current) {
  auto windowPtr = std::static_pointer_cast<UIWindow>(window.sharedView());
  // isViewLoaded comes first because view() would otherwise build a view just to remove it. A view
  // that is not directly in this window is left alone and gets no callbacks from here.
  if (previous && previous != current && previous->isViewLoaded()) {
    auto oldView = previous->view();
    if (oldView->superview().get() == &window) {
      previous->beginAppearanceTransition(false, false);
      oldView->removeFromSuperview();
      previous->endAppearanceTransition();
    }
  }
  if (!current) return;
  // Loads the view when needed, so viewDidLoad comes before viewWillAppear.
  auto view = current->view();
  view->setFrame(UIViewController::fullScreenFrame(windowPtr, current->wantsFullScreenLayout()));
  current->beginAppearanceTransition(true, false);
  // Index 0 places the root view beneath whatever the window already holds.
  if (view->superview().get() != &window) window.insertSubviewAtIndex(view, 0);
  current->endAppearanceTransition();
}

// Visits a controller before its children and skips the branches that are not visible. The
// starting controller is visited whatever its own state.
void forEachInRotation(const UIViewController::Ptr& c, const std::function<void(UIViewController&)>& fn) {
  if (!c) return;
  fn(*c);
  for (const auto& child : c->childViewControllers()) {
    if (child->isVisible()) forEachInRotation(child, fn);
  }
}
}  // namespace

void UIViewController::installWindowHook() {
  // Constructors call this each time; call_once keeps the hook and the observer from being
  // installed twice. The static token holds the registration after the lambda returns.
  static std::once_flag once;
  std::call_once(once, [] {
    UIWindow::setRootViewControllerHook(windowRootChanged);
    static ObserverToken orientationToken = NSNotificationCenter::defaultCenter().addObserver(
        UIDeviceOrientationDidChangeNotification, [](const NSNotification&) { attemptRotationToDeviceOrientation(); });
  });
}

UIViewController::UIViewController(std::string nibName) : nibName_(std::move(nibName)) { installWindowHook(); }

UIViewController::~UIViewController() {
  // Others may hold the view longer than the controller lives, so its link back is cleared.
  if (view_) view_->setViewControllerResponder({});
  ObjectLifetime::objectDidEnd(this);
}

// ---- View ----

UIView::Ptr UIViewController::view() {
  // view_ is set before viewDidLoad runs, so that callback may call view(). A loadView override
  // must not: view_ is still null there and the load would start again. An override that sets no
  // view gets a plain one.
  if (!view_) {
    loadView();
    if (!view_) setView(UIView::create(UIScreen::mainScreen().applicationFrame()));
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(UIView::Ptr view) {
  if (view_ == view) return;
  if (view_) view_->setViewControllerResponder({});
  view_ = std::move(view);
  // weak_from_this is empty until a shared_ptr owns the controller, so a view set from a
  // constructor gets no link back.
  if (view_) view_->setViewControllerResponder(weak_from_this());
}

void UIViewController::loadView() {
  if (!nibName_.empty() && LayoutLoader::layoutExists(nibName_)) {
    auto loaded = LayoutLoader::load(nibName_, this);
    if (loaded.ok()) {
      // Loading with this controller as owner may already have set view_ through the "view"
      // outlet; the first top-level view is used when it has not.
      if (!view_ && !loaded.value().empty()) setView(loaded.value().front());
      if (view_) return;
    } else {
      Log::warn() << "controller layout " << nibName_ << ": " << loaded.error().message;
    }
  } else if (!nibName_.empty()) {
    Log::warn() << "controller layout " << nibName_ << " not found; using a plain view";
  }
  // Reached without a layout name, when the layout is missing or fails to load, and when it yields
  // no view.
  setView(UIView::create(UIScreen::mainScreen().applicationFrame()));
}

void UIViewController::unloadViewIfHidden() {
  if (!view_ || view_->window()) return;
  // The next view() call loads afresh and runs viewDidLoad again, so that callback can run more
  // than once in a controller's life.
  setView(nullptr);
  viewDidUnload();
}

std::map<std::string, LayoutOwner::OutletSetter> UIViewController::outletBindings() {
  // The setter captures a plain this, so it must not be used after the controller is gone.
  return {{"view", [this](const UIView::Ptr& v) { setView(v); }}};
}

// ---- Appearance ----

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // A repeated call in the same direction returns before it reaches the children. Reversing
  // halfway is allowed: from Appearing, a disappear call sends viewWillDisappear although
  // viewDidAppear was not sent.
  if (appearing) {
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    view();
    // The state changes before the callback, so isVisible() is already true inside viewWillAppear
    // and a nested call returns early.
    appearance_ = Appearance::Appearing;
    lastAppearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    appearance_ = Appearance::Disappearing;
    lastAppearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
  // Finishes whichever direction was begun, with the animated flag saved then. With no transition
  // open it returns without touching the children.
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(lastAppearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(lastAppearanceAnimated_);
  } else {
    return;
  }
  for (const auto& child : appearanceChildren()) child->endAppearanceTransition();
}

// ---- Rotation ----

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
  return UIApplication::sharedApplication()->statusBarOrientation();
}

UIViewController::Ptr UIViewController::orientationDecider(const std::shared_ptr<UIWindow>& window) {
  if (!window) return nullptr;
  auto c = window->rootViewController();
  while (c) {
    auto next = c->presentedViewController();
    // Stops at the top of the chain, and also if a controller reports itself as presented, which
    // would loop forever.
    if (!next || next == c) break;
    c = next;
  }
  return c;
}

void UIViewController::attemptRotationToDeviceOrientation() {
  auto app = UIApplication::sharedApplication();
  auto window = app->keyWindow();
  auto decider = orientationDecider(window);
  if (!decider) return;
  const int device = UIDevice::currentDevice().orientation();
  // Positions such as face up or unknown have no matching interface orientation and leave the
  // interface as it is.
  if (!UIDeviceOrientationIsValidInterfaceOrientation(device)) return;
  // Device "landscape left" (3) is interface "landscape right" (3): the numbers agree.
  const auto target = static_cast<UIInterfaceOrientation>(device);
  const auto from = app->statusBarOrientation();
  if (target == from) return;
  unsigned allowed = decider->supportedInterfaceOrientations();
  // Controller and app delegate must both allow the target. An orientation's number is its bit
  // position in the mask, so orientation 3 is tested with 1 << 3, which is 8.
  if (auto delegate = app->delegate()) allowed &= delegate->supportedInterfaceOrientationsForWindow(*app, window);
  if (!decider->shouldAutorotate() || !(allowed & (1u << target))) return;

  constexpr double kRotationDuration = 0.3;
  // The chain is collected before the first callback and holds strong references, so a callback
  // that presents or dismisses does not change which controllers the later phases start from.
  std::vector<Ptr> chain;
  for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
    chain.push_back(c);
    if (c == decider) break;
  }
  for (const auto& c : chain)
    forEachInRotation(c, [&](UIViewController& vc) { vc.willRotateToInterfaceOrientation(target, kRotationDuration); });
  // Must come before the frames are set, because fullScreenFrame reads this orientation to decide
  // whether to swap width and height.
  app->setStatusBarOrientation(target);
  for (const auto& c : chain) {
    if (c->isViewLoaded() && c->view()->superview() == window)
      c->view()->setFrame(fullScreenFrame(window, c->wantsFullScreenLayout()));
    forEachInRotation(c, [&](UIViewController& vc) { vc.willAnimateRotationToInterfaceOrientation(target, kRotationDuration); });
  }
  for (const auto& c : chain)
    forEachInRotation(c, [&](UIViewController& vc) { vc.didRotateFromInterfaceOrientation(from); });
}

CGRect UIViewController::fullScreenFrame(const std::shared_ptr<UIWindow>& window, bool wantsFullScreenLayout) {
  // The swap relies on window bounds that keep their portrait size. With bounds of 320 x 480 and a
  // 20-point bar, landscape gives 480 x 320, then y = 20 and height 300; full-screen layout or a
  // hidden bar skips the last step.
  CGRect bounds = window ? window->bounds() : UIScreen::mainScreen().bounds();
  auto app = UIApplication::sharedApplication();
  if (UIInterfaceOrientationIsLandscape(app->statusBarOrientation()))
    std::swap(bounds.size.width, bounds.size.height);
  if (!wantsFullScreenLayout && !app->isStatusBarHidden()) {
    const double bar = UIScreen::mainScreen().statusBarHeight();
    bounds.origin.y += bar;
    bounds.size.height -= bar;
  }
  return bounds;
}

// ---- Memory ----

void UIViewController::didReceiveMemoryWarning() {}

// ---- Items ----

void UIViewController::setTitle(const std::string& title) {
  title_ = title;
#ifdef KL_HAS_NAVIGATION_ITEM
  // An item not made yet takes title_ when navigationItem() creates it.
  if (navigationItem_) navigationItem_->setTitle(title);
#endif
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
#ifdef KL_HAS_NAVIGATION_ITEM
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<UINavigationItem>();
    if (!title_.empty()) navigationItem_->setTitle(title_);
  }
#endif
  return navigationItem_;
}

// ---- Containment ----

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  // At each level a direct reference wins, then a parent that is itself a navigation controller;
  // otherwise the search moves up.
  for (const UIViewController* c = this; c;) {
    if (auto nav = c->navigationController_.lock()) return nav;
    auto parent = c->parent_.lock();
    if (!parent) break;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent)) return nav;
    c = parent.get();
  }
  return nullptr;
}

void UIViewController::addChildViewController(const Ptr& child) {
  if (!child || child.get() == this) return;
  // Adding an existing child again does nothing. A child of another parent is detached first, so
  // it does not stay in two children_ lists. The will-move callback runs before the lists change.
  if (child->parentViewController().get() == this) return;
  child->removeFromParentViewController();
  child->willMoveToParentViewController(sharedController());
  children_.push_back(child);
  child->parent_ = sharedController();
}

void UIViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  // The parent's list may hold the last strong reference; self keeps the object alive through the
  // erase and the callback.
  auto self = sharedController();
  std::erase(parent->children_, self);
  parent_.reset();
  navigationController_.reset();
  didMoveToParentViewController(nullptr);
}

// ---- Modal presentation ----

UIViewController::Ptr UIViewController::presentationHost() {
  // Climbs to the outermost container, where the modal links are kept; a controller without a
  // parent is its own host.
  Ptr c = sharedController();
  while (auto p = c->parentViewController()) c = p;
  return c;
}

UIViewController::Ptr UIViewController::presentedViewController() const {
  const UIViewController* c = this;
  // Keeps the ancestor alive while the raw pointer c refers to it.
  Ptr hold;
  while (auto p = c->parent_.lock()) {
    hold = p;
    c = hold.get();
  }
  return c->presented_;
}

UIViewController::Ptr UIViewController::presentingViewController() const {
  const UIViewController* c = this;
  Ptr hold;
  while (auto p = c->parent_.lock()) {
    hold = p;
    c = hold.get();
  }
  return c->presenting_.lock();
}

void UIViewController::presentModalViewController(const Ptr& controller, bool animated) {
  // The qualified name bypasses overrides of presentViewController, so an override that calls this
  // method does not call itself in a loop.
  UIViewController::presentViewController(controller, animated, nullptr);
}

void UIViewController::presentViewController(const Ptr& controller, bool animated, Completion completion) {
  presentCore(controller, animated, std::move(completion));
}

void UIViewController::presentCore(const Ptr& controller, bool animated, Completion completion) {
  // A refused request is logged and its completion is not called.
  if (!controller || controller->presenting_.lock() || controller->parentViewController()) {
    Log::warn() << "present: controller is missing or already shown";
    return;
  }
  Ptr host = presentationHost();
  // If A already presents B, asking A to present C attaches C to B's host.
  while (host->presented_) {
    // Something is already presented here: present over the top-most one.
    host = host->presented_->presentationHost();
  }
  if (host == controller) return;
  host->presented_ = controller;
  controller->presenting_ = host;

  auto hostView = host->isViewLoaded() ? host->view() : nullptr;
  auto window = hostView ? hostView->window() : nullptr;
  // With the host off screen, just the links are recorded: the controller's view is not loaded
  // here and no appearance callbacks are sent.
  if (!window || !host->isVisible()) {
    if (completion) completion();
    return;
  }
  auto view = controller->view();
  const CGRect frame = fullScreenFrame(window, controller->wantsFullScreenLayout());
  view->setFrame(frame);
  host->beginAppearanceTransition(false, animated);
  controller->beingPresented_ = true;
  controller->beginAppearanceTransition(true, animated);
  window->addSubview(view);

  // Weak references keep the pending completion from extending either controller's life. The
  // host's view is removed only if the presentation still stands; after an early dismissal it has
  // to stay in the window.
  std::weak_ptr<UIViewController> weakHost = host, weakPresented = controller;
  auto finish = [weakHost, weakPresented, completion = std::move(completion)] {
    auto h = weakHost.lock();
    auto p = weakPresented.lock();
    if (h && p && h->presented_ == p) {
      if (h->isViewLoaded()) h->view()->removeFromSuperview();
      h->endAppearanceTransition();
    }
    if (p) {
      p->beingPresented_ = false;
      p->endAppearanceTransition();
    }
    if (completion) completion();
  };
  if (animated) {
    // Starts one window height lower, then slides up: with a height of 480 and a final y of 20, it
    // starts at y = 500.
    view->setFrame(CGRectOffset(frame, 0, window->bounds().size.height));
    UIView::animateWithDuration(kModalTransitionDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                                [view, frame] { view->setFrame(frame); }, [finish](bool) { finish(); });
  } else {
    finish();
  }
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
  UIViewController::dismissViewControllerAnimated(animated, nullptr);
}

void UIViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
  Ptr host = presentationHost();
  // What lies above this controller goes first. With nothing above, its presenter dismisses it,
  // and with no presenter either the completion runs at once.
  if (host->presented_) {
    host->dismissCore(animated, std::move(completion));
  } else if (auto presenter = host->presenting_.lock()) {
    presenter->dismissCore(animated, std::move(completion));
  } else if (completion) {
    completion();
  }
}

void UIViewController::dismissCore(bool animated, Completion completion) {
  Ptr presented = presented_;
  if (!presented) {
    if (completion) completion();
    return;
  }
  // Everything above `presented` goes too; only the top-most one is seen leaving.
  std::vector<Ptr> chain{presented};
  while (auto next = chain.back()->presentationHost()->presented_) chain.push_back(next);
  // If this controller presents B and B presents C, the chain is B, C and top is C. The links are
  // cut before any callback runs, and the chain's strong references keep the controllers alive
  // meanwhile.
  Ptr top = chain.back();
  for (const auto& c : chain) {
    auto h = c->presentationHost();
    h->presented_ = nullptr;
    c->presenting_.reset();
  }
  presented_ = nullptr;
  Ptr self = sharedController();

  auto topView = top->isViewLoaded() ? top->view() : nullptr;
  auto window = topView ? topView->window() : nullptr;
  // When the top controller is off screen, the views are just removed and the completion runs,
  // without appearance callbacks.
  if (!window || !top->isVisible()) {
    for (const auto& c : chain)
      if (c->isViewLoaded()) c->view()->removeFromSuperview();
    if (completion) completion();
    return;
  }
  // Put this controller's view back under the leaving one.
  auto ownView = view();
  ownView->setFrame(fullScreenFrame(window, wantsFullScreenLayout()));
  // Placed below the leaving view, so it is uncovered as that view slides away.
  window->insertSubviewBelowSubview(ownView, topView);
  for (const auto& c : chain)
    if (c != top && c->isViewLoaded()) c->view()->removeFromSuperview();

  top->beingDismissed_ = true;
  top->beginAppearanceTransition(false, animated);
  beginAppearanceTransition(true, animated);
  // Strong captures, unlike in presentCore: the presented_ links that owned the leaving controller
  // are already cut, and it must live until its did-disappear callback.
  auto finish = [self, top, topView, completion = std::move(completion)] {
    topView->removeFromSuperview();
    top->beingDismissed_ = false;
    top->endAppearanceTransition();
    self->endAppearanceTransition();
    if (completion) completion();
  };
  if (animated) {
    const CGRect end = CGRectOffset(topView->frame(), 0, window->bounds().size.height);
    UIView::animateWithDuration(kModalTransitionDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                                [topView, end] { topView->setFrame(end); }, [finish](bool) { finish(); });
  } else {
    finish();
  }
}

// ---- Responder chain ----

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
  // Reads view_ directly, since view() would load one. Without a superview the chain goes on to
  // the parent, then to the presenter.
  if (view_) {
    if (auto s = view_->superview()) return s;
  }
  if (auto p = parent_.lock()) return p;
  if (auto p = presenting_.lock()) return p;
  return nullptr;
}
