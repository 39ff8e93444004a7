/*
 * Turns kernel netlink messages into a plain callback: start() binds one socket and hands it to a
 * detached thread, which blocks in recv and calls onChange once per message received, without
 * parsing it.
 */
#include "net/RouteChangeWatcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace RouteChangeWatcher {

bool start(std::function<void()> onChange) {
  static std::once_flag once;
  static bool running = false;
  // Callers that arrive during the first attempt wait here, so the read of running below sees its
  // outcome. A failed attempt is not repeated by later calls.
  std::call_once(once, [&] {
    const int sock = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (sock < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(sock);
      return;
    }
    running = true;
    // The watcher lives as long as the process; it sleeps in recv until the
    // kernel reports a change.
    std::thread([sock, onChange = std::move(onChange)] {
      char buffer[8192];
      for (;;) {
        const ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        onChange();
      }
    }).detach();
  });
  return running;
}

}  // namespace RouteChangeWatcher
