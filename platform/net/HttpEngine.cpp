#include "net/HttpEngine.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "net/AddressForLog.h"

namespace {
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}  // namespace

HttpEngine::HttpEngine(std::size_t maxRunning, std::size_t maxBulk) : maxRunning_(maxRunning), maxBulk_(maxBulk) {
  static CurlGlobal global;
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

HttpEngine::~HttpEngine() {
  stopping_ = true;
  curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
  for (auto& [easy, active] : active_) {
    curl_multi_remove_handle(multi_, easy);
    active.transfer->abandon();
  }
  active_.clear();
  curl_multi_cleanup(multi_);
}

void HttpEngine::enqueue(const std::shared_ptr<HttpRequest>& request, bool unqueued) {
  HttpRequestSnapshot snapshot = HttpRequestSnapshot::of(*request);
  {
    std::lock_guard lock(mutex_);
    if (unqueued) {
      request->executing_ = true;
      toStart_.push_back(Starting{request, std::move(snapshot), Slot::None});
    } else {
      waiting_.push_back(Waiting{request, std::move(snapshot), request->queuePriority(), nextSequence_++});
      admitLocked();
    }
  }
  curl_multi_wakeup(multi_);
}

bool HttpEngine::enqueueAfter(const std::shared_ptr<HttpRequest>& next, const std::shared_ptr<HttpRequest>& previous,
                              std::int64_t minimumBytes) {
  HttpRequestSnapshot snapshot = HttpRequestSnapshot::of(*next);
  std::lock_guard lock(mutex_);
  const bool pending =
      running_.count(previous.get()) > 0 ||
      std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& item) { return item.request == previous; }) ||
      std::any_of(toStart_.begin(), toStart_.end(), [&](const Starting& item) { return item.request == previous; });
  if (!pending || successors_.count(previous.get())) return false;
  next->started_ = true;
  successors_.emplace(previous.get(), Successor{next, std::move(snapshot), minimumBytes});
  return true;  // the engine thread starts it itself
}

bool HttpEngine::endedLocked(const std::shared_ptr<HttpRequest>& request, bool succeeded, std::int64_t bytesRead,
                             Slot slot, std::shared_ptr<HttpRequest>& dropped) {
  running_.erase(request.get());
  auto found = successors_.find(request.get());
  if (found == successors_.end()) return false;
  Successor next = std::move(found->second);
  successors_.erase(found);
  if (!succeeded || bytesRead < next.minimumBytes || next.request->isCancelled()) {
    dropped = std::move(next.request);
    return false;
  }
  // Taken from the inbox by this thread's next turn, in the same slot.
  next.request->executing_ = true;
  toStart_.push_back(Starting{std::move(next.request), std::move(next.snapshot), slot});
  return true;
}

void HttpEngine::admitLocked() {
  while (countedRunning_ < maxRunning_) {
    // The first waiting request in queue order that may take a free slot:
    // a bulk one only while bulk requests hold fewer than their share.
    const bool bulkRoom = bulkRunning_ < maxBulk_;
    auto best = waiting_.end();
    for (auto item = waiting_.begin(); item != waiting_.end(); ++item) {
      if (item->snapshot.bulk && !bulkRoom) continue;
      if (best == waiting_.end() || item->priority > best->priority ||
          (item->priority == best->priority && item->sequence < best->sequence)) {
        best = item;
      }
    }
    if (best == waiting_.end()) return;
    Waiting next = std::move(*best);
    waiting_.erase(best);
    next.request->executing_ = true;
    const Slot slot = next.snapshot.bulk ? Slot::Bulk : Slot::Shared;
    toStart_.push_back(Starting{std::move(next.request), std::move(next.snapshot), slot});
    ++countedRunning_;
    if (slot == Slot::Bulk) ++bulkRunning_;
  }
}

void HttpEngine::freeSlotLocked(Slot slot) {
  if (slot == Slot::None) return;
  --countedRunning_;
  if (slot == Slot::Bulk) --bulkRunning_;
  admitLocked();
}

void HttpEngine::cancel(const std::shared_ptr<HttpRequest>& request) {
  std::shared_ptr<HttpRequest> dropped;  // let go after unlocking
  {
    std::lock_guard lock(mutex_);
    // A successor that waits for its predecessor is dropped.
    for (auto entry = successors_.begin(); entry != successors_.end(); ++entry) {
      if (entry->second.request == request) {
        successors_.erase(entry);
        return;
      }
    }
    auto dropSuccessor = [&] {
      if (auto found = successors_.find(request.get()); found != successors_.end()) {
        dropped = std::move(found->second.request);
        successors_.erase(found);
      }
    };
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                [&](const Waiting& item) { return item.request == request; });
    if (waiting != waiting_.end()) {
      waiting_.erase(waiting);
      dropSuccessor();
      return;
    }
    auto starting = std::find_if(toStart_.begin(), toStart_.end(),
                                 [&](const Starting& item) { return item.request == request; });
    if (starting != toStart_.end()) {
      const Slot slot = starting->slot;
      toStart_.erase(starting);
      dropSuccessor();
      request->executing_ = false;
      freeSlotLocked(slot);
      return;
    }
    toCancel_.push_back(request);
  }
  curl_multi_wakeup(multi_);
}

std::size_t HttpEngine::runningCount() const {
  std::lock_guard lock(mutex_);
  return countedRunning_;
}

std::size_t HttpEngine::waitingCount() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void HttpEngine::releaseSlot(const std::shared_ptr<HttpRequest>& request, Slot slot) {
  std::shared_ptr<HttpRequest> dropped;  // let go after unlocking
  std::lock_guard lock(mutex_);
  (void)endedLocked(request, false, 0, slot, dropped);
  freeSlotLocked(slot);
}

// One step under the lock, so that whoever sees the slot free
// (runningCount) finds the result already queued on the main run loop,
// and the handler, which runs there later, sees the slot free.
void HttpEngine::releaseSlotAndPost(Slot slot, std::shared_ptr<HttpRequest> request, HttpResponse response,
                                    std::optional<Error> error, std::int64_t bytesRead) {
  std::shared_ptr<HttpRequest> dropped;  // let go after unlocking
  std::lock_guard lock(mutex_);
  if (endedLocked(request, !error, bytesRead, slot, dropped)) {
    // The successor holds the slot; this result follows it out (run).
    handedOn_.push_back(Result{std::move(request), std::move(response), std::move(error), bytesRead});
    return;
  }
  freeSlotLocked(slot);
  post(std::move(request), std::move(response), std::move(error), bytesRead);
}

void HttpEngine::takeInbox() {
  std::vector<Starting> starting;
  std::vector<std::shared_ptr<HttpRequest>> cancelling;
  {
    std::lock_guard lock(mutex_);
    starting.swap(toStart_);
    cancelling.swap(toCancel_);
    for (const auto& item : starting) running_.insert(item.request.get());
  }
  for (const auto& request : cancelling) {
    auto found = std::find_if(active_.begin(), active_.end(),
                              [&](const auto& entry) { return entry.second.transfer->request() == request; });
    if (found != active_.end()) dropTransfer(found->first);
  }
  // A successor that reports progress could report it before its
  // predecessor's result: such results go out before it starts.
  const bool reportsProgress = std::any_of(starting.begin(), starting.end(), [](const Starting& item) {
    return item.request->hasProgressBlock_.load();
  });
  if (reportsProgress) postHandedOn();
  for (auto& item : starting) {
    if (item.request->isCancelled()) {
      item.request->executing_ = false;
      releaseSlot(item.request, item.slot);
      continue;
    }
    startTransfer(std::move(item), false);
  }
}

void HttpEngine::startTransfer(Starting item, bool ignorePartialFile) {
  auto transfer = std::make_unique<HttpTransfer>(item.request, std::move(item.snapshot), ignorePartialFile);
  if (Status prepared = transfer->prepare(); !prepared) {
    transfer.reset();
    releaseSlotAndPost(item.slot, std::move(item.request), HttpResponse{}, prepared.error(), 0);
    return;
  }
  CURL* easy = transfer->handle();
  active_[easy] = Active{std::move(transfer), item.slot, ignorePartialFile};
  curl_multi_add_handle(multi_, easy);
}

void HttpEngine::dropTransfer(CURL* easy) {
  auto found = active_.find(easy);
  if (found == active_.end()) return;
  curl_multi_remove_handle(multi_, easy);
  found->second.transfer->abandon();
  auto request = found->second.transfer->request();
  request->executing_ = false;
  const Slot slot = found->second.slot;
  active_.erase(found);
  releaseSlot(request, slot);
}

void HttpEngine::finishTransfer(CURL* easy, CURLcode code) {
  auto found = active_.find(easy);
  if (found == active_.end()) return;
  curl_multi_remove_handle(multi_, easy);
  Active active = std::move(found->second);
  active_.erase(found);
  auto& transfer = *active.transfer;
  auto request = transfer.request();
  if (request->isCancelled()) {
    transfer.abandon();
    request->executing_ = false;
    releaseSlot(request, active.slot);
    return;
  }
  const auto outcome = transfer.finish(code);
  if (outcome == HttpTransfer::Outcome::Redirect) {
    // The next hop runs as a new transfer in the same slot.
    startTransfer(Starting{request, *transfer.nextHop(), active.slot}, active.restarted);
    return;
  }
  if (outcome == HttpTransfer::Outcome::RestartFromZero && !active.restarted) {
    // The server cannot serve the rest of the partial file: start over once.
    startTransfer(Starting{request, transfer.snapshot(), active.slot}, true);
    return;
  }
  std::optional<Error> error = transfer.error();
  if (outcome == HttpTransfer::Outcome::RestartFromZero) {
    error = Error::make(HttpRequestErrorDomain, static_cast<int>(HttpErrorCode::BadStatus), "the download answered HTTP 416");
  }
  HttpResponse response = transfer.takeResponse();
  const std::int64_t bytesRead = transfer.bytesRead();
  // The engine lets go of the request and its slot before the handler can
  // run, so a handler sees neither.
  active.transfer.reset();
  releaseSlotAndPost(active.slot, std::move(request), std::move(response), std::move(error), bytesRead);
}

void HttpEngine::checkStalled() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<CURL*, std::string>> stalled;
  for (auto& [easy, active] : active_) {
    if (auto reason = active.transfer->overdue(now)) stalled.emplace_back(easy, std::move(*reason));
  }
  for (auto& [easy, reason] : stalled) {
    auto found = active_.find(easy);
    curl_multi_remove_handle(multi_, easy);
    Active active = std::move(found->second);
    active_.erase(found);
    auto request = active.transfer->request();
    if (!request->isCancelled()) {
      active.transfer->failWithTimeout(reason);
      HttpResponse response = active.transfer->takeResponse();
      std::optional<Error> error = active.transfer->error();
      const std::int64_t bytesRead = active.transfer->bytesRead();
      active.transfer.reset();
      releaseSlotAndPost(active.slot, std::move(request), std::move(response), std::move(error), bytesRead);
    } else {
      active.transfer->abandon();
      request->executing_ = false;
      releaseSlot(request, active.slot);
    }
  }
}

void HttpEngine::postHandedOn() {
  std::vector<Result> results;
  results.swap(handedOn_);
  for (auto& result : results) {
    post(std::move(result.request), std::move(result.response), std::move(result.error), result.bytesRead);
  }
}

void HttpEngine::post(std::shared_ptr<HttpRequest> request, HttpResponse response, std::optional<Error> error,
                      std::int64_t bytesRead) {
  // Results keep the order in which their transfers ended.
  if (!handedOn_.empty()) postHandedOn();
  // The posted block keeps the request alive until its handler has run; it
  // holds the engine's last reference (callers move theirs in).
  std::string origin = "the answer to " + request->requestMethod() + " " + addressForLog(request->url());
  NSRunLoop::main().post(
      [request = std::move(request), response = std::move(response), error = std::move(error), bytesRead]() mutable {
        request->deliverResult(std::move(response), std::move(error), bytesRead);
      },
      std::move(origin));
}

void HttpEngine::run() {
  while (!stopping_) {
    takeInbox();
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    // The successors started above have been sent: their predecessors'
    // results go to the main thread now.
    postHandedOn();
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) finishTransfer(message->easy_handle, message->data.result);
    }
    checkStalled();
    {
      // Requests admitted by this thread (a slot freed above) start at once.
      std::lock_guard lock(mutex_);
      if (!toStart_.empty() || !toCancel_.empty()) continue;
    }
    // Waits for socket activity, a wake-up (new work) or 50 ms for time-outs.
    curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 50, nullptr);
  }
  postHandedOn();
}
