#pragma once
// The shared HTTP client: a queue that runs at most four requests at once
// (more wait, highest priority first, then in start order) on one engine
// thread driving libcurl. Bulk requests (pictures, files: HttpRequestKind)
// hold at most three of the four, so a slow picture never keeps a screen's
// data request waiting. Results go back to the main run loop.
// Only http and https are spoken, on redirects too; bodies may arrive
// gzip-compressed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HttpRequest;
class HttpEngine;

class HttpClient {
 public:
  static constexpr std::size_t kMaxConcurrentRequests = 4;
  static constexpr std::size_t kMaxBulkRequests = 3;

  static HttpClient& shared();
  ~HttpClient();
  // True once the shared client was destroyed at process exit: objects with
  // static lifetime that cancel or start requests in their destructors must
  // not reach it then.
  static bool isShutDown();

  // Queues the request (HttpRequest::startAsynchronous calls this). A request
  // is started once; later calls are ignored.
  void start(const std::shared_ptr<HttpRequest>& request);
  // Queues the request to follow `previous`: it starts in `previous`'s slot
  // the moment `previous` completes without error and with at least
  // `minimumBytes` of body, and goes out before `previous`'s result is posted
  // to the main run loop, so a sequence of transfers never waits for the
  // main thread, nor for waking it, between two of them (results still
  // arrive in order). When `previous` fails, is cancelled or comes short, the
  // request is dropped without running any block (cancel it to release
  // them). Answers false, queueing nothing, when `previous` has already
  // ended or was never started: the caller then starts the request itself
  // once it has seen how `previous` went.
  bool startAfter(const std::shared_ptr<HttpRequest>& request, const std::shared_ptr<HttpRequest>& previous,
                  std::int64_t minimumBytes = 0);
  // Runs the request outside the four-request limit (URL connections).
  void startUnqueued(const std::shared_ptr<HttpRequest>& request);
  // Removes the request from the queue or stops its transfer.
  void cancel(const std::shared_ptr<HttpRequest>& request);

  // Queued requests that hold a slot, and those waiting for one. A request
  // leaves the running count only once its result is queued on the main
  // run loop, so a count of 0 seen there means every result is on its way.
  std::size_t runningCount() const;
  std::size_t waitingCount() const;

  // Connects to another address for a host name, keeping the name in the
  // request ("HOST:PORT:ADDRESS:PORT", empty parts match any, as curl's
  // connect-to rules): lets local set-ups and tests give loopback services
  // names of their own. Applies to transfers started afterwards.
  static void setConnectTo(std::vector<std::string> rules);
  static std::vector<std::string> connectTo();

 private:
  HttpClient();
  std::unique_ptr<HttpEngine> engine_;
};
