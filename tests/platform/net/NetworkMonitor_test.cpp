// Network status from the route table and interfaces, and the change
// notification.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "foundation/NSNotificationCenter.h"
#include "net/NetworkMonitor.h"

namespace fs = std::filesystem;

// Feeds hand-written route tables and interface folders to the status function, then drives the
// shared monitor by hand to see which changes it announces. The first test passes both paths in,
// so it neither reads the machine's real network nor touches the shared monitor. The second
// overrides the shared monitor's status and has to clear that override before it ends.
class NetworkMonitorTest : public KLTest {};

TEST_F(NetworkMonitorTest, TheDefaultRouteAndItsInterfaceGiveTheStatus) {
  struct Case {
    std::string name;
    std::string routes;
    std::vector<std::string> wirelessInterfaces;
    NetworkStatus expected;
  };
  const std::string header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
  // Wired and mobile differ only in the interface name, since neither folder has a wireless entry,
  // so the name has to tell them apart. Flags 0003 mark a route as up and through a gateway; 0002
  // lacks the up bit.
  const std::vector<Case> cases = {
      {"wired", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {}, NetworkStatus::ReachableViaWiFi},
      {"wireless", "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {"wlan0"}, NetworkStatus::ReachableViaWiFi},
      {"mobile", "wwan0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {}, NetworkStatus::ReachableViaWWAN},
      {"no default route", "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", {}, NetworkStatus::NotReachable},
      {"default route down", "eth0\t00000000\t0102A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", {}, NetworkStatus::NotReachable},
      {"interface gone", "eth9\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {}, NetworkStatus::NotReachable},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // A root per case keeps one case's wireless folder out of the next.
    const fs::path root = home() / item.name;
    fs::create_directories(root / "net");
    for (const char* name : {"eth0", "wlan0", "wwan0"}) fs::create_directories(root / "net" / name);
    for (const auto& name : item.wirelessInterfaces) fs::create_directories(root / "net" / name / "wireless");
    // The unnamed stream closes at the end of this statement, so the table is fully written before
    // it is read.
    std::ofstream(root / "route") << header << item.routes;
    EXPECT_EQ(NetworkMonitor::statusFromSystem((root / "route").string(), (root / "net").string()), item.expected);
  }
}

TEST_F(NetworkMonitorTest, ASetStatusPostsTheChangeOnce) {
  auto& monitor = NetworkMonitor::shared();
  // Set before observing, so the starting status is known and its own post is not recorded.
  monitor.setStatus(NetworkStatus::ReachableViaWiFi);
  std::vector<int> seen;
  ObserverToken token = NSNotificationCenter::defaultCenter().addObserver(
      kNetworkReachabilityChangedNotification,
      [&](const NSNotification& note) { seen.push_back(note.userInfo["status"].get<int>()); });
  monitor.setStatus(NetworkStatus::ReachableViaWiFi);
  monitor.setStatus(NetworkStatus::NotReachable);
  EXPECT_FALSE(monitor.isReachable());
  monitor.setStatus(NetworkStatus::ReachableViaWWAN);
  EXPECT_TRUE(monitor.isReachable());
  EXPECT_FALSE(monitor.isReachableViaWiFi());
  // The repeated WiFi status posted nothing, or a third value would come first.
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
  monitor.clearStatusOverride();
}
