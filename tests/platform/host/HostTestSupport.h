#pragma once
// Shared fixture of the host tests: a clean application, screen and
// animation state on the virtual clock, and a small window tree.

#include "TestEnvironment.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UITextInput.h"
#include "ui/UIWindow.h"

class HostTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    UIScreen::mainScreen().reset();
    UIDevice::currentDevice().reset();
    UITouchDispatcher::shared().reset();
    UIKeyboard::shared().reset();
  }
  void TearDown() override {
    UIAnimationDriver::reset();
    UITouchDispatcher::shared().reset();
    UIKeyboard::shared().reset();
    UIApplication::sharedApplication()->resetForTesting();
    UIDevice::currentDevice().reset();
    KLTest::TearDown();
  }

  // A full-screen key window with a white background.
  UIWindow::Ptr showWindow() {
    auto window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    return window;
  }
};
