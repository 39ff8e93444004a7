#pragma once
// The local control channel: a running client listens on a UNIX socket in
// its home (Library/control.sock, mode 0600, peers of the same user only) so
// that a second invocation with --open-url or --push hands its URL or push to
// it, as the operating system would hand them to a running program.
//
// Protocol: one JSON object per connection, one line each way:
//   {"open-url": "kl-invoke://..."}   or   {"push": {...payload...}}
//   or {"orientation": "portrait" | "upside-down" | "landscape-left" | "landscape-right"}
//      (the device turned: the window turns with the interface)
//   or {"launch": true}   (a second client started in the same home hands
//      its start over: the running client comes to the front)
//   -> {"ok": true}                   or   {"ok": false, "error": "..."}
// Accepted requests run their handler on the main run loop.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/Result.h"
#include "foundation/Types.h"

class ControlChannel {
 public:
  struct Handlers {
    std::function<void(const std::string& url)> openURL;
    std::function<void(const Json& payload)> push;
    // The device orientation's number (1 portrait, 2 upside down, 3 landscape left, 4 landscape right).
    std::function<void(int deviceOrientation)> orientation;
    std::function<void()> launch;
  };

  // The device orientation named in an orientation request, 0 when the name is unknown.
  static int deviceOrientationNamed(const std::string& name);

  // Library/control.sock under the home.
  static std::string defaultSocketPath();

  // Listens on `socketPath`. An error when another client already answers
  // there or the socket cannot be made; a stale socket file is replaced.
  static Result<std::unique_ptr<ControlChannel>> start(const std::string& socketPath, Handlers handlers);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Sends one request to a running client and answers its reply; an error
  // when nobody listens or the reply is unreadable.
  static Result<Json> send(const std::string& socketPath, const Json& request);

  const std::string& socketPath() const { return path_; }

 private:
  ControlChannel(std::string path, int fd, Handlers handlers);
  void serve();
  Json handle(const std::string& line);

  std::string path_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};  // closes the accept loop
  std::shared_ptr<Handlers> handlers_;
  std::thread thread_;
};
