#include "library/shelf/ShelfScreenHooks.h"

#include <mutex>

#include "shell/BottomNavigateBarViewController.h"
#include "widgets/BottomStatusBar.h"

namespace {

// The notices go to the bottom status bar.
class ShelfBottomStatusBarNotices : public ShelfStatusNotices {
 public:
  void showProgress(const std::string& text) override { BottomStatusBar::shared()->showProgress(text); }
  void showSuccess(const std::string& text, double seconds) override {
    BottomStatusBar::shared()->showSuccess(text, seconds);
  }
  void showError(const std::string& text, double seconds) override { BottomStatusBar::shared()->showError(text, seconds); }
};

// The badge is the live bottom bar's, when there is one.
class LiveBarBadge : public ShelfUpdateBadge {
 public:
  void notifyBookshelfUpdatedWithCount(int count) override {
    if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->notifyBookshelfUpdatedWithCount(count);
  }
};

std::mutex& screenHooksMutex() {
  static std::mutex mutex;
  return mutex;
}
std::weak_ptr<ShelfStatusNotices>& registeredNotices() {
  static std::weak_ptr<ShelfStatusNotices> value;
  return value;
}
std::weak_ptr<ShelfUpdateBadge>& badge() {
  static std::weak_ptr<ShelfUpdateBadge> value;
  return value;
}
}  // namespace

void ShelfScreenHooks::setStatusNotices(std::weak_ptr<ShelfStatusNotices> value) {
  std::lock_guard lock(screenHooksMutex());
  registeredNotices() = std::move(value);
}

std::shared_ptr<ShelfStatusNotices> ShelfScreenHooks::statusNotices() {
  static const auto bottomStatusBar = std::make_shared<ShelfBottomStatusBarNotices>();
  std::lock_guard lock(screenHooksMutex());
  if (auto registered = registeredNotices().lock()) return registered;
  return bottomStatusBar;
}

void ShelfScreenHooks::setUpdateBadge(std::weak_ptr<ShelfUpdateBadge> value) {
  std::lock_guard lock(screenHooksMutex());
  badge() = std::move(value);
}

std::shared_ptr<ShelfUpdateBadge> ShelfScreenHooks::updateBadge() {
  static const auto liveBar = std::make_shared<LiveBarBadge>();
  std::lock_guard lock(screenHooksMutex());
  if (auto registered = badge().lock()) return registered;
  return liveBar;
}
