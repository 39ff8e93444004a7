#pragma once
// The shared HTTP client: a queue that runs at most four requests at once
// (more wait, highest priority first, then in start order) on one engine
// thread driving libcurl. Results go back to the main run loop.
// Only http and https are spoken, on redirects too; bodies may arrive
// gzip-compressed.

#include <cstddef>
#include <memory>

class HttpRequest;
class HttpEngine;

class HttpClient {
 public:
  static constexpr std::size_t kMaxConcurrentRequests = 4;

  static HttpClient& shared();
  ~HttpClient();

  // Queues the request (HttpRequest::startAsynchronous calls this). A request
  // is started once; later calls are ignored.
  void start(const std::shared_ptr<HttpRequest>& request);
  // Runs the request outside the four-request limit (URL connections).
  void startUnqueued(const std::shared_ptr<HttpRequest>& request);
  // Removes the request from the queue or stops its transfer.
  void cancel(const std::shared_ptr<HttpRequest>& request);

  std::size_t runningCount() const;
  std::size_t waitingCount() const;

 private:
  HttpClient();
  std::unique_ptr<HttpEngine> engine_;
};
