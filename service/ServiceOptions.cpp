/*
 * Turns the command line into a ServiceOptions value. Defaults are filled in first, then the
 * arguments are read from left to right, so a repeated option keeps its last value. The first
 * error ends the parse with nullopt and a message; help ends it the same way but sets `help`,
 * which is how a caller tells the two apart.
 */
#include "ServiceOptions.h"

#include <cstdlib>
#include <filesystem>

#ifndef KL_SERVICE_DEFAULT_DATA
// Used when the build defines no path; being relative, it depends on the working directory.
#define KL_SERVICE_DEFAULT_DATA "service/data"
#endif

std::string ServiceOptions::usage() {
  return "Usage: kolulumeta-service [options]\n"
         "A loopback demo of the comic service. Each role listens on its own port on\n"
         "127.0.0.1 (a free one unless fixed); the ports are printed at start.\n"
         "  --api-port N         API host (/qz/, /apis/client/, /data_api/)\n"
         "  --statistics-port N  statistics host (/index.php/phclient/, /phclient/)\n"
         "  --web-port N         web pages and images\n"
         "  --dravo-port N       Dravo open API (/2/)\n"
         "  --analytics-port N   analytics and feedback\n"
         "  --data DIR           sample catalogue (default: the source tree's service/data)\n"
         "  --cache DIR          generated images (default: $XDG_CACHE_HOME/kolulumeta-service)\n"
         "  --settings-out FILE  write the client's build-setting overrides (JSON) there\n"
         "  --no-warm            draw images only when first asked for\n"
         "  --request-timeout-ms N  time a connection has to send a whole request (default 3000)\n"
         "  --state FILE         keep accounts, shelves and histories in this SQLite file\n"
         "                       (created when missing) so that they survive a restart;\n"
         "                       without it they last for the run\n"
         "  --help               print this help\n";
}

// Tries XDG_CACHE_HOME, then HOME, then the system's temporary directory. A variable set to an
// empty string counts as unset, which avoids a path at the file system's root. Only the path is
// built here; no directory is created.
static std::string defaultCacheDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/kolulumeta-service";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/kolulumeta-service";
  return (std::filesystem::temp_directory_path() / "kolulumeta-service").string();
}

std::optional<ServiceOptions> ServiceOptions::parse(int argc, char** argv, std::string& message, bool& help) {
  ServiceOptions options;
  options.dataDir = KL_SERVICE_DEFAULT_DATA;
  options.cacheDir = defaultCacheDir();
  help = false;
  // The order must follow ServiceRole, because a flag's index here is the index into `ports`.
  const std::array<const char*, kServiceRoleCount> portFlags = {"--api-port", "--statistics-port", "--web-port",
                                                                "--dravo-port", "--analytics-port"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as it stands, even one that starts with dashes, and advances i so
    // that the main loop doesn't read it again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        message = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
      message = usage();
      return std::nullopt;
    }
    // The flag is needed because `continue` in the role loop moves on to the next role, not to the
    // next argument.
    bool matched = false;
    for (size_t role = 0; role < kServiceRoleCount; ++role) {
      if (arg != portFlags[role]) continue;
      std::string text;
      if (!value(text)) return std::nullopt;
      char* end = nullptr;
      const long port = std::strtol(text.c_str(), &end, 10);
      // A stop before the terminator means trailing text, so "80x" is refused. The range is
      // checked while the value is still a long, before the cast to int could change it.
      if (*end != '\0' || port < 0 || port > 65535) {
        message = "bad port: " + text;
        return std::nullopt;
      }
      options.ports[role] = static_cast<int>(port);
      matched = true;
    }
    if (matched) continue;
    if (arg == "--data") {
      if (!value(options.dataDir)) return std::nullopt;
    } else if (arg == "--cache") {
      if (!value(options.cacheDir)) return std::nullopt;
    } else if (arg == "--settings-out") {
      if (!value(options.settingsOut)) return std::nullopt;
    } else if (arg == "--request-timeout-ms") {
      std::string text;
      if (!value(text)) return std::nullopt;
      char* end = nullptr;
      const long ms = std::strtol(text.c_str(), &end, 10);
      // Unlike a port, 0 is refused here; the upper bound of 600000 ms is ten minutes.
      if (text.empty() || *end != '\0' || ms <= 0 || ms > 600000) {
        message = "bad request timeout: " + text;
        return std::nullopt;
      }
      options.requestTimeoutMs = static_cast<int>(ms);
    } else if (arg == "--state") {
      if (!value(options.stateFile)) return std::nullopt;
    } else if (arg == "--no-warm") {
      options.warmImages = false;
    } else {
      // Unlike the other errors, this one carries the whole usage text after the message.
      message = "unknown option: " + arg + "\n" + usage();
      return std::nullopt;
    }
  }
  return options;
}
