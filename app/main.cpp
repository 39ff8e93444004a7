// The client's entry point: reads the launch options, prepares the sandbox
// and runs the main run loop until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "host/LaunchOptions.h"

namespace {
// Blocks SIGINT and SIGTERM in every thread and waits for them on one thread,
// which then stops the main run loop.
void installSignalStop() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int signal = 0;
    sigwait(&set, &signal);
    NSRunLoop::main().post([] { NSRunLoop::main().stop(); });
  }).detach();
}
}  // namespace

int main(int argc, char** argv) {
  NSRunLoop::main().bindToCurrentThread();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto options = LaunchOptions::parse(arguments);
  if (!options) {
    std::cerr << options.error().message << "\n" << LaunchOptions::usage(argv[0]);
    return 2;
  }
  if (options->help) {
    std::cout << LaunchOptions::usage(argv[0]);
    return 0;
  }
  installSignalStop();

  if (auto status = Sandbox::setHome(Sandbox::resolveHome(options->home)); !status) {
    Log::error() << status.error().message;
    return 1;
  }
  Log::info() << "home " << Sandbox::home();

  NSRunLoop::main().run();
  Log::info() << "stopped";
  return 0;
}
