/*
 * Checks which appearance callbacks view controllers get, and in what order, when they become a
 * window's root or are pushed, popped, presented or dismissed, and which controller decides the
 * orientation. The fixture's controllers all write "name:callback" entries to one log, so a single
 * comparison proves both the count and the order across controllers. Several tests clear the log
 * after setup to leave only the step under test. Animated steps end when the test moves time on;
 * unanimated ones are checked right after the call.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"

namespace {
using Log = std::vector<std::string>;

class ControllersTest : public InteractionTest {
 protected:
  Log log;
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, &log);
  }
  int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

TEST_F(ControllersTest, RootOfWindowAppearsOnceWithLazyViewLoad) {
  auto root = make("root");
  EXPECT_FALSE(root->isViewLoaded());
  window->setRootViewController(root);
  // Creating the controller loads nothing; the window's need for its view does, so the load comes
  // before willAppear.
  EXPECT_EQ(log, (Log{"root:load", "root:willAppear", "root:didAppear"}));
  EXPECT_EQ(root->view()->superview(), window);
  // Below the status bar.
  EXPECT_EQ(root->view()->frame(), CGRectMake(0, 20, 320, 460));
}

TEST_F(ControllersTest, PushAndPopSendEachCallbackOnceAfterTheSlide) {
  auto a = make("a");
  auto nav = UINavigationController::create(a);
  window->setRootViewController(nav);
  log.clear();

  auto b = make("b");
  nav->pushViewController(b, true);
  // Before time moves on, only the "will" halves are sent, and b's view is loaded after a has been
  // told that it leaves. The "did" halves wait for the end of the slide.
  EXPECT_EQ(log, (Log{"a:willDisappear", "b:load", "b:willAppear"}));
  UIDriver::finishAnimations();
  EXPECT_EQ(log, (Log{"a:willDisappear", "b:load", "b:willAppear", "a:didDisappear", "b:didAppear"}));
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_EQ(nav->topViewController(), b);

  log.clear();
  EXPECT_EQ(nav->popViewControllerAnimated(true), b);
  UIDriver::finishAnimations();
  // There is no second "a:load": a kept its view while it was covered.
  EXPECT_EQ(log, (Log{"b:willDisappear", "a:willAppear", "b:didDisappear", "a:didAppear"}));
  EXPECT_EQ(b->navigationController(), nullptr);
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(ControllersTest, PopToRootSkipsControllersThatWereNotShown) {
  auto a = make("a"), b = make("b"), c = make("c");
  auto nav = UINavigationController::create(a);
  window->setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  log.clear();
  auto popped = nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(popped.size(), 2u);
  // b is popped as well, which makes two controllers, but it was hidden under c and so gets no
  // callback.
  EXPECT_EQ(log, (Log{"c:willDisappear", "a:willAppear", "c:didDisappear", "a:didAppear"}));
}

TEST_F(ControllersTest, DelegateHearsWillShowBeforeAndDidShowAfter) {
  struct Delegate : UINavigationControllerDelegate {
    Log* log;
    void willShowViewController(UINavigationController&, const UIViewController::Ptr&, bool) override {
      log->push_back("willShow");
    }
    void didShowViewController(UINavigationController&, const UIViewController::Ptr&, bool) override {
      log->push_back("didShow");
    }
  };
  auto delegate = std::make_shared<Delegate>();
  // The pointer has no initial value, so it must be set before the navigation controller can call
  // the delegate.
  delegate->log = &log;
  auto nav = UINavigationController::create(make("a"));
  nav->setDelegate(delegate);
  window->setRootViewController(nav);
  log.clear();
  nav->pushViewController(make("b"), false);
  // The delegate writes to the same log as the controllers, so being first and last shows that its
  // two calls enclose all the appearance callbacks of the push.
  EXPECT_EQ(log.front(), "willShow");
  EXPECT_EQ(log.back(), "didShow");
}

TEST_F(ControllersTest, PresentAndDismissReachBothSidesOnceAndCompletionFollows) {
  auto a = make("a");
  window->setRootViewController(a);
  log.clear();
  auto m = make("m");
  bool presentedDone = false;
  a->presentViewController(m, true, [&] {
    log.push_back("completion");
    presentedDone = true;
  });
  EXPECT_FALSE(presentedDone);
  // The extra 0.01 carries the clock past the end of the transition, so the result does not hang
  // on an exact floating-point match.
  clock.advance(UIViewController::kModalTransitionDuration + 0.01);
  EXPECT_TRUE(presentedDone);
  EXPECT_EQ(log, (Log{"m:load", "a:willDisappear", "m:willAppear", "a:didDisappear", "m:didAppear", "completion"}));
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(m->presentingViewController(), a);
  EXPECT_EQ(a->view()->superview(), nullptr);  // covered views leave the window

  log.clear();
  m->dismissModalViewControllerAnimated(true);
  UIDriver::finishAnimations();
  EXPECT_EQ(log, (Log{"m:willDisappear", "a:willAppear", "m:didDisappear", "a:didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(a->view()->superview(), window);
  EXPECT_EQ(m->view()->superview(), nullptr);
}

TEST_F(ControllersTest, PresentingFromInsideANavigationControllerCoversTheWholeStack) {
  auto a = make("a");
  auto nav = UINavigationController::create(a);
  window->setRootViewController(nav);
  log.clear();
  auto m = make("m");
  a->presentModalViewController(m, false);
  EXPECT_EQ(count("a:willDisappear"), 1);
  // a asks, but its navigation controller does the presenting, because the whole stack is covered.
  // a still reports m as presented and can dismiss it below.
  EXPECT_EQ(m->presentingViewController(), nav);
  EXPECT_EQ(a->presentedViewController(), m);
  // The top-most presented controller decides orientation.
  EXPECT_EQ(UIViewController::orientationDecider(window), m);
  a->dismissModalViewControllerAnimated(false);
  EXPECT_EQ(count("a:willAppear"), 1);
  EXPECT_EQ(count("a:didAppear"), 1);
}

TEST_F(ControllersTest, ViewAddedAsPlainSubviewGetsNoCallbacks) {
  auto a = make("a");
  window->setRootViewController(a);
  auto child = make("child");
  a->view()->addSubview(child->view());
  auto b = make("b");
  // Covering and uncovering a sends callbacks to a. The child shares only its view, not a
  // controller link, so none are passed on to it.
  a->presentModalViewController(b, false);
  b->dismissModalViewControllerAnimated(false);
  EXPECT_EQ(count("child:willAppear") + count("child:didAppear") + count("child:willDisappear") +
                count("child:didDisappear"),
            0);
}

TEST_F(ControllersTest, RotationFollowsTheTopMostControllersAnswer) {
  struct Turning : UIViewController {
    bool allow = false;
    unsigned supportedInterfaceOrientations() override {
      return allow ? UIInterfaceOrientationMaskAllButUpsideDown : UIInterfaceOrientationMaskPortrait;
    }
  };
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  auto top = std::make_shared<Turning>();
  root->presentModalViewController(top, false);
  UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
  UIViewController::attemptRotationToDeviceOrientation();
  // The device has turned, but the presented controller allows portrait only, so the status bar
  // stays. Changing the answer does not rotate by itself; the attempt has to be made again.
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationPortrait);
  top->allow = true;
  UIViewController::attemptRotationToDeviceOrientation();
  // Device and interface landscape are mirrored: a device turned to the left needs content turned
  // to the right.
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
}
}  // namespace
