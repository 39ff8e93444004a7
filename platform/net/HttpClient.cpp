/*
 * Checks requests and marks them as started, then hands them to the one engine that queues and
 * runs them. The shared client is built on first use, and a flag set at its destruction lets late
 * callers stay away.
 */
#include "net/HttpClient.h"

#include <atomic>
#include <mutex>

#include "foundation/NSRunLoop.h"
#include "net/HttpEngine.h"
#include "net/HttpRequest.h"

namespace {
// Constant-initialised and trivially destructible, so it stays readable
// while other statics are destroyed.
std::atomic<bool> clientShutDown{false};
}  // namespace

HttpClient& HttpClient::shared() {
  // The run loop is created first so that it outlives the client.
  NSRunLoop::main();
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : engine_(std::make_unique<HttpEngine>(kMaxConcurrentRequests, kMaxBulkRequests)) {}
HttpClient::~HttpClient() {
  // Resetting the engine stops and joins its thread, so the flag turns true only when no transfer
  // is left.
  engine_.reset();
  clientShutDown = true;
}

bool HttpClient::isShutDown() { return clientShutDown; }

void HttpClient::start(const std::shared_ptr<HttpRequest>& request) {
  // The exchange lets one of several callers through. It comes before the cancel check, so a
  // cancelled request is marked too, but not queued.
  if (!request || request->started_.exchange(true) || request->isCancelled()) return;
  engine_->enqueue(request, false);
}

bool HttpClient::startAfter(const std::shared_ptr<HttpRequest>& request, const std::shared_ptr<HttpRequest>& previous,
                            std::int64_t minimumBytes) {
  // started_ is only read here; the engine sets it on acceptance, so after false the caller can
  // still use start.
  if (!request || !previous || !previous->started_ || request->started_ || request->isCancelled()) return false;
  return engine_->enqueueAfter(request, previous, minimumBytes);
}

void HttpClient::startUnqueued(const std::shared_ptr<HttpRequest>& request) {
  if (!request || request->started_.exchange(true) || request->isCancelled()) return;
  engine_->enqueue(request, true);
}

void HttpClient::cancel(const std::shared_ptr<HttpRequest>& request) {
  if (request && request->started_) engine_->cancel(request);
}

std::size_t HttpClient::runningCount() const { return engine_->runningCount(); }
std::size_t HttpClient::waitingCount() const { return engine_->waitingCount(); }

namespace {
std::mutex& connectToMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& connectToRules() {
  static std::vector<std::string> rules;
  return rules;
}
}  // namespace

void HttpClient::setConnectTo(std::vector<std::string> rules) {
  std::lock_guard lock(connectToMutex());
  connectToRules() = std::move(rules);
}

std::vector<std::string> HttpClient::connectTo() {
  std::lock_guard lock(connectToMutex());
  // A copy made under the lock.
  return connectToRules();
}
