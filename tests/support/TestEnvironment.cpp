/*
 * Builds a fixture around process-wide singletons: setup resets the run loop, delayed calls and
 * clock before switching to a new home folder, and teardown resets the loop and delayed calls
 * again before deleting it. The clock driver forwards to the same main run loop, so fixtures share
 * it.
 */
#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/Clock.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"

std::filesystem::path makeTempDir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so the string must be writable and afterwards holds the
  // real path.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void VirtualClockDriver::advance(double seconds) { NSRunLoop::main().advance(seconds); }
void VirtualClockDriver::drain() { NSRunLoop::main().drain(); }
bool VirtualClockDriver::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
  return NSRunLoop::main().runUntil(done, realTimeoutSeconds);
}
double VirtualClockDriver::now() const { return Clock::now(); }

void KLTest::SetUp() {
  NSRunLoop::main().bindToCurrentThread();
  NSRunLoop::main().reset();
  DelayedPerform::reset();
  Clock::useVirtual();
  home_ = makeTempDir("kl-home");
  setenv("KOLULUMETA_HOME", home_.c_str(), 1);
  // A failure here returns from SetUp, skipping the steps below; TearDown still runs.
  ASSERT_TRUE(Sandbox::setHome(home_.string()).ok());
  NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
  NSBundle::mainBundle().setSettingsOverrides(Json::object());
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(8 * 3600));
  // Comes after the home switch, since the defaults belong to that home.
  NSUserDefaults::resetStandardUserDefaults();
}

void KLTest::TearDown() {
  NSRunLoop::main().reset();
  DelayedPerform::reset();
  // With an error code, a failed delete does not throw.
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  // Stays 1 if bind or getsockname fails.
  int port = 1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}
