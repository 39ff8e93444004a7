/*
 * Forwards the scan's notices to the shared bottom status bar, which is looked up anew for each
 * call; while there is no bar, a notice is dropped without an error.
 */
#include "library/import/ScanNotices.h"

#include "widgets/BottomStatusBar.h"

namespace {
class BottomStatusBarNotices final : public ScanNotices {
 public:
  void showProgress(const std::string& text, double seconds) override {
    if (auto bar = BottomStatusBar::shared()) bar->showProgress(text, seconds);
  }
  void showSuccess(const std::string& text, double seconds) override {
    if (auto bar = BottomStatusBar::shared()) bar->showSuccess(text, seconds);
  }
  void showError(const std::string& text, double seconds) override {
    if (auto bar = BottomStatusBar::shared()) bar->showError(text, seconds);
  }
  void dismiss() override {
    if (auto bar = BottomStatusBar::shared()) bar->dismiss();
  }
};
}  // namespace

std::shared_ptr<ScanNotices> ScanNotices::bottomStatusBar() {
  // Created on the first call and shared from then on; the object has no state of its own, so one
  // serves all callers.
  static const auto notices = std::make_shared<BottomStatusBarNotices>();
  return notices;
}
