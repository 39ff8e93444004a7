// The reader: the settings screen and the choices it hands back (read
// mode, autoplay interval; the roast-comment setting is in
// CartoonViewControllerRoast.cpp).
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "foundation/NSUserDefaults.h"
#include "reader/CartoonSettingViewController.h"
#include "reader/CartoonViewController.h"
#include "services/Analytics.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

// Clears what could stay over the settings screen (the waiting view, progress HUDs and the bottom
// status bar) and pauses autoplay before presenting it. The reader becomes the delegate, so
// choices made there come back to it.
void CartoonViewController::mySetupBtnPress() {
  Analytics::sharedInstance().event("Comic_Setting");
  if (cartoonPlayView_) cartoonPlayView_->hideWaitingView();
  pauseAutoPlayIfPlaying();
  if (auto window = UIApplicationAdditions::mainWindow()) ProgressHUD::hideAllHUDsForView(window, false);
  BottomStatusBar::shared()->dismiss();
  auto settings = CartoonSettingViewController::create();
  settings->setDelegate(std::static_pointer_cast<CartoonSettingViewDelegate>(self()));
  auto nav = UIBGNavigationController::initWithRootViewController(settings);
  // The controller now visible in the app's main stack is preferred as presenter. The reader's own
  // navigation controller comes next, and the reader itself last, so there is always a host.
  UIViewController::Ptr host;
  if (auto app = AppDelegate::shared(); app && app->navController()) host = app->navController()->visibleViewController();
  if (!host) host = navigationController();
  if (!host) host = self();
  host->presentModalViewController(nav, true);
  if (readType() == ReadTypeImported) settings->disabelSwitchBtn();
}

void CartoonViewController::setReadMode(int mode) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The hasKey test matters for mode 0: integerForKey also gives 0 for a missing key, so a first
  // choice of 0 would look unchanged and never be stored.
  if (defaults.hasKey(ComicReadModeDefaultsKey) && defaults.integerForKey(ComicReadModeDefaultsKey) == mode) return;
  defaults.setInteger(mode, ComicReadModeDefaultsKey);
  (void)defaults.synchronize();
  if (cartoonPlayView_) cartoonPlayView_->setReadMode(mode);
}

// Stores the interval and passes it straight to an open page view, so a change takes effect
// without reopening the reader.
void CartoonViewController::setAutoPlayIntervalTime(float seconds) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setDouble(static_cast<double>(seconds), AutoPlayIntervalDefaultsKey);
  (void)defaults.synchronize();
  if (cartoonPlayView_) cartoonPlayView_->setAutoPlayInterTime(seconds);
}
