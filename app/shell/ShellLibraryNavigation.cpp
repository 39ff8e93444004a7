/*
 * Passes library requests on to the running shell, looking up the bottom bar or the root
 * navigation controller at each call and doing nothing when it is absent.
 */
#include "shell/ShellLibraryNavigation.h"

#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"

void ShellLibraryNavigation::selectBottomBarChannel(int index) {
  if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->setSelectedIndex(index);
}

void ShellLibraryNavigation::dismissRootModalViewControllerAnimated(bool animated) {
  auto delegate = AppDelegate::shared();
  if (!delegate || !delegate->navController()) return;
  delegate->navController()->dismissModalViewControllerAnimated(animated);
}

void ShellLibraryNavigation::showRootModalChainViews() {
  auto delegate = AppDelegate::shared();
  if (!delegate) return;
  // Walks from the first screen presented over the root to the topmost, ending at null.
  for (auto screen = delegate->navController() ? delegate->navController()->presentedViewController() : nullptr;
       screen; screen = screen->presentedViewController()) {
    // Asking for the view of an unloaded screen would load it, so such screens are passed over.
    if (screen->isViewLoaded()) screen->view()->setHidden(false);
  }
}
