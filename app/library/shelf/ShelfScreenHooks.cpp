#include "library/shelf/ShelfScreenHooks.h"

#include <mutex>

namespace {
std::mutex& hooksMutex() {
  static std::mutex mutex;
  return mutex;
}
std::weak_ptr<ShelfStatusNotices>& notices() {
  static std::weak_ptr<ShelfStatusNotices> value;
  return value;
}
std::weak_ptr<ShelfUpdateBadge>& badge() {
  static std::weak_ptr<ShelfUpdateBadge> value;
  return value;
}
}  // namespace

void ShelfScreenHooks::setStatusNotices(std::weak_ptr<ShelfStatusNotices> value) {
  std::lock_guard lock(hooksMutex());
  notices() = std::move(value);
}

std::shared_ptr<ShelfStatusNotices> ShelfScreenHooks::statusNotices() {
  std::lock_guard lock(hooksMutex());
  return notices().lock();
}

void ShelfScreenHooks::setUpdateBadge(std::weak_ptr<ShelfUpdateBadge> value) {
  std::lock_guard lock(hooksMutex());
  badge() = std::move(value);
}

std::shared_ptr<ShelfUpdateBadge> ShelfScreenHooks::updateBadge() {
  std::lock_guard lock(hooksMutex());
  return badge().lock();
}
