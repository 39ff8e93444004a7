#pragma once
// The shell's answer to what the library's modal screens ask of it: the
// live bottom bar, and the modal chain of the application delegate's
// navigation controller.

#include "library/shelf/LibraryShellHooks.h"

class ShellLibraryNavigation : public LibraryShellNavigation {
 public:
  void selectBottomBarChannel(int index) override;
  void dismissRootModalViewControllerAnimated(bool animated) override;
  void showRootModalChainViews() override;
};
