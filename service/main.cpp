// kolulumeta-service: the demo comic service on loopback, one server per
// role. Prints "<role> 127.0.0.1:<port>" for each role, then "ready", on
// standard output; logs go to standard error. Stops on SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "RecordingServer.h"
#include "DownloadRoutes.h"
#include "Routes.h"
#include "ServiceContext.h"
#include "ServiceOptions.h"

namespace {

// Each value holds an address with the port really bound, so this may run only after main's loop
// has recorded the port of every role.
ServiceJson clientSettings(const ServiceContext& context) {
  const std::string web = context.hostOf(ServiceRole::Web);
  const std::string dravo = context.hostOf(ServiceRole::DravoOpenApi);
  return ServiceJson{
      {"KLApiHost", context.hostOf(ServiceRole::Api)},
      {"KLStatisticsHost", context.hostOf(ServiceRole::Statistics)},
      {"KLWebHost", web},
      {"KLDravoApiBaseURL", "http://" + dravo + "/2/"},
      {"KLDravoWebHost", dravo},
      {"KLDravoRedirectURI", "http://" + web + "/ton"},
      {"KLAnalyticsHost", context.hostOf(ServiceRole::Analytics)},
  };
}

// Writes a neighbouring file first and renames it over the target, so a reader that polls for the
// path finds the old content or the new text, not a half-written file. The neighbour lies in the
// same folder, since a rename cannot cross file systems.
bool writeAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is
    // renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  std::error_code ec;
  // The overload with an error code reports failure through ec instead of throwing.
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

// Asks for each cover and page once and drops the returned paths; the calls matter for the work
// they cause. The stop flag is read before each comic and each page, so shutdown waits for about
// one image at most.
void warmImages(ServiceContext& context) {
  for (const auto& comic : context.catalogue.comics()) {
    if (context.stopping) return;
    (void)context.images.coverPath(comic.id);
    for (const auto& chapter : comic.chapters) {
      for (int page = 0; page < chapter.pageCount && !context.stopping; ++page) {
        (void)context.images.pagePath(comic.id, chapter.id, page);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  bool help = false;
  // message carries either the help text, which goes to standard output with status 0, or the
  // error, which goes to standard error with status 2.
  auto options = ServiceOptions::parse(argc, argv, message, help);
  if (!options) {
    (help ? std::cout : std::cerr) << message << (message.ends_with('\n') ? "" : "\n");
    return help ? 0 : 2;
  }

  // Signals are taken by sigwait below; every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before the first thread starts: a thread without this mask could receive the signal,
  // and its default action would end the process without the orderly stop below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared before the servers, so it is destroyed after them; their routes are set up with a
  // reference to it.
  ServiceContext context;
  if (!context.catalogue.load(options->dataDir, message)) {
    std::cerr << "kolulumeta-service: " << message << "\n";
    return 1;
  }
  context.images.setCacheDir(options->cacheDir);
  if (!options->stateFile.empty() && !context.store.attachStateFile(options->stateFile, message)) {
    std::cerr << "kolulumeta-service: " << message << "\n";
    return 1;
  }

  using Setup = void (*)(RecordingServer&, ServiceContext&);
  // Indexed by the numeric value of ServiceRole, so the order here must follow the enum.
  const std::array<Setup, kServiceRoleCount> setups = {addApiRoutes, addStatisticsRoutes, addWebRoutes, addDravoRoutes,
                                                       addAnalyticsRoutes};
  std::vector<std::unique_ptr<RecordingServer>> servers;
  for (size_t role = 0; role < kServiceRoleCount; ++role) {
    auto server = std::make_unique<RecordingServer>();
    server->setRequestTimeout(std::chrono::milliseconds(options->requestTimeoutMs));
    addTestRoutes(*server, context);
    addBigPictureRoutes(*server, context);
    setups[role](*server, context);
    if (static_cast<ServiceRole>(role) == ServiceRole::Web) addImageRoutes(*server, context);
    if (static_cast<ServiceRole>(role) == ServiceRole::DravoOpenApi) addDravoPictureRoutes(*server, context);
    addDownloadRoutes(*server, context, static_cast<ServiceRole>(role));
    addReaderRoutes(*server, context, static_cast<ServiceRole>(role));
    const int wanted = options->ports[role];
    // Port 0 lets the system choose a free one. A fixed port yields itself on success and -1 on
    // failure, so one check below covers both ways.
    const int port = wanted == 0 ? server->bind_to_any_port("127.0.0.1")
                                 : (server->bind_to_port("127.0.0.1", wanted) ? wanted : -1);
    if (port <= 0) {
      std::cerr << "kolulumeta-service: cannot listen for " << serviceRoleName(static_cast<ServiceRole>(role))
                << (wanted ? " on port " + std::to_string(wanted) : std::string()) << "\n";
      return 1;
    }
    context.ports[role] = port;
    servers.push_back(std::move(server));
  }

  // Written after the loop because only then are all ports known, and before "ready", so whoever
  // waits for that word finds the file in place.
  if (!options->settingsOut.empty() && !writeAtomically(options->settingsOut, clientSettings(context).dump(2) + "\n")) {
    std::cerr << "kolulumeta-service: cannot write " << options->settingsOut << "\n";
    return 1;
  }
  for (size_t role = 0; role < kServiceRoleCount; ++role) {
    std::cout << serviceRoleName(static_cast<ServiceRole>(role)) << " "
              << context.hostOf(static_cast<ServiceRole>(role)) << "\n";
  }
  // endl also flushes, which a parent process reading through a pipe depends on.
  std::cout << "ready" << std::endl;

  std::vector<std::thread> threads;
  // Each thread refers to an element of servers, so the vector must not change from here on.
  for (auto& server : servers) threads.emplace_back([&server] { server->listen_after_bind(); });
  // stop() does nothing to a server whose loop has not started yet.
  for (auto& server : servers) {
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::thread warmer;
  if (options->warmImages) warmer = std::thread([&context] { warmImages(context); });

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Set before the joins, since the warming thread leaves its loops only when it sees this flag.
  context.stopping = true;
  for (auto& server : servers) server->stop();
  for (auto& thread : threads) thread.join();
  // Not joinable when warming was not asked for. A thread still joinable at its destruction would
  // terminate the program.
  if (warmer.joinable()) warmer.join();
  return 0;
}
