/*
 * Requests from callers and from a one-shot timer both end in takeScreenshot, which builds a
 * numbered path and has HostRenderer draw and write the PNG. The static helper reaches the driver
 * through one process-wide slot, so it does nothing until setShared has filled it. takeScreenshot
 * returns its failures, while the helper and the timer log them.
 */
#include "host/HeadlessDriver.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/Log.h"
#include "foundation/NSTimer.h"
#include "host/HostRenderer.h"

namespace {
std::string safeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    // The cast matters because isalnum is undefined for negative char values, such as the bytes of
    // accented letters.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out.push_back(c);
  }
  return out.empty() ? std::string("screen") : out.substr(0, 64);
}
std::shared_ptr<HeadlessDriver>& sharedDriver() {
  static std::shared_ptr<HeadlessDriver> driver;
  return driver;
}
}  // namespace

void HeadlessDriver::setShared(std::shared_ptr<HeadlessDriver> driver) { sharedDriver() = std::move(driver); }

std::shared_ptr<HeadlessDriver> HeadlessDriver::shared() { return sharedDriver(); }

void HeadlessDriver::screenshotIfEnabled(const std::string& name) {
  if (auto driver = shared()) {
    if (auto written = driver->takeScreenshot(name); !written) Log::error() << "screenshot: " << written.error().message;
  }
}

HeadlessDriver::HeadlessDriver(std::string screensDirectory)
    : directory_(std::move(screensDirectory)), self_(std::make_shared<HeadlessDriver*>(this)) {}

HeadlessDriver::~HeadlessDriver() {
  if (startupTimer_) startupTimer_->invalidate();
}

Result<std::string> HeadlessDriver::takeScreenshot(const std::string& name) {
  if (directory_.empty()) return Error::make("host", 4, "no screens folder was given");
  std::error_code ec;
  // The error code is not checked here; a folder that could not be made shows up as a failed write
  // below.
  std::filesystem::create_directories(directory_, ec);
  char number[16];
  // Only successful shots count: after two, the next is "003-", and a failure leaves its number
  // for the following attempt.
  std::snprintf(number, sizeof number, "%03zu-", written_.size() + 1);
  const std::string path = (std::filesystem::path(directory_) / (number + safeName(name) + ".png")).string();
  if (auto status = HostRenderer::renderKeyWindowToPNG(path); !status) return status.error();
  written_.push_back(path);
  Log::info() << "screen " << path;
  return path;
}

void HeadlessDriver::scheduleStartupScreenshot(double delaySeconds) {
  // Rescheduling replaces a pending timer.
  if (startupTimer_) startupTimer_->invalidate();
  std::weak_ptr<HeadlessDriver*> weak = self_;
  startupTimer_ = NSTimer::scheduledTimerWithTimeInterval(delaySeconds, false, [weak](NSTimer&) {
    if (auto self = weak.lock()) {
      if (auto written = (*self)->takeScreenshot("startup"); !written) {
        Log::error() << "startup screenshot: " << written.error().message;
      }
    }
  });
}
