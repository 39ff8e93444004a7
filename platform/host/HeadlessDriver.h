#pragma once
// The headless host's screenshots: writes a PNG of the screen into the
// --screens folder whenever asked (the start-up road asks at each screen it
// passes) and once shortly after start-up. Files are numbered in the order
// taken: "001-startup.png", "002-shelf.png"...

#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"

class NSTimer;

class HeadlessDriver {
 public:
  // `screensDirectory` is created when missing; empty means no screenshots.
  explicit HeadlessDriver(std::string screensDirectory);
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  // Writes the screen now; answers the file's path. `name` is reduced to
  // letters, digits, "-" and "_" ("screen" when nothing is left).
  Result<std::string> takeScreenshot(const std::string& name = "screen");
  // Takes the "startup" screenshot after `delaySeconds` of run-loop time
  // (the first screen's animations settle meanwhile).
  void scheduleStartupScreenshot(double delaySeconds = 0.5);

  // The driver of this run (set by main when --screens is given), so that
  // the start-up road can ask for a screenshot of each screen it reaches.
  static void setShared(std::shared_ptr<HeadlessDriver> driver);
  static std::shared_ptr<HeadlessDriver> shared();
  // Takes a screenshot when this run has a driver; otherwise does nothing.
  static void screenshotIfEnabled(const std::string& name);

  const std::string& screensDirectory() const { return directory_; }
  // Paths written so far, in order.
  const std::vector<std::string>& screenshots() const { return written_; }

 private:
  std::string directory_;
  std::vector<std::string> written_;
  std::shared_ptr<NSTimer> startupTimer_;
  // Lets the timer's block see whether the driver still exists.
  std::shared_ptr<HeadlessDriver*> self_;
};
