#pragma once
// Fixture of the ready-made view tests: a key window on a clean application
// under the virtual clock.

#include "TestEnvironment.h"
#include "UIDriver.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

class WidgetsTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    BottomStatusBar::shared()->resetForTesting();
    window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    BottomStatusBar::shared()->resetForTesting();
    UIAnimationDriver::reset();
    window.reset();
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }
  std::shared_ptr<UIWindow> window;
};
