// The client's entry point: reads the launch options, prepares the sandbox
// and runs the main run loop until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "AppWiring.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"
#include "host/ControlChannel.h"
#include "host/HeadlessDriver.h"
#include "host/HostWindow.h"
#include "host/LaunchEvents.h"
#include "host/LaunchOptions.h"
#include "host/ScriptRunner.h"
#include "services/URLOpener.h"
#include "shell/AppDelegate.h"
#include "ui/UIApplication.h"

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
  // The bundle and its settings come first: everything after reads them.
  if (auto status = options->applyBundleAndSettings(); !status) {
    std::cerr << status.error().message << "\n";
    return 2;
  }
  installSignalStop();

  if (auto status = Sandbox::setHome(Sandbox::resolveHome(options->home)); !status) {
    Log::error() << status.error().message;
    return 1;
  }
  Log::info() << "home " << Sandbox::home();
  Log::info() << "bundle " << NSBundle::mainBundle().resourcePath() << " version "
              << NSBundle::mainBundle().bundleVersion();

  // --open-url and --push: handed to a client already running in this home
  // when there is one, else they are this launch's options.
  auto launchOptions = LaunchEvents::launchOptions(*options);
  if (!launchOptions) {
    std::cerr << launchOptions.error().message << "\n";
    return 2;
  }
  // One client per home: this start either takes the home (its lock and the
  // control channel, made before any store is opened) or hands itself over to
  // the client that holds it. The window and the application are set up
  // after, so the handlers reach them once the run loop turns.
  std::unique_ptr<HostWindow> window;
  auto claim = LaunchEvents::claimHome(*launchOptions, ControlChannel::defaultSocketPath(),
                                       LaunchEvents::controlHandlers([&window] {
                                         if (window) window->raise();
                                       }));
  std::unique_ptr<ControlChannel> control;
  if (claim && claim->handedOver) return 0;
  if (claim) {
    control = std::move(claim->channel);
  } else if (claim.error().code == ControlChannel::kHomeInUse) {
    std::cerr << claim.error().message << "\n";
    return 1;
  } else {
    Log::warn() << claim.error().message << "; later starts cannot hand over to this one";
  }
  std::shared_ptr<ScriptRunner> script;
  if (options->script) {
    auto actions = ScriptRunner::load(*options->script);
    if (!actions) {
      std::cerr << actions.error().message << "\n";
      return 2;
    }
    script = ScriptRunner::create(std::move(actions.value()), [](const std::string& name) -> Status {
      auto driver = HeadlessDriver::shared();
      if (!driver) return Error::make("script", 0, "screenshots need --screens DIR");
      auto shot = driver->takeScreenshot(name);
      if (!shot) return shot.error();
      return Status::success();
    });
  }

  // --screens writes a PNG of the screen after start-up and whenever the
  // start-up road asks; with a display and without --headless, the screen
  // shows in an SDL window whose close button ends the run.
  if (options->screens) {
    HeadlessDriver::setShared(std::make_shared<HeadlessDriver>(*options->screens));
    // After the launch image has faded and the root screen has settled.
    HeadlessDriver::shared()->scheduleStartupScreenshot(2.0);
  }
  if (!options->headless && HostWindow::displayAvailable()) {
    if (auto opened = HostWindow::open()) {
      window = std::move(opened.value());
      window->attachToMainRunLoop();
    } else {
      Log::error() << opened.error().message << "; running without a window";
    }
  }

  // URLs opened by the program: http(s) to the browser (only recorded without
  // a window), the program's own schemes back to its delegate.
  URLOpener::install(/*headless=*/!window);
  // Every layer's services in place, then the program's delegate answers
  // the launch, URLs and pushes.
  AppWiring::registerLayers();
  UIApplication::sharedApplication()->setDelegate(AppDelegate::create());
  NSRunLoop::main().post([launch = *launchOptions, script] {
    LaunchEvents::launch(*UIApplication::sharedApplication(), launch);
    if (script) script->start([](const Status& status) {
      if (status) Log::info() << "script finished";
    });
  });

  NSRunLoop::main().run();
  control.reset();
  UIApplication::sharedApplication()->setDelegate(nullptr);
  window.reset();
  HeadlessDriver::setShared(nullptr);
  (void)NSUserDefaults::standardUserDefaults().synchronize();
  Log::info() << "stopped";
  // Workers of the global queue (the start-up scan of the shelf, an import)
  // may still be running and using process-wide objects; leaving through
  // exit() would destroy those objects under them. Everything the program
  // keeps is written by now, so the process ends without static destructors.
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}
