#pragma once
// Launch events: what the command line hands the application at launch, as
// the operating system would. `--open-url URL` becomes the launch options'
// URL (and is then opened with the delegate's openURL, when the launch
// answered yes); `--push JSON` becomes the launch options' remote
// notification payload.

#include <functional>
#include <memory>
#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "host/ControlChannel.h"
#include "host/LaunchOptions.h"

class UIApplication;

class LaunchEvents {
 public:
  // The source application named for URLs that come from the command line
  // or the control channel.
  static constexpr char kSourceApplication[] = "com.kolulumeta.host";

  // The launch options dictionary for these command-line options; an error
  // when the URL does not parse or the payload is not a JSON object.
  static Result<Json> launchOptions(const LaunchOptions& options);
  // Launches `app` with `launchOptions`, then hands a launch URL to the
  // delegate's openURL when the launch answered yes. Answers the launch's answer.
  static bool launch(UIApplication& app, const Json& launchOptions);

  // When a client already listens on the control socket, hands it the launch
  // URL and push of `launchOptions` (a plain start hands over the start
  // itself) and answers true: this invocation has nothing more to do, so that
  // one home never has two clients writing its stores. False when no client
  // runs there.
  static bool forwardToRunningClient(const Json& launchOptions, const std::string& socketPath);

  // How a start goes on: as the home's one client, listening on `channel`,
  // or handed over to the client that already holds the home.
  struct HomeClaim {
    std::unique_ptr<ControlChannel> channel;
    bool handedOver = false;
  };
  // Hands the start to a running client, or takes the home and listens.
  // A client that holds the home but is not listening yet (it started at the
  // same instant) is waited for, at most `waitSeconds`; an error with code
  // ControlChannel::kHomeInUse when it never answers, another error when the
  // channel cannot be made.
  static Result<HomeClaim> claimHome(const Json& launchOptions, const std::string& socketPath,
                                     ControlChannel::Handlers handlers, double waitSeconds = 10);

  // What the running client does with the control channel's requests: URLs
  // to the application, pushes as tapped, device turns, and a later start
  // brings it to the front (`raiseWindow` raises its window, when it has one).
  static ControlChannel::Handlers controlHandlers(std::function<void()> raiseWindow);

  // The application comes to the front: an activation, so the delegate's
  // become-active work runs as it does at launch. Nothing while the launch
  // itself is still under way (it ends in an activation of its own).
  static void bringToFront(UIApplication& app);
};
