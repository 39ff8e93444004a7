// One client per home: a second client started on a home where one already
// runs hands its start over to the running one and ends, so that two
// processes never write the same stores.

#include <fcntl.h>
#include <unistd.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

namespace {

// Starts the client headless on `home`, its messages written to `log`. With
// a `gate` (a file the caller holds locked) it starts when the lock is let
// go, at the same instant as every other client held at the gate.
pid_t spawnClient(const fs::path& home, const fs::path& log, const fs::path& gate = {}) {
  const std::string binary = std::string(KL_BINARY_DIR) + "/app/kolulumeta";
  const std::string bundle = std::string(KL_SOURCE_DIR) + "/resources";
  std::vector<const char*> argv;
  if (!gate.empty()) argv = {"/bin/sh", "-c", "flock -s \"$0\" true; exec \"$@\"", gate.c_str()};
  for (const char* arg : {binary.c_str(), "--bundle", bundle.c_str(), "--home", home.c_str(), "--headless"})
    argv.push_back(arg);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Stops a client that still runs and answers whether it ended cleanly.
bool stopClient(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SecondClient, ClientsStartedAtTheSameInstantLeaveOneRunningAndTheOthersHandOver) {
  constexpr int kRounds = 3;
  constexpr int kClients = 5;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path dir = makeTempDir("kl-same-instant");
    const fs::path home = dir / "app";
    const fs::path gate = dir / "gate";
    const int gateLock = open(gate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(gateLock, 0);
    ASSERT_EQ(flock(gateLock, LOCK_EX), 0);
    std::vector<pid_t> clients;
    for (int i = 0; i < kClients; ++i)
      clients.push_back(spawnClient(home, dir / (std::to_string(i) + ".log"), gate));
    ASSERT_EQ(std::count(clients.begin(), clients.end(), -1), 0);
    // Every client waiting at the gate, then all let go at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(gateLock);

    // All but one end by themselves, each having handed its start over.
    std::vector<int> running;
    std::string logs;
    ASSERT_TRUE(waitUntilSecondClient([&] {
      running.clear();
      for (int i = 0; i < kClients; ++i) {
        if (clients[i] < 0) continue;
        int status = 0;
        if (waitpid(clients[i], &status, WNOHANG) == 0) {
          running.push_back(i);
          continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << " client " << i;
        const std::string log = fileText(dir / (std::to_string(i) + ".log"));
        EXPECT_NE(log.find("handed to the running client"), std::string::npos) << log;
        clients[i] = -1;
      }
      return running.size() == 1;
    })) << "round " << round << ": " << running.size() << " clients still run";
    const std::string keeper = fileText(dir / (std::to_string(running[0]) + ".log"));
    EXPECT_TRUE(waitUntilSecondClient([&] {
      return fileText(dir / (std::to_string(running[0]) + ".log")).find("another start in this home handed over") !=
             std::string::npos;
    })) << keeper;
    EXPECT_TRUE(stopClient(clients[running[0]]));
    EXPECT_FALSE(fs::exists(home / "Library" / "control.sock")) << "the one client removes its socket";
    fs::remove_all(dir);
  }
}

TEST(SecondClient, ASecondStartMakesTheRunningClientImportWhatWasCopiedIntoDocuments) {
  const fs::path dir = makeTempDir("kl-second-start-import");
  const fs::path home = dir / "app";
  const fs::path log = dir / "first.log";
  const pid_t first = spawnClient(home, log);
  ASSERT_GT(first, 0);
  // Up, with its start-up done: the socket listens and the log has gone
  // quiet (the start-up scan of the empty Documents, and the failed
  // requests to the unreachable service, each write while the start runs;
  // a slow build, as under the sanitizers, takes seconds for them).
  ASSERT_TRUE(waitUntilSecondClient([&] { return fs::exists(home / "Library" / "control.sock"); })) << fileText(log);
  for (std::size_t seen = 0, quietRounds = 0, rounds = 0; quietRounds < 3 && rounds < 60; ++rounds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t size = fileText(log).size();
    quietRounds = size == seen ? quietRounds + 1 : 0;
    seen = size;
  }
  EXPECT_EQ(fileText(log).find("comic(s) imported"), std::string::npos);

  fs::copy_file(std::string(KL_FIXTURES_DIR) + "/archives/comic.zip", home / "Documents" / "comic.zip");
  const pid_t second = spawnClient(home, dir / "second.log");
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(waitUntilSecondClient([&] { return fileText(log).find("1 comic(s) imported") != std::string::npos; }))
      << fileText(log);
  const std::string text = fileText(log);
  EXPECT_GT(text.find("1 comic(s) imported"), text.find("another start in this home handed over"))
      << "imported by the scan of the hand-over: " << text;
  EXPECT_TRUE(stopClient(first));
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A listening socket that answers one request line with {"ok":true} and
// hands the line back.
std::string answerOneRequest(int listening) {
  const int peer = accept(listening, nullptr, nullptr);
  if (peer < 0) return "";
  std::string line;
  char c = 0;
  while (line.size() < 4096 && ::read(peer, &c, 1) == 1 && c != '\n') line.push_back(c);
  const char reply[] = "{\"ok\":true}\n";
  (void)!::write(peer, reply, sizeof reply - 1);
  close(peer);
  return line;
}

// The instant two starts race through: one client has taken the home and
// is not listening yet when the other looks. The other must neither run
// beside it nor give up, but hand over as soon as it listens.
TEST(SecondClient, AStartWaitsForTheClientThatHoldsTheHomeUntilItListens) {
  const fs::path dir = makeTempDir("kl-holder-starting");
  const fs::path home = dir / "app";
  fs::create_directories(home / "Library");
  const fs::path socketPath = home / "Library" / "control.sock";
  const int holder = open((socketPath.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  const fs::path log = dir / "second.log";
  const pid_t second = spawnClient(home, log);
  ASSERT_GT(second, 0);
  // It finds the home held and waits (a loaded machine may take seconds to
  // get there; its wait for the holder starts then).
  ASSERT_TRUE(waitUntilSecondClient(
      [&] { return fileText(log).find("waiting for it to listen") != std::string::npos; }))
      << fileText(log);
  int status = 0;
  EXPECT_EQ(waitpid(second, &status, WNOHANG), 0) << "it waits: " << fileText(log);
  EXPECT_FALSE(fs::exists(socketPath)) << "it does not run beside the holder: " << fileText(log);

  // The holder listens now.
  fs::remove(socketPath);
  const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  EXPECT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(listening, 4), 0);
  pollfd ready{listening, POLLIN, 0};
  const bool handedOver = poll(&ready, 1, 30000) == 1;
  EXPECT_TRUE(handedOver) << "the waiting start hands over: " << fileText(log);
  if (handedOver) {
    EXPECT_EQ(answerOneRequest(listening), R"({"launch":true})");
  }
  const bool ended = waitUntilSecondClient([&] { return waitpid(second, &status, WNOHANG) == second; });
  if (!ended) {
    kill(second, SIGKILL);
    waitpid(second, &status, 0);
  }
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(log);
  close(listening);
  close(holder);
  fs::remove_all(dir);
}

}  // namespace
