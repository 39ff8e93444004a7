#pragma once
// An httplib server that also keeps each request's header lines in the
// order they arrived on the wire (httplib itself sorts them by name), so
// tests can check what the client really sent. Handlers read them with
// RecordingServer::orderedHeaders() while they run. It also lets stop()
// end idle keep-alive connections at once.

#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

using OrderedHeaders = std::vector<std::pair<std::string, std::string>>;

class RecordingServer : public httplib::Server {
 public:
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
};
