/*
 * Keeps one cached network status, read from the route table, and posts a notification when it
 * changes. A fixed status, from the environment or setStatus, takes the place of system reads.
 * currentStatus fills an empty cache without posting, while refresh and setStatus go through
 * update, which compares, stores and then posts. While the notifier is on, route changes or a
 * repeating timer call refresh; without them or a manual refresh, the cached value stays.
 */
#include "net/NetworkMonitor.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "net/RouteChangeWatcher.h"

namespace {

std::optional<NetworkStatus> statusFromEnvironment() {
  const char* value = std::getenv("KOLULUMETA_NETWORK");
  if (!value) return std::nullopt;
  const std::string text = value;
  if (text == "wifi") return NetworkStatus::ReachableViaWiFi;
  if (text == "wwan") return NetworkStatus::ReachableViaWWAN;
  if (text == "none") return NetworkStatus::NotReachable;
  return std::nullopt;
}

// Whether the notifier is on; read by the route watcher's thread.
std::atomic<bool> notifierOn{false};

bool isMobileLink(const std::string& name) {
  for (const char* prefix : {"wwan", "ppp", "rmnet", "ccmni"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

NetworkMonitor& NetworkMonitor::shared() {
  static NetworkMonitor monitor;
  return monitor;
}

NetworkMonitor::NetworkMonitor() : override_(statusFromEnvironment()) {}

NetworkStatus NetworkMonitor::statusFromSystem(const std::string& routeTablePath, const std::string& interfacesPath) {
  std::ifstream routes(routeTablePath);
  std::string line;
  std::getline(routes, line);  // column titles
  constexpr unsigned long kRouteUp = 0x1;
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flagsText;
    if (!(fields >> interface >> destination >> gateway >> flagsText)) continue;
    unsigned long flags = 0;
    try {
      flags = std::stoul(flagsText, nullptr, 16);
    } catch (...) {
      continue;
    }
    // Only a default route that is up counts: destination zero and the lowest flag bit set. Flags
    // are hexadecimal, so "0003" gives 3, and 3 & 1 passes.
    if (destination != "00000000" || !(flags & kRouteUp)) continue;
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::path(interfacesPath) / interface;
    // The first such route whose interface folder exists decides. Without a wireless subfolder,
    // "ppp0" counts as mobile and "eth0" as Wi-Fi.
    if (!std::filesystem::exists(device, ec)) continue;
    if (std::filesystem::exists(device / "wireless", ec)) return NetworkStatus::ReachableViaWiFi;
    return isMobileLink(interface) ? NetworkStatus::ReachableViaWWAN : NetworkStatus::ReachableViaWiFi;
  }
  return NetworkStatus::NotReachable;
}

NetworkStatus NetworkMonitor::currentStatus() {
  if (override_) return *override_;
  if (!status_) status_ = statusFromSystem();
  return *status_;
}

void NetworkMonitor::update(NetworkStatus status) {
  const bool changed = !status_ || *status_ != status;
  status_ = status;
  if (!changed) return;
  NSNotificationCenter::defaultCenter().postNotificationName(kNetworkReachabilityChangedNotification, this,
                                                             Json{{"status", static_cast<int>(status)}});
}

void NetworkMonitor::refresh() {
  if (override_) return;
  update(statusFromSystem());
}

void NetworkMonitor::startNotifier(double intervalSeconds) {
  // The starting status is stored without a post, so that only later differences are announced. A
  // status already cached stays as the value to compare with.
  if (!status_) status_ = override_ ? *override_ : statusFromSystem();
  if (timer_) timer_->invalidate();
  timer_.reset();
  notifierOn = true;
  // The kernel tells of route and link changes, so a program at rest never
  // wakes to read the table; the timer serves where netlink is not there.
  // The monitor is a never-destroyed singleton, so both may call it.
  const bool watched = RouteChangeWatcher::start([] {
    NSRunLoop::main().post([] {
      // Tested when the block runs, so a change queued before stopNotifier no longer triggers a
      // read.
      if (notifierOn) shared().refresh();
    });
  });
  if (watched) return;
  timer_ = NSTimer::scheduledTimerWithTimeInterval(intervalSeconds, true, [](NSTimer&) { shared().refresh(); });
}

void NetworkMonitor::stopNotifier() {
  notifierOn = false;
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void NetworkMonitor::setStatus(NetworkStatus status) {
  override_ = status;
  update(status);
}

void NetworkMonitor::clearStatusOverride() {
  override_ = statusFromEnvironment();
  // With the cache empty, a refresh that reads the system posts even an unchanged status, unless
  // currentStatus has filled the cache first.
  status_.reset();
}
