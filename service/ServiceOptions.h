#pragma once
// The command line of kolulumeta-service.

#include <array>
#include <optional>
#include <string>

#include "ServiceContext.h"

struct ServiceOptions {
  std::array<int, kServiceRoleCount> ports{};  // 0: any free port
  std::string dataDir;
  std::string cacheDir;
  std::string settingsOut;
  std::string stateFile;  // empty: state in memory only
  bool warmImages = true;
  int requestTimeoutMs = 3000;  // time a connection has to send a whole request

  // nullopt with `message` set on a usage error or --help.
  static std::optional<ServiceOptions> parse(int argc, char** argv, std::string& message, bool& help);
  static std::string usage();
};
