#pragma once
// Fixture of the common kit's screen and widget tests: a fresh sandbox on
// the virtual clock, a clean application, animation, touch and analytics
// state, the modal-animation flag clear, and a full-screen key window.

#include "../AppUiReset.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "graphics/UIImage.h"
#include "services/Analytics.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"

class CommonScreenTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    resetState();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    window.reset();
    resetState();
    KLTest::TearDown();
  }
  static void resetState() {
    resetAppUiState();
  }

  UIWindow::Ptr window;
};
