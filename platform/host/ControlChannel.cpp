/*
 * Runs a UNIX-socket server on its own thread and the client call that talks to it. start() takes
 * the lock, replaces a leftover socket file and builds the channel, whose constructor starts
 * serve(). That loop collects request lines and passes each to handle(), which checks it and posts
 * the matching handler to the main run loop. The reply is therefore written once the work is
 * queued, not once it is done. Connections being read are local to the serving thread; the
 * handlers are shared with posted blocks, which hold them weakly. The destructor wakes and joins
 * the thread before it closes descriptors.
 */
#include "ControlChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"

namespace {
using ChannelClock = std::chrono::steady_clock;

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must fit together with its closing NUL: with Linux's 108-byte sun_path, 107 bytes
  // pass and 108 are refused, since a cut path would name a different file.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Gives a connected descriptor that the caller must close, or -1 for an unusable path or when
// nobody accepts. start() uses it as a probe, send() to talk.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  if (!fillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const std::string& text, int flags) {
  std::size_t done = 0;
  while (done < text.size()) {
    // send() may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL turns a
    // vanished peer into an error return; otherwise SIGPIPE could end the whole process.
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | flags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The reply of a running client: up to its first line break (or the end),
// waiting at most `timeoutMs` for each piece.
std::optional<std::string> readReplyLine(int fd, int timeoutMs) {
  std::string text;
  char buffer[4096];
  while (text.size() <= ControlChannel::kMaxRequestBytes) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // The peer closed without a line break: what came so far is the reply, possibly empty, and
    // send() then judges whether it is usable.
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (auto eol = text.find('\n'); eol != std::string::npos) return text.substr(0, eol);
  }
  return std::nullopt;  // too long
}

// Only processes of the same user may drive the client.
bool peerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The kernel supplies these credentials, so the peer cannot state them itself. When they cannot
  // be read, the peer counts as another user.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

Json refusal(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// One accepted connection while its request line arrives.
struct PendingRequest {
  int fd = -1;
  std::string text;
  // Set once on accepting and never extended, so a peer sending one byte at a time gains no extra
  // time.
  ChannelClock::time_point deadline;
};

// Answers and closes; a peer that does not read loses its answer rather
// than holding the channel.
void answerAndClose(int fd, const Json& reply) {
  // With MSG_DONTWAIT a full send buffer makes writeAll give up, and the connection is closed
  // anyway. The line break is what readReplyLine looks for at the other end.
  writeAll(fd, reply.dump() + "\n", MSG_DONTWAIT);
  ::close(fd);
}
}  // namespace

std::string ControlChannel::defaultSocketPath() {
  return NSFileManager::join(Sandbox::libraryPath(), "control.sock");
}

std::string ControlChannel::lockPathFor(const std::string& socketPath) { return socketPath + ".lock"; }

Result<std::unique_ptr<ControlChannel>> ControlChannel::start(const std::string& socketPath, Handlers handlers) {
  sockaddr_un address{};
  if (!fillAddress(socketPath, address)) return Error::make("control", 1, "socket path too long: " + socketPath);
  // The lock comes before every look at the socket: whoever holds it is the
  // home's one client, so two starts at the same instant cannot both go on.
  const std::string lockPath = lockPathFor(socketPath);
  // The descriptor is the lock: closing it lets go, and O_CLOEXEC keeps a program started later
  // from holding it on. The file itself stays on disk, as its mere existence means nothing.
  // O_NOFOLLOW refuses a symbolic link in its place.
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    // Kept first, because later calls, even building the message, may change errno.
    const int error = errno;
    return Error::make("control", error, "cannot open " + lockPath + ": " + std::strerror(error));
  }
  int locked;
  // LOCK_NB makes a second start fail at once instead of waiting for the first client to end. A
  // signal is no answer, so it retries.
  do locked = ::flock(lockFd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  const auto inUse = [&] {
    ::close(lockFd);
    return Error::make("control", kHomeInUse, "another client is running on " + socketPath);
  };
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return inUse();
    const int error = errno;
    ::close(lockFd);
    return Error::make("control", error, "cannot lock " + lockPath + ": " + std::strerror(error));
  }
  // A client that answers without the lock is of an older build: it keeps the home.
  if (const int existing = connectTo(socketPath); existing >= 0) {
    ::close(existing);
    return inUse();
  }
  ::unlink(socketPath.c_str());  // the socket of an ended run
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    const int error = errno;
    ::close(lockFd);
    return Error::make("control", error, "cannot make the control socket");
  }
  // Created owner-only from the start.
  const mode_t oldMask = ::umask(0077);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(oldMask);
  // From here each failure must close both descriptors, or the home would stay locked by a process
  // that has no channel.
  if (bound != 0 || ::listen(fd, 16) != 0) {
    const int error = errno;
    ::close(fd);
    ::close(lockFd);
    return Error::make("control", error, "cannot listen on " + socketPath + ": " + std::strerror(error));
  }
  ::chmod(socketPath.c_str(), 0600);
  // Both descriptors now belong to the channel, and its destructor closes them.
  return std::unique_ptr<ControlChannel>(new ControlChannel(socketPath, fd, lockFd, std::move(handlers)));
}

ControlChannel::ControlChannel(std::string path, int listenFd, int lockFd, Handlers handlers)
    : path_(std::move(path)),
      listenFd_(listenFd),
      lockFd_(lockFd),
      handlers_(std::make_shared<Handlers>(std::move(handlers))) {
  // The inode is remembered so that the destructor can tell this socket from another one made
  // later at the same path.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0) socketInode_ = info.st_ino;
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) wakeFds_[0] = wakeFds_[1] = -1;
  // Started last, since serve() reads the descriptors and handlers at once.
  thread_ = std::thread([this] { serve(); });
}

// The order matters: the thread must have ended before its descriptors are closed, as a closed
// number could be reused while poll still watches it. Destruction waits for the round in progress.
ControlChannel::~ControlChannel() {
  if (wakeFds_[1] >= 0) {
    const char byte = 0;
    (void)!::write(wakeFds_[1], &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  for (int fd : wakeFds_) {
    if (fd >= 0) ::close(fd);
  }
  // Only this channel's own socket goes, and before the lock is let go.
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == socketInode_)
    ::unlink(path_.c_str());
  ::close(lockFd_);
}

void ControlChannel::serve() {
  std::vector<PendingRequest> pending;
  const auto closeAll = [&] {
    for (const auto& request : pending) ::close(request.fd);
  };
  for (;;) {
    // Rebuilt every round: slot 0 is the listener, slot 1 the wake pipe, and pending[i] sits at
    // slot i + 2. `pending` must not change until those results are read, so new connections are
    // accepted last.
    std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    int timeoutMs = -1;
    const auto now = ChannelClock::now();
    for (const auto& request : pending) {
      fds.push_back({request.fd, POLLIN, 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - now).count();
      // The cast cuts fractions, so 2.7 ms left becomes 2, then 3 with the added one. Without it
      // poll could wake just before the deadline and spin. The nearest deadline wins; with nobody
      // pending, -1 waits without limit.
      const int wait = static_cast<int>(std::max<long long>(0, left) + 1);
      timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // An interrupted poll leaves no valid revents, hence the `ready > 0` tests below; deadlines
    // are still checked in that round.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) break;

    // Requests that arrived, ended, grew too long or ran out of time.
    std::vector<PendingRequest> waiting;
    const auto checked = ChannelClock::now();
    for (std::size_t i = 0; i < pending.size(); ++i) {
      PendingRequest& request = pending[i];
      std::optional<Json> reply;
      if (ready > 0 && fds[i + 2].revents) {
        char buffer[4096];
        // Reads until a request is complete or the socket is empty. An incomplete line stays in
        // request.text for a later round.
        for (;;) {
          const ssize_t n = ::recv(request.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          if (n <= 0) {  // the peer finished writing (or failed): its text is the request
            reply = n == 0 && !request.text.empty() ? handle(request.text) : refusal("no request");
            break;
          }
          request.text.append(buffer, static_cast<std::size_t>(n));
          const auto eol = request.text.find('\n');
          // The line break is not counted: a line of exactly 65536 bytes passes though the text
          // holds 65537. Anything after the first line is ignored.
          if (eol != std::string::npos && eol <= kMaxRequestBytes) {
            reply = handle(request.text.substr(0, eol));
            break;
          }
          if (request.text.size() > kMaxRequestBytes) {
            reply = refusal("a request is one line of at most " + std::to_string(kMaxRequestBytes) + " bytes");
            break;
          }
        }
      }
      // A request completed in this round is answered even when its deadline has just passed.
      if (!reply && checked >= request.deadline)
        reply = refusal("no request within " + std::to_string(kRequestSeconds) + " seconds");
      if (reply) answerAndClose(request.fd, *reply);
      else waiting.push_back(std::move(request));
    }
    pending = std::move(waiting);

    // New connections; when too many wait, the oldest gives way.
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      // At most 16 per round, so a burst cannot keep pending requests unread; the rest leave the
      // listener readable and poll returns at once.
      for (int accepted = 0; accepted < 16; ++accepted) {
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) break;
        if (!peerIsSameUser(client)) {
          answerAndClose(client, refusal("not allowed"));
          continue;
        }
        if (pending.size() >= kMaxConnections) {
          // The front is the oldest, because new connections go to the back and the scan above
          // keeps their order.
          answerAndClose(pending.front().fd, refusal("too many connections at once"));
          pending.erase(pending.begin());
        }
        pending.push_back({client, {}, ChannelClock::now() + std::chrono::seconds(kRequestSeconds)});
      }
    }
  }
  closeAll();
}

// Runs on the serving thread. Keys are tested in a fixed order and the first found decides: a
// request with both "open-url" and "launch" only opens the URL.
Json ControlChannel::handle(const std::string& line) {
  const Json request = JsonReading::parse(line);
  if (!request.is_object()) return refusal("a request is one JSON object");
  // Posted blocks may run after the channel is gone. A weak pointer lets them find that out and do
  // nothing, and they never touch the channel itself.
  std::weak_ptr<Handlers> handlers = handlers_;
  if (request.contains("open-url")) {
    if (!request["open-url"].is_string() || request["open-url"].get<std::string>().empty())
      return refusal("open-url needs a URL");
    const std::string url = request["open-url"];
    NSRunLoop::main().post([handlers, url] {
      if (auto h = handlers.lock(); h && h->openURL) h->openURL(url);
    });
    return {{"ok", true}};
  }
  if (request.contains("push")) {
    if (!request["push"].is_object()) return refusal("push needs a JSON object");
    const Json payload = request["push"];
    NSRunLoop::main().post([handlers, payload] {
      if (auto h = handlers.lock(); h && h->push) h->push(payload);
    });
    return {{"ok", true}};
  }
  if (request.contains("orientation")) {
    // A value that is not a string becomes 0, so it gets the same refusal as an unknown name.
    const int orientation =
        request["orientation"].is_string() ? deviceOrientationNamed(request["orientation"].get<std::string>()) : 0;
    if (orientation == 0) return refusal("orientation is portrait, upside-down, landscape-left or landscape-right");
    NSRunLoop::main().post([handlers, orientation] {
      if (auto h = handlers.lock(); h && h->orientation) h->orientation(orientation);
    });
    return {{"ok", true}};
  }
  if (request.contains("launch")) {
    NSRunLoop::main().post([handlers] {
      if (auto h = handlers.lock(); h && h->launch) h->launch();
    });
    return {{"ok", true}};
  }
  return refusal("unknown request");
}

int ControlChannel::deviceOrientationNamed(const std::string& name) {
  if (name == "portrait") return 1;
  if (name == "upside-down") return 2;
  if (name == "landscape-left") return 3;
  if (name == "landscape-right") return 4;
  return 0;
}

Result<Json> ControlChannel::send(const std::string& socketPath, const Json& request) {
  const int fd = connectTo(socketPath);
  if (fd < 0) return Error::make("control", 3, "no client listens on " + socketPath);
  // Bounded in time also when the running client does not read; a request
  // it refuses part way (one too long) still gets its answer read.
  const timeval limit{kRequestSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // The result is ignored on purpose: after a failed write there may still be a refusal to read.
  // Closing the writing side then tells the client that no more follows.
  writeAll(fd, request.dump() + "\n", 0);
  ::shutdown(fd, SHUT_WR);
  const auto line = readReplyLine(fd, kRequestSeconds * 1000);
  ::close(fd);
  if (!line) return Error::make("control", 4, "the running client did not answer");
  Json reply = JsonReading::parse(*line);
  if (!reply.is_object()) return Error::make("control", 5, "unreadable answer from the running client");
  return reply;
}
