#include "library/shelf/LibraryShellHooks.h"

#include <mutex>

namespace {
std::mutex& hooksMutex() {
  static std::mutex mutex;
  return mutex;
}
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
  std::lock_guard lock(hooksMutex());
  return navigation().lock();
}
