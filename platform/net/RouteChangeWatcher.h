#pragma once
// Watches the kernel's routing and link tables through a netlink socket and
// calls back, on its own thread, whenever they change, so the network
// status is re-read only when it can have changed instead of on a timer.

#include <functional>

namespace RouteChangeWatcher {
// Starts the one watcher of the process (later calls change nothing) and
// answers whether it runs; false where netlink cannot be opened, in which
// case the caller keeps polling.
bool start(std::function<void()> onChange);
}  // namespace RouteChangeWatcher
