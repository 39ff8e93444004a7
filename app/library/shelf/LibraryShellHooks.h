#pragma once
// What the library's modal screens ask of the app shell: selecting a
// channel on the live bottom bar, dismissing the modal screen of the
// application delegate's navigation controller, and showing again the views
// of that controller's chain of modal screens. By default the live shell
// answers; a test can register its own (held weakly) in its place.

#include <memory>

class LibraryShellNavigation {
 public:
  virtual ~LibraryShellNavigation() = default;
  // The live bottom bar selects channel `index` (2 is the store).
  virtual void selectBottomBarChannel(int index) = 0;
  // The application delegate's navigation controller dismisses the modal
  // screen it presents.
  virtual void dismissRootModalViewControllerAnimated(bool animated) = 0;
  // Every screen in the chain of modal screens of the application
  // delegate's navigation controller makes its view visible again.
  virtual void showRootModalChainViews() = 0;
};

class LibraryShellHooks {
 public:
  static void setShellNavigation(std::weak_ptr<LibraryShellNavigation> navigation);
  static std::shared_ptr<LibraryShellNavigation> shellNavigation();
};
