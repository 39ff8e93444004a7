// The service at the wire with raw sockets: clients that connect and send
// nothing, half a request or a body that never comes, and requests with
// malformed values, never hold it up, and malformed ones are answered 400.
//
// Each answer is awaited for at most a few seconds: less than the read
// timeout (5 s) a server waiting on a stalled client would spend, far more
// than a sound one needs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoServiceTest.h"
#include "TestEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAnswerWithin = std::chrono::milliseconds(2500);

// One client connection, closed when it goes.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends until it closes the connection; nullopt
  // when it has not closed it within `limit`. `eachWait`, if given, runs
  // after every 100 ms without news (a client trickling its request).
  std::optional<std::string> readUntilClosed(Clock::duration limit, const std::function<void()>& eachWait = {}) const {
    std::string received;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) {
        if (eachWait) eachWait();
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
      if (got <= 0) return received;
      received.append(buffer, static_cast<size_t>(got));
    }
    return std::nullopt;
  }

 private:
  int fd_;
  bool connected_ = false;
};

int statusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

class StalledClientsTest : public DemoServiceTest<> {};

TEST_F(StalledClientsTest, MalformedRequestsAreAnswered400AtOnce) {
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::string head = "Host: 127.0.0.1\r\nConnection: close\r\n";
  // The bodies announced are never sent in full, and the connection stays
  // open: a server that trusted the length would wait for the rest.
  const Case cases[] = {
      {"a negative length", "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: -1\r\n\r\nabc", 400},
      {"a length with text", "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: 12abc\r\n\r\nabc", 400},
      {"a length over the body limit", "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: 99999999999\r\n\r\nab",
       400},
      {"two lengths that differ",
       "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: 3\r\nContent-Length: 30\r\n\r\nabc", 400},
      {"a length with chunks",
       "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: 30\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc", 400},
      {"a size that is no number", "GET /test/file?size=abc HTTP/1.1\r\n" + head + "\r\n", 400},
      {"a size out of range", "GET /test/file?size=999999999999999999999999 HTTP/1.1\r\n" + head + "\r\n", 400},
      {"a status code that is no number", "GET /test/status?code=x HTTP/1.1\r\n" + head + "\r\n", 400},
      {"a sound body", "POST /test/echo HTTP/1.1\r\n" + head + "Content-Length: 3\r\n\r\nabc", 200},
      {"a sound size", "GET /test/file?size=10 HTTP/1.1\r\n" + head + "\r\n", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(service->port(DemoRole::Api));
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(c.request));
    const auto reply = connection.readUntilClosed(kAnswerWithin);
    ASSERT_TRUE(reply.has_value()) << "no answer in time";
    EXPECT_EQ(statusOf(*reply), c.status) << reply->substr(0, 200);
  }
}

TEST_F(StalledClientsTest, IdleAndHalfOpenConnectionsLeaveWorkersForOthers) {
  // Forty clients hold connections: half send nothing, half stop in the
  // middle of their request head.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(service->port(DemoRole::Api)));
    ASSERT_TRUE(stalled.back()->connected());
    if (i % 2) {
      ASSERT_TRUE(stalled.back()->send("GET /qz/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
  }
  for (int round = 0; round < 3; ++round) {
    RawConnection client(service->port(DemoRole::Api));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET /qz/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const auto reply = client.readUntilClosed(kAnswerWithin);
    ASSERT_TRUE(reply.has_value()) << "starved in round " << round;
    EXPECT_EQ(statusOf(*reply), 200);
  }
}

class RequestTimeoutTest : public KLTest {};

TEST_F(RequestTimeoutTest, AConnectionHasABoundedTimeToSendItsRequest) {
  auto started = DemoService::start({"--request-timeout-ms", "300"});
  ASSERT_TRUE(started.ok()) << started.error().message;
  const auto& service = *started;
  const int port = service->port(DemoRole::Api);

  // Sends nothing at all.
  RawConnection silent(port);
  ASSERT_TRUE(silent.connected());
  // Sends a header line that never ends, a byte at a time, each long
  // before the read timeout.
  RawConnection trickling(port);
  ASSERT_TRUE(trickling.connected());
  ASSERT_TRUE(trickling.send("GET /qz/ping HTTP/1.1\r\nX-Pad: "));
  // Sends its head, then a body that stops short of its length.
  RawConnection shortBody(port);
  ASSERT_TRUE(shortBody.connected());
  ASSERT_TRUE(shortBody.send("POST /test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nabc"));

  EXPECT_TRUE(silent.readUntilClosed(kAnswerWithin).has_value()) << "the silent connection stayed open";
  EXPECT_TRUE(trickling.readUntilClosed(kAnswerWithin, [&trickling] { trickling.send("a"); }).has_value())
      << "the trickling connection stayed open";
  const auto cut = shortBody.readUntilClosed(kAnswerWithin);
  ASSERT_TRUE(cut.has_value()) << "the short body held the connection";
  EXPECT_NE(statusOf(*cut), 200);
}

}  // namespace
