#pragma once
// An httplib server that also keeps each request's header lines in the
// order they arrived on the wire (httplib itself sorts them by name), so
// tests can check what the client really sent. Handlers read them with
// RecordingServer::orderedHeaders() while they run. It also lets stop()
// end idle keep-alive connections at once.
//
// A stalled client never holds the server up: a connection has a bounded
// time to send each whole request, there are workers enough for many idle
// connections at once, and a malformed request (a bad Content-Length, a
// query value a handler cannot read) is answered 400 at once.

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

using OrderedHeaders = std::vector<std::pair<std::string, std::string>>;

class RecordingServer : public httplib::Server {
 public:
  // Connections served at once; each idle or slow one holds a worker until
  // its deadline.
  static constexpr std::size_t kWorkerCount = 64;
  static constexpr std::chrono::milliseconds kDefaultRequestTimeout{3000};
  // Largest request body accepted; a longer one is refused unread.
  static constexpr std::size_t kMaxBodyBytes = 64u << 20;

  RecordingServer();

  // The time a connection may take to send a whole request (head and body):
  // from when it is taken up for its first request, from the first byte of
  // each later one. Past it the connection is closed.
  void setRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }

  // The headers of the request being handled on this thread, in wire order.
  static const OrderedHeaders& orderedHeaders();
  // The target of the request line as it arrived (path and query still
  // percent-escaped; httplib hands handlers the decoded path).
  static const std::string& requestTarget();

 private:
  bool process_and_close_socket(socket_t sock) override;
  // False once stop() closed the listening socket (is_running() stays true
  // until every connection has ended).
  bool accepting() const { return svr_sock_ != INVALID_SOCKET; }

  std::chrono::milliseconds requestTimeout_ = kDefaultRequestTimeout;
};
