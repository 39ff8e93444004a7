#include "RecordingServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

thread_local OrderedHeaders currentHeaders;
thread_local std::string currentTarget;
// Set when the request was refused before its body was read: the rest of
// the connection's bytes cannot be trusted, so it is closed after the answer.
thread_local bool closeAfterAnswer = false;

// A Content-Length must be one run of digits, no larger than the body
// limit; several must agree, and none may come with a Transfer-Encoding.
bool contentLengthIsSound(const httplib::Request& req) {
  const size_t count = req.get_header_value_count("Content-Length");
  if (count == 0) return true;
  if (req.has_header("Transfer-Encoding")) return false;
  const std::string first = req.get_header_value("Content-Length", 0);
  for (size_t i = 0; i < count; ++i) {
    const std::string value = req.get_header_value("Content-Length", i);
    if (value != first || value.empty() || value.size() > 12) return false;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  }
  return std::stoull(first) <= RecordingServer::kMaxBodyBytes;
}

void answerMalformed(httplib::Response& res, const std::string& why) {
  res.status = 400;
  res.set_content("malformed request: " + why + "\n", "text/plain");
}

// A buffered socket stream that keeps the bytes read since the last reset,
// so the header block of a request can be read back after httplib parsed it.
class RecordingStream : public httplib::Stream {
 public:
  RecordingStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
      : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

  bool is_readable() const override { return start_ < end_ || waitFor(POLLIN, readWaitMs()); }
  bool is_writable() const override { return waitFor(POLLOUT, writeTimeoutMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (start_ == end_) {
      if (!waitFor(POLLIN, readWaitMs())) {
        stalled_ = true;
        return -1;
      }
      const ssize_t got = ::recv(sock_, buffer_, sizeof(buffer_), 0);
      if (got <= 0) return got;
      start_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t count = std::min(size, end_ - start_);
    std::memcpy(ptr, buffer_ + start_, count);
    if (recording_) recorded_.append(buffer_ + start_, count);
    start_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!waitFor(POLLOUT, writeTimeoutMs_)) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { describe(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { describe(true, ip, port); }
  socket_t socket() const override { return sock_; }

  bool hasBufferedBytes() const { return start_ < end_; }
  // True once a read gave up waiting: the request was cut short, and what
  // follows on the connection cannot be trusted.
  bool stalled() const { return stalled_; }
  // Reads fail once `deadline` has passed.
  void setReadDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  void startRecording() {
    recorded_.clear();
    recording_ = true;
  }
  // Parses the recorded request head into ordered header lines, and the
  // request line's target into `target`.
  OrderedHeaders takeHeaders(std::string& target) {
    recording_ = false;
    OrderedHeaders headers;
    const auto end = recorded_.find("\r\n\r\n");
    const std::string head = recorded_.substr(0, end);
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    target = firstSpace != std::string::npos && lastSpace > firstSpace
                 ? requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1)
                 : std::string();
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
      lineStart += 2;
      const size_t lineEnd = head.find("\r\n", lineStart);
      const std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
      const auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        headers.emplace_back(line.substr(0, colon), first == std::string::npos ? "" : value.substr(first));
      }
      lineStart = lineEnd;
    }
    recorded_.clear();
    return headers;
  }

 private:
  // The read timeout, cut short by the request's deadline.
  int readWaitMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, readTimeoutMs_));
  }
  bool waitFor(short events, int timeoutMs) const {
    pollfd fd{sock_, events, 0};
    return ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & (events | POLLHUP | POLLERR));
  }
  void describe(bool local, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int rc = local ? ::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0 || address.ss_family != AF_INET) return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(in->sin_port);
  }

  socket_t sock_;
  int readTimeoutMs_;
  int writeTimeoutMs_;
  char buffer_[16384];
  size_t start_ = 0;
  size_t end_ = 0;
  bool recording_ = false;
  std::string recorded_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool stalled_ = false;
};

}  // namespace

const OrderedHeaders& RecordingServer::orderedHeaders() { return currentHeaders; }
const std::string& RecordingServer::requestTarget() { return currentTarget; }

RecordingServer::RecordingServer() {
  new_task_queue = [] { return new httplib::ThreadPool(kWorkerCount); };
  // Runs once the head is read, before any of the body.
  set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (contentLengthIsSound(req)) return HandlerResponse::Unhandled;
    closeAfterAnswer = true;
    answerMalformed(res, "bad Content-Length");
    return HandlerResponse::Handled;
  });
  // Handlers read query and path values with the standard conversions,
  // which throw on text that is no number or out of range: the request
  // was malformed. Anything else is the service's own fault.
  set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::invalid_argument& e) {
      answerMalformed(res, e.what());
    } catch (const std::out_of_range& e) {
      answerMalformed(res, e.what());
    } catch (const std::exception& e) {
      res.status = 500;
      res.set_content(std::string("internal error: ") + e.what() + "\n", "text/plain");
    } catch (...) {
      res.status = 500;
      res.set_content("internal error\n", "text/plain");
    }
  });
}

bool RecordingServer::process_and_close_socket(socket_t sock) {
  RecordingStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                         static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
  bool ok = true;
  bool first = true;
  for (size_t count = keep_alive_max_count_; count > 0 && accepting(); --count) {
    // The first request must arrive whole within the request timeout of the
    // connection being taken up; a later one may keep the connection idle
    // for the keep-alive time, and then has the request timeout from its
    // first byte. Waits go in short steps so that stop() is not held up.
    const auto idleUntil = Clock::now() + (first ? std::chrono::duration_cast<Clock::duration>(requestTimeout_)
                                                 : std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::seconds(keep_alive_timeout_sec_)));
    if (!stream.hasBufferedBytes()) {
      bool readable = false;
      while (!readable && accepting() && Clock::now() < idleUntil) {
        pollfd fd{sock, POLLIN, 0};
        readable = ::poll(&fd, 1, 100) > 0;
      }
      if (!readable) break;
    }
    stream.setReadDeadline(first ? idleUntil : Clock::now() + requestTimeout_);
    first = false;
    stream.startRecording();
    bool closed = false;
    closeAfterAnswer = false;
    ok = process_request(stream, count == 1, closed, [&stream](httplib::Request&) {
      currentHeaders = stream.takeHeaders(currentTarget);
    });
    currentHeaders.clear();
    currentTarget.clear();
    if (!ok || closed || closeAfterAnswer || stream.stalled()) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}
