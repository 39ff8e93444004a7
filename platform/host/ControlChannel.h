#pragma once
// The local control channel: a running client listens on a UNIX socket in
// its home (Library/control.sock, mode 0600, peers of the same user only) so
// that a second invocation with --open-url or --push hands its URL or push to
// it, as the operating system would hand them to a running program.
//
// One client per home: the channel is opened only under an exclusive lock on
// Library/control.sock.lock, held for the channel's life, so two clients
// started at the same instant cannot both pass the check and bind; the
// socket file is removed only by the channel that made it.
//
// Protocol: one JSON object per connection, one line each way:
//   {"open-url": "kl-invoke://..."}   or   {"push": {...payload...}}
//   or {"orientation": "portrait" | "upside-down" | "landscape-left" | "landscape-right"}
//      (the device turned: the window turns with the interface)
//   or {"launch": true}   (a second client started in the same home hands
//      its start over: the running client comes to the front)
//   -> {"ok": true}                   or   {"ok": false, "error": "..."}
// A request line holds at most kMaxRequestBytes bytes and must arrive within
// kRequestSeconds of connecting. Connections are served side by side, so a
// peer that sends nothing delays no other. Accepted requests run their
// handler on the main run loop.

#include <cstddef>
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

  static constexpr std::size_t kMaxRequestBytes = 64 * 1024;
  static constexpr int kRequestSeconds = 5;
  // Connections served at once; the oldest unanswered one gives way to a new one.
  static constexpr std::size_t kMaxConnections = 32;
  // The error code of start() when another client holds the home.
  static constexpr int kHomeInUse = 2;

  // The device orientation named in an orientation request, 0 when the name is unknown.
  static int deviceOrientationNamed(const std::string& name);

  // Library/control.sock under the home.
  static std::string defaultSocketPath();
  // The lock file beside a socket.
  static std::string lockPathFor(const std::string& socketPath);

  // Takes the home's lock and listens on `socketPath`. An error with code
  // kHomeInUse when another client holds the lock, another error when the
  // socket cannot be made; a socket file left by an ended run is replaced.
  static Result<std::unique_ptr<ControlChannel>> start(const std::string& socketPath, Handlers handlers);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Sends one request to a running client and answers its reply; an error
  // when nobody listens or the reply is unreadable.
  static Result<Json> send(const std::string& socketPath, const Json& request);

  const std::string& socketPath() const { return path_; }

 private:
  ControlChannel(std::string path, int listenFd, int lockFd, Handlers handlers);
  void serve();
  Json handle(const std::string& line);

  std::string path_;
  int listenFd_ = -1;
  int lockFd_ = -1;
  unsigned long long socketInode_ = 0;  // the socket file this channel made
  int wakeFds_[2] = {-1, -1};           // ends the serving loop
  std::shared_ptr<Handlers> handlers_;
  std::thread thread_;
};
