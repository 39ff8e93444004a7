#pragma once
// Fixture of the in-house library's UI and request tests: a key window on a
// clean application under the virtual clock, and (for request tests) the
// demo service with the settings store's "Domain" pointing at it.

#include <memory>
#include <string>

#include "DemoService.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"

class QKWindowTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    UITouchDispatcher::shared().reset();
    window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    UIAnimationDriver::reset();
    UITouchDispatcher::shared().reset();
    window.reset();
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }
  std::shared_ptr<UIWindow> window;
};
