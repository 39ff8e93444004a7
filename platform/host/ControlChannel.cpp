#include "ControlChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"

namespace {
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr int kClientTimeoutMs = 5000;

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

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

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to the first line break (or the end), waiting at most `timeoutMs`
// for each piece.
std::optional<std::string> readLine(int fd, int timeoutMs) {
  std::string text;
  char buffer[4096];
  while (text.size() <= kMaxRequestBytes) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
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
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}
}  // namespace

std::string ControlChannel::defaultSocketPath() {
  return NSFileManager::join(Sandbox::libraryPath(), "control.sock");
}

Result<std::unique_ptr<ControlChannel>> ControlChannel::start(const std::string& socketPath, Handlers handlers) {
  sockaddr_un address{};
  if (!fillAddress(socketPath, address)) return Error::make("control", 1, "socket path too long: " + socketPath);
  if (const int existing = connectTo(socketPath); existing >= 0) {
    ::close(existing);
    return Error::make("control", 2, "another client is running on " + socketPath);
  }
  ::unlink(socketPath.c_str());  // a stale socket of an ended run
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error::make("control", errno, "cannot make the control socket");
  // Created owner-only from the start.
  const mode_t oldMask = ::umask(0077);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(oldMask);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    const int error = errno;
    ::close(fd);
    return Error::make("control", error, "cannot listen on " + socketPath + ": " + std::strerror(error));
  }
  ::chmod(socketPath.c_str(), 0600);
  return std::unique_ptr<ControlChannel>(new ControlChannel(socketPath, fd, std::move(handlers)));
}

ControlChannel::ControlChannel(std::string path, int fd, Handlers handlers)
    : path_(std::move(path)), listenFd_(fd), handlers_(std::make_shared<Handlers>(std::move(handlers))) {
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) wakeFds_[0] = wakeFds_[1] = -1;
  thread_ = std::thread([this] { serve(); });
}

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
  ::unlink(path_.c_str());
}

void ControlChannel::serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    const int ready = ::poll(fds, wakeFds_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Json reply;
    if (!peerIsSameUser(client)) {
      reply = {{"ok", false}, {"error", "not allowed"}};
    } else if (auto line = readLine(client, kClientTimeoutMs)) {
      reply = handle(*line);
    } else {
      reply = {{"ok", false}, {"error", "no request"}};
    }
    writeAll(client, reply.dump() + "\n");
    ::close(client);
  }
}

Json ControlChannel::handle(const std::string& line) {
  const Json request = JsonReading::parse(line);
  if (!request.is_object()) return {{"ok", false}, {"error", "a request is one JSON object"}};
  std::weak_ptr<Handlers> handlers = handlers_;
  if (request.contains("open-url")) {
    if (!request["open-url"].is_string() || request["open-url"].get<std::string>().empty())
      return {{"ok", false}, {"error", "open-url needs a URL"}};
    const std::string url = request["open-url"];
    NSRunLoop::main().post([handlers, url] {
      if (auto h = handlers.lock(); h && h->openURL) h->openURL(url);
    });
    return {{"ok", true}};
  }
  if (request.contains("push")) {
    if (!request["push"].is_object()) return {{"ok", false}, {"error", "push needs a JSON object"}};
    const Json payload = request["push"];
    NSRunLoop::main().post([handlers, payload] {
      if (auto h = handlers.lock(); h && h->push) h->push(payload);
    });
    return {{"ok", true}};
  }
  if (request.contains("orientation")) {
    const int orientation =
        request["orientation"].is_string() ? deviceOrientationNamed(request["orientation"].get<std::string>()) : 0;
    if (orientation == 0)
      return {{"ok", false}, {"error", "orientation is portrait, upside-down, landscape-left or landscape-right"}};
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
  return {{"ok", false}, {"error", "unknown request"}};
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
  std::optional<std::string> line;
  if (writeAll(fd, request.dump() + "\n")) {
    ::shutdown(fd, SHUT_WR);
    line = readLine(fd, kClientTimeoutMs);
  }
  ::close(fd);
  if (!line) return Error::make("control", 4, "the running client did not answer");
  Json reply = JsonReading::parse(*line);
  if (!reply.is_object()) return Error::make("control", 5, "unreadable answer from the running client");
  return reply;
}
