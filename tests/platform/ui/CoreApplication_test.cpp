// Application, windows, responder chain, screen and device.

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "foundation/NSNotificationCenter.h"
#include "graphics/ScaledImageCache.h"
#include "graphics/UIImage.h"
#include "ui/UIWindow.h"

namespace {

// Runs the application object through actions, focus, life cycle, windows, links, memory warnings
// and device changes, and checks who hears of them and in what order. Handler is a view that takes
// one named action and can refuse focus or refuse to give it up; ResponderDelegate stands at the
// end of the responder chain and logs each call it gets. The application, notification center,
// screen and device are shared objects, so the tests reach them through their accessors and set
// the delegate they need.
class CoreApplication : public CoreUITest {};

class Handler : public UIView {
 public:
  using UIView::UIView;
  std::string handles;
  bool focusable = false;
  bool refuseResign = false;
  std::vector<std::string>* log = nullptr;
  // Returning false passes the action on to the next responder. The tag goes into the log, so the
  // test can see which view took it.
  bool performAction(const std::string& action, std::shared_ptr<UIResponder>) override {
    if (action != handles) return false;
    if (log) log->push_back(std::to_string(tag()) + ":" + action);
    return true;
  }
  bool canBecomeFirstResponder() const override { return focusable; }
  bool canResignFirstResponder() const override { return !refuseResign; }
};

// Is both a responder and an application delegate, which lets the application name it as its own
// next responder. Actions are logged before they are answered, so refused ones appear too.
struct ResponderDelegate : UIResponder, UIApplicationDelegate {
  std::vector<std::string> calls;
  bool performAction(const std::string& action, std::shared_ptr<UIResponder>) override {
    calls.push_back("action " + action);
    return action == "delegateAction";
  }
  void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
  void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
  void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
  void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
  // The options are logged as JSON text, so what was given to launch() can be compared as a
  // string.
  bool didFinishLaunchingWithOptions(UIApplication&, const Json& options) override {
    calls.push_back("launch " + options.dump());
    return true;
  }
  bool handleOpenURL(UIApplication&, const NSURL& url) override {
    calls.push_back("url " + url.absoluteString());
    return true;
  }
};

TEST_F(CoreApplication, TargetlessActionsTravelTheChainToTheFirstHandler) {
  auto app = UIApplication::sharedApplication();
  auto delegate = std::make_shared<ResponderDelegate>();
  app->setDelegate(delegate);
  std::vector<std::string> log;
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto outer = UIView::makeView<Handler>(CGRectMake(0, 0, 100, 100));
  auto inner = UIView::makeView<Handler>(CGRectMake(0, 0, 10, 10));
  outer->setTag(1);
  inner->setTag(2);
  // Both views write into one list owned by the test, which keeps the order of handling across
  // them.
  outer->log = inner->log = &log;
  outer->handles = "copy";
  inner->handles = "paste";
  inner->focusable = true;
  window->addSubview(outer);
  outer->addSubview(inner);

  EXPECT_EQ(inner->nextResponder(), outer);
  EXPECT_EQ(window->nextResponder(), app);
  EXPECT_EQ(app->nextResponder(), std::dynamic_pointer_cast<UIResponder>(delegate));

  // An action without a target starts at the first responder, so this decides the route: inner,
  // outer, window, application, delegate.
  ASSERT_TRUE(inner->becomeFirstResponder());
  EXPECT_TRUE(inner->isFirstResponder());
  // inner has "paste" and declines, so outer takes it. The next action stops at inner already, and
  // "delegateAction" travels the whole way to the delegate.
  EXPECT_TRUE(app->sendAction("copy", nullptr, nullptr));
  EXPECT_TRUE(app->sendAction("paste", nullptr, nullptr));
  EXPECT_TRUE(app->sendAction("delegateAction", nullptr, nullptr));
  EXPECT_FALSE(app->sendAction("nobody", nullptr, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"1:copy", "2:paste"}));
  // With a target only that target is asked.
  EXPECT_FALSE(app->sendAction("paste", outer, nullptr));

  // A controller set on a view comes between it and its superview.
  auto controller = std::make_shared<ResponderDelegate>();
  inner->setViewControllerResponder(controller);
  EXPECT_EQ(inner->nextResponder(), controller);
}

TEST_F(CoreApplication, FirstResponderIsTrackedByTheWindowAndLostWithTheView) {
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto a = UIView::makeView<Handler>(), b = UIView::makeView<Handler>(), plain = UIView::makeView<Handler>();
  a->focusable = b->focusable = true;
  window->addSubview(a);
  window->addSubview(b);
  window->addSubview(plain);

  EXPECT_FALSE(plain->becomeFirstResponder());
  ASSERT_TRUE(a->becomeFirstResponder());
  // Focus moves only if the present holder lets go, so b is refused although it could take focus,
  // and a keeps it.
  a->refuseResign = true;
  EXPECT_FALSE(b->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), a);
  a->refuseResign = false;
  ASSERT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());

  EXPECT_TRUE(window->endEditing(true));
  EXPECT_EQ(window->firstResponder(), nullptr);
  ASSERT_TRUE(b->becomeFirstResponder());
  // A view that leaves its window must not stay first responder, or actions would still begin at a
  // view no longer shown.
  b->removeFromSuperview();
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(CoreApplication, LifeCycleWindowsAndURLs) {
  auto app = UIApplication::sharedApplication();
  auto delegate = std::make_shared<ResponderDelegate>();
  app->setDelegate(delegate);
  int activeNotes = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UIApplicationDidBecomeActiveNotification,
                                                                [&](const NSNotification&) { ++activeNotes; });
  // Launching ends with the application active. Going to the background first resigns and then
  // enters it, and coming back enters the foreground and then becomes active, so "active" is
  // logged twice and noted twice.
  app->launch(Json{{"k", 1}});
  app->enterBackground();
  app->enterForeground();
  EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch {\"k\":1}", "active", "resign", "background",
                                                       "foreground", "active"}));
  EXPECT_EQ(activeNotes, 2);

  auto first = UIWindow::create(CGRectMake(0, 0, 320, 480));
  auto second = UIWindow::create(CGRectMake(0, 0, 320, 480));
  EXPECT_FALSE(first->isVisible());
  first->makeKeyAndVisible();
  second->makeKeyAndVisible();
  EXPECT_EQ(app->keyWindow(), second);
  EXPECT_EQ(app->windows(), (std::vector<UIWindow::Ptr>{first, second}));
  // The key window cannot be a hidden one; the role goes back to the window that is still visible.
  second->setHidden(true);
  EXPECT_EQ(app->keyWindow(), first);

  std::vector<std::string> opened;
  // Registered in capitals and matched by a lower case link, since the case of a scheme does not
  // matter.
  app->registerURLHandler("HTTP", [&](const NSURL& url) {
    opened.push_back(url.absoluteString());
    return true;
  });
  EXPECT_TRUE(app->canOpenURL(*NSURL::URLWithString("http://example.com/")));
  EXPECT_FALSE(app->canOpenURL(*NSURL::URLWithString("weird://x")));
  EXPECT_TRUE(app->openURL(*NSURL::URLWithString("http://example.com/a")));
  EXPECT_FALSE(app->openURL(*NSURL::URLWithString("weird://x")));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a"}));
  // The link nobody could open is recorded as well, so this list holds attempts and not successes.
  EXPECT_EQ(app->openedURLs().size(), 2u);
  // A link coming from outside goes to the delegate, not to the handlers registered for opening
  // links.
  EXPECT_TRUE(app->handleIncomingURL(*NSURL::URLWithString("kolulumeta://open?id=3")));
  EXPECT_EQ(delegate->calls.back(), "url kolulumeta://open?id=3");
}

TEST_F(CoreApplication, AMemoryWarningEmptiesThePlatformsImageCachesAfterTheProgramsOwn) {
  auto app = UIApplication::sharedApplication();
  // Begins with an empty cache, so that images loaded elsewhere do not decide what is shared or
  // dropped here.
  UIImage::clearNamedImageCache();
  // A bitmap drawn small keeps its scaled copy; two named images are cached,
  // one of them still shown.
  const auto page = CGImage::createFilled(400, 600, 0xFF808080u);
  ASSERT_TRUE(ScaledImageCache::shared().scaled(page, 100, 150));
  ASSERT_GT(ScaledImageCache::shared().byteCount(), 0u);
  auto shown = UIImage::imageNamedIfPresent("Default.png");
  // Held weakly, so nothing but the cache keeps this image alive, while the other one has an owner
  // in the test. That difference decides which of them survives the warning.
  std::weak_ptr<UIImage> unused = UIImage::imageNamedIfPresent("badge_icon");
  ASSERT_TRUE(shown);
  ASSERT_FALSE(unused.expired());

  // The program's observers hear the warning while the caches are still full.
  std::size_t scaledBytesSeenByObserver = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidReceiveMemoryWarningNotification,
      [&](const NSNotification&) { scaledBytesSeenByObserver = ScaledImageCache::shared().byteCount(); });
  app->receiveMemoryWarning();
  // The observer saw bytes and the next line finds none, so the caches were emptied after the
  // notification and not before.
  EXPECT_GT(scaledBytesSeenByObserver, 0u);
  EXPECT_EQ(ScaledImageCache::shared().byteCount(), 0u);
  EXPECT_TRUE(unused.expired());
  // The image still shown stays cached: a later lookup shares it.
  EXPECT_EQ(UIImage::imageNamedIfPresent("Default.png"), shown);
}

TEST_F(CoreApplication, OrientationScreenAndDevice) {
  auto app = UIApplication::sharedApplication();
  std::vector<int> seen;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification, [&](const NSNotification& n) {
        // The user info carries the orientation before the change and the application already
        // reports the new one, which gives the pair 1 and 4. Setting the same orientation again
        // adds no second pair.
        seen.push_back(n.userInfo[UIApplicationStatusBarOrientationUserInfoKey].get<int>());
        seen.push_back(UIApplication::sharedApplication()->statusBarOrientation());
      });
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
  EXPECT_EQ(seen, (std::vector<int>{1, 4}));
  EXPECT_EQ(UIInterfaceOrientationLandscapeRight, 3);

  auto& screen = UIScreen::mainScreen();
  EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(screen.scale(), 2.0);
  // The visible status bar takes 20 points from the top; hiding it gives the frame the full screen
  // again.
  EXPECT_EQ(screen.applicationFrame(), CGRectMake(0, 20, 320, 460));
  app->setStatusBarHidden(true);
  EXPECT_EQ(screen.applicationFrame(), CGRectMake(0, 0, 320, 480));
  screen.setScreenHeight(568);
  EXPECT_EQ(screen.bounds().size.height, 568);
  // A height of 500 is not accepted and the last valid one stays.
  screen.setScreenHeight(500);
  EXPECT_EQ(screen.bounds().size.height, 568);
  // Brightness is held at its upper limit of 1.
  screen.setBrightness(3);
  EXPECT_EQ(screen.brightness(), 1.0);

  auto& device = UIDevice::currentDevice();
  EXPECT_EQ(device.model(), "iPhone");
  EXPECT_EQ(device.systemVersion(), "6.0");
  EXPECT_TRUE(device.isMultitaskingSupported());
  int turns = 0;
  auto deviceToken = NSNotificationCenter::defaultCenter().addObserver(UIDeviceOrientationDidChangeNotification,
                                                                      [&](const NSNotification&) { ++turns; });
  device.setOrientation(UIDeviceOrientationLandscapeLeft);
  // The same orientation again is no change, so one notification is counted.
  device.setOrientation(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(device.orientation(), UIDeviceOrientationLandscapeLeft);
}

}  // namespace
