// One client per home: a second client started on a home where one already
// runs hands its start over to the running one and ends, so that two
// processes never write the same stores.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (bounded) until `ready` holds, looking again every few milliseconds.
template <typename F>
bool waitUntilSecondClient(F ready) {
  for (int i = 0; i < 3000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

TEST(SecondClient, ASecondStartOnTheSameHomeHandsItselfOverAndEnds) {
  const fs::path dir = makeTempDir("kl-second-client");
  const fs::path home = dir / "app";
  const std::string binary = std::string(KL_BINARY_DIR) + "/app/kolulumeta";
  const std::string bundle = std::string(KL_SOURCE_DIR) + "/resources";
  const fs::path firstLog = dir / "first.log";

  // The first client runs headless until it is told to stop.
  const char* argv[] = {binary.c_str(), "--bundle", bundle.c_str(), "--home", home.c_str(), "--headless", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, firstLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, binary.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_TRUE(waitUntilSecondClient([&] { return fs::exists(home / "Library" / "control.sock"); }))
      << fileText(firstLog);

  // The second, on the same home, would quit at once by its script if it ran.
  const fs::path script = dir / "quit.script";
  std::ofstream(script) << "quit\n";
  const fs::path secondLog = dir / "second.log";
  const std::string command = "'" + binary + "' --bundle '" + bundle + "' --home '" + home.string() +
                              "' --headless --script '" + script.string() + "' >/dev/null 2>'" + secondLog.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string second = fileText(secondLog);
  EXPECT_NE(second.find("handed to the running client"), std::string::npos) << second;
  EXPECT_EQ(second.find("script finished"), std::string::npos) << "the second never ran: " << second;
  EXPECT_EQ(second.find("another client is running"), std::string::npos) << second;

  EXPECT_TRUE(waitUntilSecondClient(
      [&] { return fileText(firstLog).find("another start in this home handed over") != std::string::npos; }))
      << fileText(firstLog);

  kill(first, SIGTERM);
  int firstStatus = 0;
  ASSERT_EQ(waitpid(first, &firstStatus, 0), first);
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
  fs::remove_all(dir);
}

}  // namespace
