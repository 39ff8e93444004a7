#pragma once
// The engine behind HttpClient: the waiting queue (priority, then start
// order), the four running slots, and one thread that drives libcurl's multi
// interface and posts results to the main run loop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "net/HttpTransfer.h"

class HttpEngine {
 public:
  explicit HttpEngine(std::size_t maxRunning);
  ~HttpEngine();

  void enqueue(const std::shared_ptr<HttpRequest>& request, bool unqueued);
  void cancel(const std::shared_ptr<HttpRequest>& request);
  std::size_t runningCount() const;
  std::size_t waitingCount() const;

 private:
  struct Waiting {
    std::shared_ptr<HttpRequest> request;
    HttpRequestSnapshot snapshot;
    int priority = 0;
    std::uint64_t sequence = 0;
  };
  struct Starting {
    std::shared_ptr<HttpRequest> request;
    HttpRequestSnapshot snapshot;
    bool counted = false;
  };

  void run();
  void admitLocked();
  void takeInbox();
  void startTransfer(Starting item, bool ignorePartialFile);
  void finishTransfer(CURL* easy, CURLcode code);
  void dropTransfer(CURL* easy);
  void releaseSlot(bool counted);
  void releaseSlotAndPost(bool counted, std::shared_ptr<HttpRequest> request, HttpResponse response,
                          std::optional<Error> error, std::int64_t bytesRead);
  void checkStalled();
  void post(std::shared_ptr<HttpRequest> request, HttpResponse response, std::optional<Error> error,
            std::int64_t bytesRead);

  const std::size_t maxRunning_;
  mutable std::mutex mutex_;
  std::vector<Waiting> waiting_;
  std::vector<Starting> toStart_;
  std::vector<std::shared_ptr<HttpRequest>> toCancel_;
  std::size_t countedRunning_ = 0;
  std::uint64_t nextSequence_ = 0;

  // Engine thread only.
  struct Active {
    std::unique_ptr<HttpTransfer> transfer;
    bool counted = false;
    bool restarted = false;
  };
  std::map<CURL*, Active> active_;

  CURLM* multi_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
