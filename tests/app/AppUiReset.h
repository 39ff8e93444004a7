#pragma once
// Puts the process-wide UI state back as a fresh launch has it: animations,
// application and screen, touches, keyboard, analytics, the network and
// status-bar notices, the modal animation flag and the named-image cache.
// Test fixtures call it in TearDown, then reset what their own screens add.

#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "graphics/UIImage.h"
#include "services/Analytics.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "widgets/BottomStatusBar.h"

inline void resetAppUiState() {
  UIAnimationDriver::reset();
  UIApplication::sharedApplication()->resetForTesting();
  UIScreen::mainScreen().reset();
  UITouchDispatcher::shared().reset();
  UIKeyboard::shared().reset();
  Analytics::sharedInstance().resetForTesting();
  NetworkFailedNotice::shared().resetForTesting();
  BottomStatusBar::shared()->resetForTesting();
  ModalAnimationFlag::clear();
  UIImage::clearNamedImageCache();
}
