#pragma once
// UIApplication: the process's application object (sharedApplication()): its
// delegate, state, windows, status bar, badge, URL opening and target-less
// actions. The host drives the life cycle (launch, activation, background,
// memory warnings, push, incoming URLs) through the "host" functions.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSURL.h"
#include "foundation/Types.h"
#include "graphics/Geometry.h"
#include "ui/UIOrientation.h"
#include "ui/UIResponder.h"

class UIWindow;
class UIApplication;

inline constexpr char UIApplicationDidFinishLaunchingNotification[] = "UIApplicationDidFinishLaunchingNotification";
inline constexpr char UIApplicationDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";
inline constexpr char UIApplicationWillResignActiveNotification[] = "UIApplicationWillResignActiveNotification";
inline constexpr char UIApplicationDidEnterBackgroundNotification[] = "UIApplicationDidEnterBackgroundNotification";
inline constexpr char UIApplicationWillEnterForegroundNotification[] = "UIApplicationWillEnterForegroundNotification";
inline constexpr char UIApplicationWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
inline constexpr char UIApplicationDidReceiveMemoryWarningNotification[] =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr char UIApplicationWillChangeStatusBarOrientationNotification[] =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr char UIApplicationDidChangeStatusBarOrientationNotification[] =
    "UIApplicationDidChangeStatusBarOrientationNotification";
// User-info key of the orientation notifications: the new orientation
// (will-change) or the old one (did-change), as a number.
inline constexpr char UIApplicationStatusBarOrientationUserInfoKey[] = "UIApplicationStatusBarOrientationUserInfoKey";

// Launch option keys.
inline constexpr char UIApplicationLaunchOptionsURLKey[] = "UIApplicationLaunchOptionsURLKey";
inline constexpr char UIApplicationLaunchOptionsSourceApplicationKey[] = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr char UIApplicationLaunchOptionsRemoteNotificationKey[] =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

enum UIApplicationState : int {
  UIApplicationStateActive = 0,
  UIApplicationStateInactive = 1,
  UIApplicationStateBackground = 2,
};

enum UIRemoteNotificationType : unsigned {
  UIRemoteNotificationTypeNone = 0,
  UIRemoteNotificationTypeBadge = 1 << 0,
  UIRemoteNotificationTypeSound = 1 << 1,
  UIRemoteNotificationTypeAlert = 1 << 2,
};

enum UIStatusBarStyle : int {
  UIStatusBarStyleDefault = 0,
  UIStatusBarStyleBlackTranslucent = 1,
  UIStatusBarStyleBlackOpaque = 2,
};

// Optional methods have empty bodies. The application holds its delegate.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual bool didFinishLaunchingWithOptions(UIApplication& app, const Json& launchOptions) {
    (void)app;
    (void)launchOptions;
    return true;
  }
  virtual void applicationDidBecomeActive(UIApplication& app) { (void)app; }
  virtual void applicationWillResignActive(UIApplication& app) { (void)app; }
  virtual void applicationDidEnterBackground(UIApplication& app) { (void)app; }
  virtual void applicationWillEnterForeground(UIApplication& app) { (void)app; }
  virtual void applicationWillTerminate(UIApplication& app) { (void)app; }
  virtual void applicationDidReceiveMemoryWarning(UIApplication& app) { (void)app; }
  // An URL for this application (its own schemes). True when handled.
  virtual bool handleOpenURL(UIApplication& app, const NSURL& url) {
    (void)app;
    (void)url;
    return false;
  }
  // The newer form with the source application; the default calls handleOpenURL.
  virtual bool openURL(UIApplication& app, const NSURL& url, const std::string& sourceApplication,
                       const Json& annotation) {
    (void)sourceApplication;
    (void)annotation;
    return handleOpenURL(app, url);
  }
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app, const Data& deviceToken) {
    (void)app;
    (void)deviceToken;
  }
  virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication& app, const std::string& error) {
    (void)app;
    (void)error;
  }
  virtual void didReceiveRemoteNotification(UIApplication& app, const Json& userInfo) {
    (void)app;
    (void)userInfo;
  }
  // Orientations the windows allow (all four unless overridden).
  virtual unsigned supportedInterfaceOrientationsForWindow(UIApplication& app, const std::shared_ptr<UIWindow>& window) {
    (void)app;
    (void)window;
    return UIInterfaceOrientationMaskAll;
  }
};

class UIApplication : public UIResponder {
 public:
  using Ptr = std::shared_ptr<UIApplication>;
  // Opens an URL of one scheme; true when it was opened.
  using URLHandler = std::function<bool(const NSURL& url)>;

  static Ptr sharedApplication();

  // ---- Delegate and state ----
  std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  UIApplicationState applicationState() const { return state_; }

  // ---- Windows ----
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
  // Visible windows in the order they were first shown.
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  // Used by UIWindow.
  void windowDidBecomeVisible(const std::shared_ptr<UIWindow>& window);
  void windowDidBecomeHidden(const std::shared_ptr<UIWindow>& window);
  void windowDidBecomeKey(const std::shared_ptr<UIWindow>& window);

  // ---- Status bar and badge ----
  UIInterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  // Posts the will-change and did-change notifications when it changes.
  void setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool animated = false);
  UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
  // Status bar frame in screen space (zero size when hidden).
  CGRect statusBarFrame() const;
  long applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(long n) { badgeNumber_ = n; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool on) { networkActivityIndicatorVisible_ = on; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
  bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }
  void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
  void endIgnoringInteractionEvents() {
    if (ignoringInteraction_ > 0) --ignoringInteraction_;
  }

  // ---- URLs ----
  // Opens `url` with the handler registered for its scheme; false when no
  // handler answers the scheme or the handler refuses. Every attempt is
  // recorded (openedURLs) for headless runs and tests.
  bool openURL(const NSURL& url);
  bool canOpenURL(const NSURL& url) const;
  // Registers the opener of `scheme` (case-insensitive); an empty handler removes it.
  void registerURLHandler(const std::string& scheme, URLHandler handler);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  // ---- Push ----
  void registerForRemoteNotificationTypes(unsigned types);
  unsigned enabledRemoteNotificationTypes() const { return remoteNotificationTypes_; }
  void unregisterForRemoteNotifications() { remoteNotificationTypes_ = 0; }

  // ---- Actions ----
  // Sends `action` to `target`, or, without a target, along the responder
  // chain from the key window's first responder (else the key window). True
  // when someone handled it.
  bool sendAction(const std::string& action, std::shared_ptr<UIResponder> target, std::shared_ptr<UIResponder> sender);

  // ---- Events ----
  // The entry of every touch: the host's mouse and the test drivers send
  // touch events here, each touch carrying its phase (see UITouchDispatcher).
  virtual void sendEvent(const std::shared_ptr<UIEvent>& event);

  // Window -> application -> the delegate when it is a responder.
  std::shared_ptr<UIResponder> nextResponder() const override;

  // ---- Host ----
  // Runs the delegate's launch, then becomes active.
  bool launch(const Json& launchOptions = Json::object());
  void becomeActive();
  void resignActive();
  void enterBackground();
  void enterForeground();
  void terminate();
  void receiveMemoryWarning();
  void receiveRemoteNotification(const Json& userInfo);
  void deliverDeviceToken(const Data& token);
  // An URL sent to this application from outside; answers the delegate's verdict.
  bool handleIncomingURL(const NSURL& url, const std::string& sourceApplication = "");

  // Tests: forgets windows, delegate, handlers and state (back to inactive, portrait).
  void resetForTesting();

  UIApplication() = default;

 private:
  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIApplicationState state_ = UIApplicationStateInactive;
  std::vector<std::weak_ptr<UIWindow>> windows_;
  std::weak_ptr<UIWindow> keyWindow_;
  UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationPortrait;
  bool statusBarHidden_ = false;
  UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
  long badgeNumber_ = 0;
  bool networkActivityIndicatorVisible_ = false;
  bool idleTimerDisabled_ = false;
  int ignoringInteraction_ = 0;
  unsigned remoteNotificationTypes_ = 0;
  std::map<std::string, URLHandler> urlHandlers_;
  std::vector<std::string> openedURLs_;
};
