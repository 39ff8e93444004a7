/*
 * Turns parsed command-line options into a launch dictionary and settles which process acts on it.
 * The dictionary from launchOptions feeds both ways on: claimHome offers it over the control
 * socket to a client already listening, and launch gives it to the application in this process
 * when the claim ends with a channel of its own. The handlers from controlHandlers act on what
 * arrives over such a channel, so a forwarded URL reaches the same handleIncomingURL as one given
 * at launch.
 */
#include "LaunchEvents.h"

#include <chrono>
#include <thread>
#include <vector>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSURL.h"
#include "host/ControlChannel.h"
#include "host/HostWindow.h"
#include "services/PushService.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"

Result<Json> LaunchEvents::launchOptions(const LaunchOptions& options) {
  Json launch = Json::object();
  if (options.openUrl) {
    auto url = NSURL::URLWithString(*options.openUrl);
    // Parsing alone is not enough: a text without a scheme, such as "comics/5", ends in the same
    // usage error.
    if (!url || url->scheme().empty()) return Error::make("usage", 2, "--open-url: not a URL: " + *options.openUrl);
    launch[UIApplicationLaunchOptionsURLKey] = url->absoluteString();
    launch[UIApplicationLaunchOptionsSourceApplicationKey] = kSourceApplication;
  }
  if (options.push) {
    Json payload = JsonReading::parse(*options.push);
    // A failed parse shows up as a discarded value; well-formed JSON of another type, such as [1],
    // is refused here too.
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
  // A URL and a push travel as two requests, the URL first. With neither, the bare launch request
  // is sent, so the list is never empty and a running client is always contacted.
  std::vector<Json> requests;
  if (launchOptions.contains(UIApplicationLaunchOptionsURLKey))
    requests.push_back({{"open-url", launchOptions[UIApplicationLaunchOptionsURLKey]}});
  if (launchOptions.contains(UIApplicationLaunchOptionsRemoteNotificationKey))
    requests.push_back({{"push", launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]}});
  if (requests.empty()) requests.push_back({{"launch", true}});
  bool forwarded = false;
  for (const auto& request : requests) {
    auto reply = ControlChannel::send(socketPath, request);
    // Answers false only when the first send gets no reply. Once a request has been delivered the
    // answer stays true, so this invocation does not open the same URL a second time.
    if (!reply) return forwarded;  // nobody listens: this invocation launches
    forwarded = true;
    // A refusal still counts as forwarded: the reply proves that a client is running, so starting
    // another one would be wrong.
    if (!reply->value("ok", false)) Log::error() << "the running client refused: " << reply->value("error", "");
  }
  Log::info() << "handed to the running client";
  return forwarded;
}

Result<LaunchEvents::HomeClaim> LaunchEvents::claimHome(const Json& launchOptions, const std::string& socketPath,
                                                        ControlChannel::Handlers handlers, double waitSeconds) {
  // The steady clock keeps the wait the same length when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  bool toldWaiting = false;
  for (;;) {
    // Forwarding is tried again on every round, because the holder may have begun to listen since
    // the last one. The handlers are passed without being moved, as a later round may need them
    // again.
    if (forwardToRunningClient(launchOptions, socketPath)) return HomeClaim{nullptr, true};
    auto channel = ControlChannel::start(socketPath, handlers);
    if (channel) return HomeClaim{std::move(channel.value()), false};
    if (channel.error().code != ControlChannel::kHomeInUse) return channel.error();
    // Tested after both attempts, so even a wait of 0 seconds tries once to forward and once to
    // take the home.
    if (std::chrono::steady_clock::now() >= deadline)
      return Error::make("control", ControlChannel::kHomeInUse,
                         "another client holds this home but does not answer on " + socketPath);
    // The holder is still starting: it listens in a moment.
    if (!toldWaiting) {
      Log::info() << "another client holds this home and is starting; waiting for it to listen";
      toldWaiting = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ControlChannel::Handlers LaunchEvents::controlHandlers(std::function<void()> raiseWindow) {
  ControlChannel::Handlers handlers;
  handlers.openURL = [](const std::string& text) {
    if (auto url = NSURL::URLWithString(text))
      UIApplication::sharedApplication()->handleIncomingURL(*url, kSourceApplication);
  };
  handlers.push = [](const Json& payload) { PushService::deliver(payload, /*tapped=*/true); };
  handlers.orientation = [](int orientation) {
    HostWindow::turnDevice(static_cast<UIDeviceOrientation>(orientation));
  };
  handlers.launch = [raiseWindow = std::move(raiseWindow)] {
    Log::info() << "another start in this home handed over";
    if (raiseWindow) raiseWindow();
    bringToFront(*UIApplication::sharedApplication());
  };
  return handlers;
}

void LaunchEvents::bringToFront(UIApplication& app) {
  switch (app.applicationState()) {
    case UIApplicationStateBackground:
      app.enterForeground();
      break;
    case UIApplicationStateActive:
      // Already active: resigning first gives the delegate a full inactive-then-active cycle
      // instead of a becomeActive without a change of state.
      app.resignActive();
      app.becomeActive();
      break;
    case UIApplicationStateInactive:
      break;
  }
}
