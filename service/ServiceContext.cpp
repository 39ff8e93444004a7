/*
 * Gives each role its short name and its loopback address, which is meaningful only once the
 * role's port is stored in `ports`.
 */
#include "ServiceContext.h"

const char* serviceRoleName(ServiceRole role) {
  switch (role) {
    case ServiceRole::Api: return "api";
    case ServiceRole::Statistics: return "statistics";
    case ServiceRole::Web: return "web";
    case ServiceRole::DravoOpenApi: return "dravo";
    case ServiceRole::Analytics: return "analytics";
  }
  return "";
}

std::string ServiceContext::hostOf(ServiceRole role) const { return "127.0.0.1:" + std::to_string(port(role)); }
