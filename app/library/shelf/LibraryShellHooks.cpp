/*
 * Gives callers the object through which they reach the shell: the registered one while its owner
 * keeps it alive, otherwise a built-in one that lives for the whole run. The built-in one looks up
 * the bar and the application delegate anew on every call, and a call does nothing when they are
 * absent.
 */
#include "library/shelf/LibraryShellHooks.h"

#include <mutex>

#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"

namespace {

// The live shell: its bottom bar and the modal chain of the application
// delegate's navigation controller.
class LiveShellNavigation : public LibraryShellNavigation {
 public:
  void selectBottomBarChannel(int index) override {
    if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->setSelectedIndex(index);
  }
  void dismissRootModalViewControllerAnimated(bool animated) override {
    auto delegate = AppDelegate::shared();
    if (!delegate || !delegate->navController()) return;
    delegate->navController()->dismissModalViewControllerAnimated(animated);
  }
  void showRootModalChainViews() override {
    auto delegate = AppDelegate::shared();
    if (!delegate) return;
    for (auto screen = delegate->navController() ? delegate->navController()->presentedViewController() : nullptr;
         screen; screen = screen->presentedViewController()) {
      // Asking for the view of a screen that has not loaded it would load it, so such screens are
      // passed over.
      if (screen->isViewLoaded()) screen->view()->setHidden(false);
    }
  }
};

std::mutex& hooksMutex() {
  static std::mutex mutex;
  return mutex;
}
// Read and written only with hooksMutex held, since the weak pointer itself is not synchronised.
std::weak_ptr<LibraryShellNavigation>& navigation() {
  static std::weak_ptr<LibraryShellNavigation> value;
  return value;
}
}  // namespace

void LibraryShellHooks::setShellNavigation(std::weak_ptr<LibraryShellNavigation> value) {
  std::lock_guard lock(hooksMutex());
  navigation() = std::move(value);
}

std::shared_ptr<LibraryShellNavigation> LibraryShellHooks::shellNavigation() {
  static const auto live = std::make_shared<LiveShellNavigation>();
  std::lock_guard lock(hooksMutex());
  // The strong pointer returned keeps a registered object alive while the caller uses it.
  if (auto registered = navigation().lock()) return registered;
  return live;
}
