/*
 * Keeps the state of the one application object and turns the host's life-cycle calls into a
 * delegate call followed by a notification. Windows report when they are shown, hidden or made
 * key, and the key window recorded from that decides where actions without a target start.
 * Launching ends in becomeActive, entering the background resigns first, and entering the
 * foreground ends active again; these moves between states return early when the current state
 * does not fit. Windows are held weakly, the delegate strongly.
 */
#include "ui/UIApplication.h"

#include <algorithm>
#include <cctype>

#include "foundation/NSNotificationCenter.h"
#include "foundation/ProcessMemory.h"
#include "graphics/ScaledImageCache.h"
#include "graphics/UIImage.h"
#include "ui/UIEvent.h"
#include "ui/UIScreen.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"

namespace {
std::string lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Sends the notification with the application as its object; without user info, observers get a
// null Json.
void post(const char* name, Json userInfo = nullptr) {
  NSNotificationCenter::defaultCenter().postNotificationName(name, UIApplication::sharedApplication().get(),
                                                             std::move(userInfo));
}
}  // namespace

UIApplication::Ptr UIApplication::sharedApplication() {
  static const Ptr app = std::make_shared<UIApplication>();
  return app;
}

// ---- Windows ---------------------------------------------------------------------

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
  std::vector<std::shared_ptr<UIWindow>> list;
  // A window may have been destroyed without being reported hidden, so expired entries are skipped
  // here; the list itself is pruned only when a window is shown or hidden.
  for (const auto& w : windows_)
    if (auto window = w.lock()) list.push_back(window);
  return list;
}

void UIApplication::windowDidBecomeVisible(const std::shared_ptr<UIWindow>& window) {
  // Removing the window before appending it keeps it listed once and moves a window shown again to
  // the end, which counts as the front. With A, B listed, showing A gives B, A.
  std::erase_if(windows_, [&](const std::weak_ptr<UIWindow>& w) { return w.expired() || w.lock() == window; });
  windows_.push_back(window);
}

void UIApplication::windowDidBecomeHidden(const std::shared_ptr<UIWindow>& window) {
  std::erase_if(windows_, [&](const std::weak_ptr<UIWindow>& w) { return w.expired() || w.lock() == window; });
  if (keyWindow_.lock() == window) {
    // The front-most remaining window becomes key.
    keyWindow_.reset();
    // Expired entries were erased above, so the last one is a live window. With no window left,
    // the key window stays empty and sendAction starts at the application.
    if (!windows_.empty()) keyWindow_ = windows_.back();
  }
}

void UIApplication::windowDidBecomeKey(const std::shared_ptr<UIWindow>& window) { keyWindow_ = window; }

// ---- Status bar --------------------------------------------------------------------

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated) {
  (void)animated;
  // Setting the current orientation again posts nothing.
  if (orientation == statusBarOrientation_) return;
  const UIInterfaceOrientation old = statusBarOrientation_;
  // Observers of this notification still read the old value from statusBarOrientation() and find
  // the new one in the user info. After the assignment it is the reverse, so each notification
  // gives access to both values.
  post(UIApplicationWillChangeStatusBarOrientationNotification,
       Json{{UIApplicationStatusBarOrientationUserInfoKey, static_cast<int>(orientation)}});
  statusBarOrientation_ = orientation;
  post(UIApplicationDidChangeStatusBarOrientationNotification,
       Json{{UIApplicationStatusBarOrientationUserInfoKey, static_cast<int>(old)}});
}

void UIApplication::setStatusBarHidden(bool hidden, bool animated) {
  (void)animated;
  statusBarHidden_ = hidden;
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool animated) {
  (void)animated;
  statusBarStyle_ = style;
}

CGRect UIApplication::statusBarFrame() const {
  if (statusBarHidden_) return CGRectZero;
  const CGRect screen = UIScreen::mainScreen().bounds();
  const double h = UIScreen::mainScreen().statusBarHeight();
  // The frame is in the screen's fixed portrait space, so in landscape the bar is a tall strip
  // whose thickness is its width. On a 320 by 480 screen with a height of 20, upside down gives
  // (0, 460, 320, 20) and landscape right gives (300, 0, 20, 480).
  switch (statusBarOrientation_) {
    case UIInterfaceOrientationPortraitUpsideDown: return CGRectMake(0, screen.size.height - h, screen.size.width, h);
    // Landscape right turns the interface's top to the screen's right edge
    // (the home button on the right), landscape left to its left edge.
    case UIInterfaceOrientationLandscapeRight: return CGRectMake(screen.size.width - h, 0, h, screen.size.height);
    case UIInterfaceOrientationLandscapeLeft: return CGRectMake(0, 0, h, screen.size.height);
    default: return CGRectMake(0, 0, screen.size.width, h);
  }
}

// ---- URLs --------------------------------------------------------------------------

bool UIApplication::openURL(const NSURL& url) {
  // Recorded before the lookup, so URLs that no handler takes are listed too.
  openedURLs_.push_back(url.absoluteString());
  auto it = urlHandlers_.find(lower(url.scheme()));
  if (it == urlHandlers_.end() || !it->second) return false;
  // Copy: the handler may register or remove handlers.
  URLHandler handler = it->second;
  return handler(url);
}

bool UIApplication::canOpenURL(const NSURL& url) const {
  // Presence in the map is enough, since registerURLHandler never stores an empty handler. The
  // handler is not asked, so openURL may still return false.
  return urlHandlers_.count(lower(url.scheme())) > 0;
}

void UIApplication::registerURLHandler(const std::string& scheme, URLHandler handler) {
  if (handler) urlHandlers_[lower(scheme)] = std::move(handler);
  else urlHandlers_.erase(lower(scheme));
}

// ---- Push ----------------------------------------------------------------------------

void UIApplication::registerForRemoteNotificationTypes(unsigned types) { remoteNotificationTypes_ = types; }

void UIApplication::deliverDeviceToken(const Data& token) {
  // The local copy keeps the delegate alive through the call even if it replaces itself with
  // setDelegate. The other host calls do the same.
  if (auto d = delegate_) d->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void UIApplication::receiveRemoteNotification(const Json& userInfo) {
  if (auto d = delegate_) d->didReceiveRemoteNotification(*this, userInfo);
}

// ---- Actions ---------------------------------------------------------------------------

bool UIApplication::sendAction(const std::string& action, std::shared_ptr<UIResponder> target,
                               std::shared_ptr<UIResponder> sender) {
  // An explicit target is the only one asked; when it refuses, the action does not move on along
  // the responder chain.
  if (target) return target->performAction(action, std::move(sender));
  std::shared_ptr<UIResponder> start;
  if (auto window = keyWindow()) {
    start = window->firstResponder();
    if (!start) start = window;
  } else {
    start = sharedApplication();
  }
  return start->tryToPerform(action, std::move(sender));
}

std::shared_ptr<UIResponder> UIApplication::nextResponder() const {
  // Gives null when there is no delegate or it is not a UIResponder, which ends the responder
  // chain at the application.
  return std::dynamic_pointer_cast<UIResponder>(delegate_);
}

// ---- Host ------------------------------------------------------------------------------

bool UIApplication::launch(const Json& launchOptions) {
  // becomeActive returns early when already active, so the state is put back to inactive first to
  // make each launch report activation.
  state_ = UIApplicationStateInactive;
  bool ok = true;
  if (auto d = delegate_) ok = d->didFinishLaunchingWithOptions(*this, launchOptions);
  post(UIApplicationDidFinishLaunchingNotification, launchOptions);
  // Runs even when the delegate answered false; that answer only becomes the return value.
  becomeActive();
  return ok;
}

void UIApplication::becomeActive() {
  if (state_ == UIApplicationStateActive) return;
  state_ = UIApplicationStateActive;
  if (auto d = delegate_) d->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::resignActive() {
  if (state_ != UIApplicationStateActive) return;
  if (auto d = delegate_) d->applicationWillResignActive(*this);
  post(UIApplicationWillResignActiveNotification);
  // Changed last, so the delegate and observers still see the active state while they are told it
  // is about to end.
  state_ = UIApplicationStateInactive;
}

void UIApplication::enterBackground() {
  if (state_ == UIApplicationStateBackground) return;
  // Does nothing when already inactive; from active, the resign callbacks come before any
  // background callback.
  resignActive();
  state_ = UIApplicationStateBackground;
  if (auto d = delegate_) d->applicationDidEnterBackground(*this);
  post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
  if (state_ != UIApplicationStateBackground) return;
  // The state is still background during this call and the notification. It then passes through
  // inactive to active, so the activation callbacks follow.
  if (auto d = delegate_) d->applicationWillEnterForeground(*this);
  post(UIApplicationWillEnterForegroundNotification);
  state_ = UIApplicationStateInactive;
  becomeActive();
}

void UIApplication::terminate() {
  if (auto d = delegate_) d->applicationWillTerminate(*this);
  post(UIApplicationWillTerminateNotification);
}

void UIApplication::receiveMemoryWarning() {
  // The delegate and observers go first, so that images they let go of can count as unused when
  // the named images are cleared below.
  if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
  post(UIApplicationDidReceiveMemoryWarningNotification);
  // The platform's own caches go too: bitmaps scaled for drawing, and named
  // images nothing shows. Then the heap hands what all of them freed back to
  // the system, or the process would stay as large as before.
  ScaledImageCache::shared().removeAll();
  UIImage::removeUnusedNamedImages();
  ProcessMemory::releaseFreeMemory();
}

bool UIApplication::handleIncomingURL(const NSURL& url, const std::string& sourceApplication) {
  auto d = delegate_;
  if (!d) return false;
  // The annotation is a null Json. A delegate that overrides only handleOpenURL is still reached,
  // through the default openURL.
  return d->openURL(*this, url, sourceApplication, Json());
}

// Only the application's own references are dropped: windows are not hidden, the old delegate is
// not told, and no notification is posted.
void UIApplication::resetForTesting() {
  delegate_.reset();
  state_ = UIApplicationStateInactive;
  windows_.clear();
  keyWindow_.reset();
  statusBarOrientation_ = UIInterfaceOrientationPortrait;
  statusBarHidden_ = false;
  statusBarStyle_ = UIStatusBarStyleDefault;
  badgeNumber_ = 0;
  networkActivityIndicatorVisible_ = false;
  idleTimerDisabled_ = false;
  ignoringInteraction_ = 0;
  remoteNotificationTypes_ = 0;
  urlHandlers_.clear();
  openedURLs_.clear();
}

void UIApplication::sendEvent(const std::shared_ptr<UIEvent>& event) {
  // Null events and events of other types are dropped.
  if (event && event->type() == UIEventTypeTouches) UITouchDispatcher::shared().dispatch(event);
}
