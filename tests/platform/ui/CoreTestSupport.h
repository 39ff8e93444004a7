/*
 * Gives the UI tests a fixture that resets the animation driver and the shared application, screen
 * and device objects, which would otherwise carry state from one test to the next. It also adds
 * tolerant comparisons for rects and points.
 */
#pragma once
// Shared fixture of the core UI tests: a clean application and animation
// state on top of the virtual clock.

#include "TestEnvironment.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"

class CoreUITest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    UIScreen::mainScreen().reset();
    UIDevice::currentDevice().reset();
  }
  // Undoes the UI state before the base fixture is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }
};

// Each side is checked separately without stopping, so one failure still reports the others.
inline void expectRectNear(CGRect actual, CGRect expected, double eps = 1e-9) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, eps);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, eps);
  EXPECT_NEAR(actual.size.width, expected.size.width, eps);
  EXPECT_NEAR(actual.size.height, expected.size.height, eps);
}

inline void expectPointNear(CGPoint actual, CGPoint expected, double eps = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
}
