/*
 * Runs the demo service as a child process and talks to it over plain loopback sockets. Starting
 * forks and executes the binary, reads role addresses from its standard output until it says
 * "ready", then loads the settings file it wrote. The object owns the process and a temporary work
 * folder, and stopping releases both. Requests are built as HTTP/1.0 text and share one blocking
 * exchange that reads until the service closes the connection.
 */
#include "DemoService.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestEnvironment.h"
#include "foundation/NSBundle.h"

namespace {

Error launchError(std::string message) { return Error::make("DemoService", 1, std::move(message)); }

// Indexed by the value of DemoRole, so the order must match that enum. These are also the words
// expected at the start of each address line the service prints.
const char* roleName(int role) {
  static const char* names[] = {"api", "statistics", "web", "dravo", "analytics"};
  return names[role];
}

// Reads lines from the child's standard output until "ready" or the deadline.
Result<std::vector<std::string>> readUntilReady(int fd, double seconds) {
  std::vector<std::string> lines;
  // Holds an unfinished line between reads, since a read may end in the middle of one.
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return launchError("the service did not report ready in time");
    pollfd poller{fd, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the top, where the deadline decides whether to
    // give up.
    if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    // Zero means that every write end of the pipe is closed. The caller must therefore close its
    // own copy first, or a child that died would be noticed only at the deadline.
    if (got <= 0) return launchError("the service exited before it was ready");
    pending.append(buffer, static_cast<size_t>(got));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (line == "ready") return lines;
      lines.push_back(std::move(line));
    }
  }
}

}  // namespace

Result<std::unique_ptr<DemoService>> DemoService::start(const std::vector<std::string>& extraArguments) {
#ifndef KL_SERVICE_BINARY
  (void)extraArguments;
  return launchError("kolulumeta-service is not part of this build");
#else
  // Owned from the beginning, so each early return below runs the destructor, which ends a child
  // already started and deletes the work folder.
  std::unique_ptr<DemoService> service(new DemoService());
  service->workDir_ = makeTempDir("kl-demo-service").string();
  const std::string settingsPath = service->workDir_ + "/settings.json";
  // Lies outside the work folder, so it outlives this service and later runs can use it again.
  const std::string cacheDir = std::string(KL_BINARY_DIR) + "/service-cache";

  std::vector<std::string> arguments = {KL_SERVICE_BINARY, "--settings-out", settingsPath, "--cache", cacheDir,
                                        "--no-warm"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  // The pointers refer to the strings in arguments, which must not change from here on. The list
  // is built before the fork because allocating memory is not allowed in the child.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Both ends close by themselves at exec. The copy that dup2 puts on standard output does not
  // inherit the flag and stays open for the service.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return launchError("cannot create a pipe");
  // Taken before the fork so the child can compare it with its own parent.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return launchError("cannot fork");
  if (pid == 0) {
    // Only async-signal-safe calls until exec: the test may run threads.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no death signal would come; a
    // changed parent id reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Recorded before anything else can fail, so that the destructor can end the child.
  service->pid_ = pid;
  ::close(pipeFds[1]);
  auto lines = readUntilReady(pipeFds[0], 30.0);
  ::close(pipeFds[0]);
  if (!lines) return lines.error();

  for (const auto& line : *lines) {
    std::istringstream fields(line);
    std::string role, address;
    fields >> role >> address;
    for (int index = 0; index < 5; ++index) {
      if (role == roleName(index)) service->ports_[index] = std::stoi(address.substr(address.rfind(':') + 1));
    }
  }
  // Ports start at 0, so a role that was not reported is still 0 here.
  for (int index = 0; index < 5; ++index) {
    if (service->ports_[index] <= 0) return launchError(std::string("no port reported for ") + roleName(index));
  }
  std::ifstream settingsFile(settingsPath);
  // A missing or malformed file gives a discarded value rather than an exception, and is reported
  // below.
  service->settings_ = Json::parse(settingsFile, nullptr, false);
  if (service->settings_.is_discarded() || !service->settings_.is_object()) {
    return launchError("the service wrote no settings");
  }
  return service;
#endif
}

DemoService::~DemoService() { stop(); }

void DemoService::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waits for the exit through a process descriptor; forces it after 10 s.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd >= 0) {
      pollfd poller{pidFd, POLLIN, 0};
      // The descriptor becomes readable when the process exits. If that has not happened after ten
      // seconds, it is killed, so the waitpid below can finish.
      if (::poll(&poller, 1, 10000) <= 0) ::kill(pid_, SIGKILL);
      ::close(pidFd);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second call skip this block, and keeps it from signalling a process id the system
    // may have given to another process.
    pid_ = -1;
  }
  if (!workDir_.empty()) {
    // With an error code the removal reports failure without throwing, which matters because the
    // destructor runs this.
    std::error_code ec;
    std::filesystem::remove_all(workDir_, ec);
    workDir_.clear();
  }
}

std::string DemoService::host(DemoRole role) const { return "127.0.0.1:" + std::to_string(port(role)); }

void DemoService::applySettings() const { NSBundle::mainBundle().setSettingsOverrides(settings_); }

std::vector<std::string> DemoService::portArguments() const {
  // In the order of DemoRole, as each flag is paired with the port at the same index.
  static const char* const kFlags[] = {"--api-port", "--statistics-port", "--web-port", "--dravo-port",
                                       "--analytics-port"};
  std::vector<std::string> arguments;
  for (int role = 0; role < 5; ++role) {
    arguments.push_back(kFlags[role]);
    arguments.push_back(std::to_string(ports_[role]));
  }
  return arguments;
}

Status DemoService::restart(const std::vector<std::string>& extraArguments) {
  std::vector<std::string> arguments = portArguments();
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  // The old process must be gone before the new one starts, as both use the same ports. Its work
  // folder goes too, so a state file meant to survive has to lie elsewhere. If the start then
  // fails, this object stays stopped but keeps its port numbers.
  stop();
  auto started = start(arguments);
  if (!started.ok()) return started.error();
  DemoService& next = *started.value();
  pid_ = next.pid_;
  // The temporary object is destroyed on return. Without clearing its process id and folder name,
  // its destructor would stop the service just taken over and delete its files. The ports need no
  // copying, since the arguments fixed them.
  next.pid_ = -1;
  workDir_ = std::move(next.workDir_);
  next.workDir_.clear();
  settings_ = next.settings_;
  return Status::success();
}

Result<DemoReply> DemoService::get(DemoRole role, const std::string& pathAndQuery, const DemoHeaders& headers) const {
  std::string request = "GET " + pathAndQuery + " HTTP/1.0\r\nHost: " + host(role) + "\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  return exchange(role, request + "Connection: close\r\n\r\n");
}

Result<DemoReply> DemoService::postForm(DemoRole role, const std::string& path, const std::string& form) const {
  return post(role, path, form, "application/x-www-form-urlencoded");
}

Result<DemoReply> DemoService::post(DemoRole role, const std::string& path, const std::string& body,
                                    const std::string& contentType) const {
  return exchange(role, "POST " + path + " HTTP/1.0\r\nHost: " + host(role) + "\r\nContent-Type: " + contentType +
                            "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
}

// An error means that no HTTP answer was obtained; a status such as 404 is a normal result for the
// caller to judge.
Result<DemoReply> DemoService::exchange(DemoRole role, const std::string& request) const {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return launchError("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port(role)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(sock);
    return launchError("cannot connect to the service");
  }
  if (::send(sock, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(sock);
    return launchError("cannot send to the service");
  }
  std::string reply;
  char buffer[4096];
  for (;;) {
    pollfd poller{sock, POLLIN, 0};
    // The ten seconds apply to each wait, not to the whole answer. A timeout ends the reading just
    // as a close does, and whatever has arrived is examined below.
    if (::poll(&poller, 1, 10000) <= 0) break;
    const ssize_t got = ::recv(sock, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    reply.append(buffer, static_cast<size_t>(got));
  }
  ::close(sock);
  const auto headEnd = reply.find("\r\n\r\n");
  if (reply.rfind("HTTP/", 0) != 0 || headEnd == std::string::npos) return launchError("no HTTP answer");
  DemoReply answer;
  // For "HTTP/1.1 404 Not Found" the first space is at index 8, so the three characters from index
  // 9 give 404.
  answer.status = std::stoi(reply.substr(reply.find(' ') + 1, 3));
  answer.head = reply.substr(0, headEnd);
  // Skips the four bytes of the blank line that ends the headers.
  answer.body = reply.substr(headEnd + 4);
  return answer;
}
