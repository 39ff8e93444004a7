#pragma once
// Network status: reachable or not, and whether through Wi-Fi (a local
// network) or a mobile link. On Linux the status comes from the default
// route (/proc/net/route) and its interface: wireless and wired local
// interfaces count as Wi-Fi; mobile-broadband links (wwan*, ppp*, rmnet*)
// as mobile. $KOLULUMETA_NETWORK ("wifi", "wwan", "none") fixes the status
// for a run. Tests set it with setStatus().
//
// A change posts kNetworkReachabilityChangedNotification on the main thread
// (user info: {"status": 0|1|2}).

#include <optional>
#include <string>

#include "foundation/NSTimer.h"

inline constexpr char kNetworkReachabilityChangedNotification[] = "kNetworkReachabilityChangedNotification";

enum class NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

class NetworkMonitor {
 public:
  static NetworkMonitor& shared();

  NetworkStatus currentStatus();
  bool isReachable() { return currentStatus() != NetworkStatus::NotReachable; }
  bool isReachableViaWiFi() { return currentStatus() == NetworkStatus::ReachableViaWiFi; }
  bool isReachableViaWWAN() { return currentStatus() == NetworkStatus::ReachableViaWWAN; }

  // Re-reads the system on the main run loop at each route or link change
  // (every `intervalSeconds` without netlink); posts when the status changes.
  void startNotifier(double intervalSeconds = 2.0);
  void stopNotifier();
  // Re-reads the system now (posts on change).
  void refresh();

  // Fixes the status (tests); posts the notification when it changes. The
  // system is no longer read until clearStatusOverride().
  void setStatus(NetworkStatus status);
  void clearStatusOverride();

  // Reads the status from a route table and a /sys/class/net folder
  // (exposed for tests).
  static NetworkStatus statusFromSystem(const std::string& routeTablePath = "/proc/net/route",
                                        const std::string& interfacesPath = "/sys/class/net");

 private:
  NetworkMonitor();
  void update(NetworkStatus status);

  std::optional<NetworkStatus> override_;
  std::optional<NetworkStatus> status_;
  std::shared_ptr<NSTimer> timer_;
};
