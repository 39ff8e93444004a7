#pragma once
// Per-test environment: a fresh sandbox home, the virtual clock and a clean
// main run loop. Derive test fixtures from KLTest.
//
// Each test also starts with empty user defaults (of its fresh home), the
// main bundle pointing at the source tree's resources/ with no settings
// overrides, and the default time zone pinned to UTC+8 (China time, the
// service's own), so date texts do not depend on the machine.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

// Drives the main run loop under the virtual clock.
class VirtualClockDriver {
 public:
  // Moves virtual time forward, running everything that falls due in order.
  void advance(double seconds);
  // Runs posted blocks and due timers until none is left.
  void drain();
  // Pumps the run loop (real waiting, for real I/O such as HTTP) until
  // `done()` or the real-time limit.
  bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
  double now() const;
};

class KLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sandbox home of this test (removed afterwards).
  const std::filesystem::path& home() const { return home_; }
  VirtualClockDriver clock;

 private:
  std::filesystem::path home_;
};

// A loopback port that nothing listens on: this call binds it and closes it
// again, so a connection to 127.0.0.1 on it is refused.
int closedLoopbackPort();

// A fresh empty temporary folder; removed by the caller (or the OS).
std::filesystem::path makeTempDir(const char* prefix = "kl-test");
