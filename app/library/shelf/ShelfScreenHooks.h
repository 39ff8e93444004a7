#pragma once
// Where the shelf's data layer reaches the screens around it: the bottom
// status bar's notices and the bottom bar's shelf badge. By default the
// live bars answer; a test can register its own (held weakly) in their
// place.

#include <memory>
#include <string>

// Notices in the bottom status bar.
class ShelfStatusNotices {
 public:
  virtual ~ShelfStatusNotices() = default;
  virtual void showProgress(const std::string& text) = 0;
  virtual void showSuccess(const std::string& text, double seconds) = 0;
  virtual void showError(const std::string& text, double seconds) = 0;
};

// The live bottom bar's shelf tab: a badge when the count is above 0.
class ShelfUpdateBadge {
 public:
  virtual ~ShelfUpdateBadge() = default;
  virtual void notifyBookshelfUpdatedWithCount(int count) = 0;
};

class ShelfScreenHooks {
 public:
  static void setStatusNotices(std::weak_ptr<ShelfStatusNotices> notices);
  static std::shared_ptr<ShelfStatusNotices> statusNotices();
  static void setUpdateBadge(std::weak_ptr<ShelfUpdateBadge> badge);
  static std::shared_ptr<ShelfUpdateBadge> updateBadge();
};
