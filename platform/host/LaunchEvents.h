#pragma once
// Launch events: what the command line hands the application at launch, as
// the operating system would. `--open-url URL` becomes the launch options'
// URL (and is then opened with the delegate's openURL, when the launch
// answered yes); `--push JSON` becomes the launch options' remote
// notification payload.

#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"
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
};
