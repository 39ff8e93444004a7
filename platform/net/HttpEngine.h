#pragma once
// The engine behind HttpClient: the waiting queue (priority, then start
// order), the four running slots, of which bulk requests (pictures, files)
// may hold only some so that the others always find one free, and one
// thread that drives libcurl's multi interface and posts results to the
// main run loop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "net/HttpTransfer.h"

class HttpEngine {
 public:
  HttpEngine(std::size_t maxRunning, std::size_t maxBulk);
  ~HttpEngine();

  void enqueue(const std::shared_ptr<HttpRequest>& request, bool unqueued);
  // Starts `next` in `previous`'s slot as soon as `previous` completes
  // without error and with at least `minimumBytes` of body, before its
  // result is posted; otherwise `next` is dropped without running. Answers
  // false, keeping nothing, when `previous` has already ended.
  bool enqueueAfter(const std::shared_ptr<HttpRequest>& next, const std::shared_ptr<HttpRequest>& previous,
                    std::int64_t minimumBytes);
  void cancel(const std::shared_ptr<HttpRequest>& request);
  std::size_t runningCount() const;
  std::size_t waitingCount() const;

 private:
  // The slot a running request holds: none (run outside the limit), one of
  // the shared ones, or one of those bulk requests may take.
  enum class Slot { None, Shared, Bulk };

  struct Waiting {
    std::shared_ptr<HttpRequest> request;
    HttpRequestSnapshot snapshot;
    int priority = 0;
    std::uint64_t sequence = 0;
  };
  struct Starting {
    std::shared_ptr<HttpRequest> request;
    HttpRequestSnapshot snapshot;
    Slot slot = Slot::None;
  };

  void run();
  void admitLocked();
  void freeSlotLocked(Slot slot);
  void takeInbox();
  void startTransfer(Starting item, bool ignorePartialFile);
  void finishTransfer(CURL* easy, CURLcode code);
  void dropTransfer(CURL* easy);
  void releaseSlot(const std::shared_ptr<HttpRequest>& request, Slot slot);
  void releaseSlotAndPost(Slot slot, std::shared_ptr<HttpRequest> request, HttpResponse response,
                          std::optional<Error> error, std::int64_t bytesRead);
  void checkStalled();
  // Under the lock: the request's transfer ended; starts its successor or
  // hands it to `dropped` (let go by the caller after unlocking: its blocks
  // may own objects that reach the engine when destroyed). Answers whether
  // the successor took over the slot.
  bool endedLocked(const std::shared_ptr<HttpRequest>& request, bool succeeded, std::int64_t bytesRead, Slot slot,
                   std::shared_ptr<HttpRequest>& dropped);
  void post(std::shared_ptr<HttpRequest> request, HttpResponse response, std::optional<Error> error,
            std::int64_t bytesRead);
  // Posts the results held back while their successors went out (below).
  void postHandedOn();

  const std::size_t maxRunning_;
  const std::size_t maxBulk_;
  mutable std::mutex mutex_;
  std::vector<Waiting> waiting_;
  std::vector<Starting> toStart_;
  std::vector<std::shared_ptr<HttpRequest>> toCancel_;
  std::size_t countedRunning_ = 0;
  std::size_t bulkRunning_ = 0;
  // Requests handed to the engine thread and not yet ended, and the
  // successors waiting for them (enqueueAfter).
  std::set<const HttpRequest*> running_;
  struct Successor {
    std::shared_ptr<HttpRequest> request;
    HttpRequestSnapshot snapshot;
    std::int64_t minimumBytes = 0;
  };
  std::map<const HttpRequest*, Successor> successors_;
  std::uint64_t nextSequence_ = 0;

  // Engine thread only.
  struct Active {
    std::unique_ptr<HttpTransfer> transfer;
    Slot slot = Slot::None;
    bool restarted = false;
  };
  std::map<CURL*, Active> active_;
  // Results of requests whose successor took over their slot: posted (in
  // order, and before any later result) once the successor has been sent,
  // so that posting and waking the main thread stay out of the pause
  // between the two transfers.
  struct Result {
    std::shared_ptr<HttpRequest> request;
    HttpResponse response;
    std::optional<Error> error;
    std::int64_t bytesRead = 0;
  };
  std::vector<Result> handedOn_;

  CURLM* multi_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
