#pragma once
// Where the archive scan shows its notices: the bottom status bar by
// default; tests put a recorder in its place. Called on the main thread.

#include <memory>
#include <string>

class ScanNotices {
 public:
  virtual ~ScanNotices() = default;
  virtual void showProgress(const std::string& text, double seconds) = 0;
  virtual void showSuccess(const std::string& text, double seconds) = 0;
  virtual void showError(const std::string& text, double seconds) = 0;
  virtual void dismiss() = 0;

  // The bottom status bar of the process.
  static std::shared_ptr<ScanNotices> bottomStatusBar();
};
