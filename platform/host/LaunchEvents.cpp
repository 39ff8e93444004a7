#include "LaunchEvents.h"

#include <vector>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSURL.h"
#include "host/ControlChannel.h"
#include "ui/UIApplication.h"

Result<Json> LaunchEvents::launchOptions(const LaunchOptions& options) {
  Json launch = Json::object();
  if (options.openUrl) {
    auto url = NSURL::URLWithString(*options.openUrl);
    if (!url || url->scheme().empty()) return Error::make("usage", 2, "--open-url: not a URL: " + *options.openUrl);
    launch[UIApplicationLaunchOptionsURLKey] = url->absoluteString();
    launch[UIApplicationLaunchOptionsSourceApplicationKey] = kSourceApplication;
  }
  if (options.push) {
    Json payload = JsonReading::parse(*options.push);
    if (payload.is_discarded() || !payload.is_object()) {
      return Error::make("usage", 2, "--push: the payload must be a JSON object");
    }
    launch[UIApplicationLaunchOptionsRemoteNotificationKey] = std::move(payload);
  }
  return launch;
}

bool LaunchEvents::launch(UIApplication& app, const Json& launchOptions) {
  const bool answer = app.launch(launchOptions);
  if (answer && launchOptions.is_object() && launchOptions.contains(UIApplicationLaunchOptionsURLKey)) {
    if (auto url = NSURL::URLWithString(launchOptions[UIApplicationLaunchOptionsURLKey].get<std::string>())) {
      app.handleIncomingURL(*url, launchOptions.value(UIApplicationLaunchOptionsSourceApplicationKey, ""));
    }
  }
  return answer;
}

bool LaunchEvents::forwardToRunningClient(const Json& launchOptions, const std::string& socketPath) {
  std::vector<Json> requests;
  if (launchOptions.contains(UIApplicationLaunchOptionsURLKey))
    requests.push_back({{"open-url", launchOptions[UIApplicationLaunchOptionsURLKey]}});
  if (launchOptions.contains(UIApplicationLaunchOptionsRemoteNotificationKey))
    requests.push_back({{"push", launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]}});
  if (requests.empty()) requests.push_back({{"launch", true}});
  bool forwarded = false;
  for (const auto& request : requests) {
    auto reply = ControlChannel::send(socketPath, request);
    if (!reply) return forwarded;  // nobody listens: this invocation launches
    forwarded = true;
    if (!reply->value("ok", false)) Log::error() << "the running client refused: " << reply->value("error", "");
  }
  Log::info() << "handed to the running client";
  return forwarded;
}
