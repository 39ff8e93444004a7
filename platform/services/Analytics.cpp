/*
 * Keeps a local log of usage events, posts them in batches, and carries the version check and the
 * feedback conversation over HTTP. An event passes through record(), which writes the log line
 * first and queues the entry only when reporting has started and a host is set; flushSoon() then
 * sends the whole queue from the main queue. The feedback thread is loaded from the user defaults
 * on first use and saved after each change. Callbacks that touch the singleton's state compare a
 * captured generation_ with the current one, so work begun before a reset is dropped.
 */
#include "Analytics.h"

#include <fstream>

#include "FeedbackViewController.h"
#include "foundation/Clock.h"
#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"
#include "net/HttpRequest.h"

namespace {
constexpr char kDeviceIdKey[] = "AnalyticsDeviceIdentifier";
constexpr char kLastReplyKey[] = "AnalyticsFeedbackLastReplyId";
constexpr char kThreadKey[] = "AnalyticsFeedbackThread";
constexpr std::size_t kThreadLimit = 200;  // the oldest entries beyond this are dropped

// Anything that does not parse to an object, such as the array [1,2], becomes null, so callers
// need a single test.
Json parseObject(const Data& body) {
  Json value = JsonReading::parse(body.begin(), body.end());
  return value.is_object() ? value : Json();
}

// The separator keeps the pair unambiguous: "ab" with "c" and "a" with "bc" give different keys,
// as long as neither part contains that character.
std::string timedKey(const std::string& eventId, const std::string& label) { return eventId + '\x1f' + label; }
}  // namespace

Analytics& Analytics::sharedInstance() {
  // Allocated once and never deleted, so callbacks that run while the process exits still find a
  // live object.
  static auto* instance = new Analytics();
  return *instance;
}

void Analytics::startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) {
  appKey_ = appKey;
  policy_ = reportPolicy;
  channel_ = channelId;
  started_ = true;
  // started_ is already true here, so the start entry itself can be queued for sending. Events
  // recorded before the start stay in the log only.
  record({{"type", "start"}, {"channel", channelId}, {"version", NSBundle::mainBundle().bundleVersion()}});
}

// The first call creates the identifier and stores it, and later calls read it back. An empty
// stored value counts as missing and is replaced.
std::string Analytics::deviceId() const {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  if (auto id = defaults.stringForKey(kDeviceIdKey); id && !id->empty()) return *id;
  const std::string id = Crypto::uuidString();
  defaults.setString(id, kDeviceIdKey);
  return id;
}

std::string Analytics::logPath() { return NSFileManager::join(Sandbox::cachesPath(), "analytics.log"); }

// An empty result means that no host is configured; each method that sends a request tests for it
// before building a URL.
std::string Analytics::baseUrl() const {
  const std::string host = NSBundle::mainBundle().buildSetting("KLAnalyticsHost");
  return host.empty() ? std::string() : "http://" + host;
}

// ---- Events -------------------------------------------------------------------------------

void Analytics::event(const std::string& eventId) { record({{"type", "event"}, {"id", eventId}}); }

void Analytics::event(const std::string& eventId, const std::string& label) {
  record({{"type", "event"}, {"id", eventId}, {"label", label}});
}

void Analytics::beginEvent(const std::string& eventId, const std::string& label) {
  // A second begin with the same id and label restarts the clock.
  timedEvents_[timedKey(eventId, label)] = Clock::now();
}

void Analytics::endEvent(const std::string& eventId, const std::string& label) {
  auto it = timedEvents_.find(timedKey(eventId, label));
  if (it == timedEvents_.end()) return;
  Json entry = {{"type", "event"}, {"id", eventId}};
  if (!label.empty()) entry["label"] = label;
  entry["duration"] = Clock::now() - it->second;
  // Removing the entry makes a second end for the same pair do nothing. The duration has to be
  // read before this, because erasing invalidates the iterator.
  timedEvents_.erase(it);
  record(std::move(entry));
}

// Pages are timed by name alone: different pages may overlap, while beginning the same one again
// restarts its clock.
void Analytics::beginLogPageView(const std::string& pageName) { pages_[pageName] = Clock::now(); }

void Analytics::endLogPageView(const std::string& pageName) {
  auto it = pages_.find(pageName);
  if (it == pages_.end()) return;
  const double duration = Clock::now() - it->second;
  pages_.erase(it);
  record({{"type", "page"}, {"page", pageName}, {"duration", duration}});
}

void Analytics::record(Json entry) {
  entry["time"] = Clock::now();
  const std::string line = entry.dump();
  (void)NSFileManager::defaultManager().createDirectoryAtPath(Sandbox::cachesPath());
  std::ofstream log(logPath(), std::ios::app | std::ios::binary);
  if (log) log << line << '\n';
  // A log that cannot be opened only draws this warning; the entry can still be queued for sending
  // below.
  if (!log) Log::warn() << "analytics: cannot append to the log";
  if (!started_ || baseUrl().empty()) return;
  pending_.push_back(std::move(entry));
  flushSoon();
}

// Events of one run-loop turn go out in one request.
void Analytics::flushSoon() {
  if (flushScheduled_) return;
  flushScheduled_ = true;
  const unsigned generation = generation_;
  Dispatch::asyncMain([generation] {
    auto& self = sharedInstance();
    // resetForTesting() clears flushScheduled_, and a new flush may have been scheduled since. A
    // task from before the reset must therefore leave both the flag and the queue alone.
    if (self.generation_ != generation) return;
    // Cleared before sending, so that an event recorded from here on schedules a flush of its own.
    self.flushScheduled_ = false;
    self.flush();
  });
}

void Analytics::flush() {
  if (pending_.empty()) return;
  const std::string base = baseUrl();
  if (base.empty()) return;
  Json body = {{"appkey", appKey_}, {"channel", channel_}, {"device_id", deviceId()}, {"policy", policy_},
               {"events", std::move(pending_)}};
  // A moved-from vector has unspecified contents, so it is emptied explicitly before new events
  // are added.
  pending_.clear();
  auto request = HttpRequest::requestWithURL(base + "/events");
  request->setRequestMethod("POST");
  request->addRequestHeader("Content-Type", "application/json");
  const std::string text = body.dump();
  request->setPostBody(Data(text.begin(), text.end()));
  // Delivery is best effort: the log keeps every event.
  request->setFailedBlock([](const std::shared_ptr<HttpRequest>& r) {
    Log::debug() << "analytics: events not delivered: " << (r->error() ? r->error()->message : "");
  });
  request->startAsynchronous();
}

// ---- Version check -------------------------------------------------------------------------

void Analytics::checkUpdate(VersionAnswer answer) {
  const std::string base = baseUrl();
  // Gives each failure the shape of a normal answer with "update" false, so the caller needs one
  // handler. It holds its own copy of answer because it runs after this method has returned.
  auto fail = [answer](const std::string& why) {
    if (answer) answer(Json{{"update", false}, {"error", why}});
  };
  if (base.empty()) {
    // Goes through the main queue, so the caller does not get its answer from inside this call.
    Dispatch::asyncMain([fail] { fail("no analytics host"); });
    return;
  }
  const std::string url = base + "/version/check?" +
                          NSURL::buildQuery({{"appkey", appKey_},
                                             {"version", NSBundle::mainBundle().bundleVersion()},
                                             {"channel", channel_}});
  auto request = HttpRequest::requestWithURL(url);
  request->setCompletionBlock([answer, fail](const std::shared_ptr<HttpRequest>& r) {
    Json reply = parseObject(r->responseData());
    // The status and the body must both be good: a 200 with an unreadable body fails, and so does
    // a 500 with a valid object. The object's fields are not checked; it is passed on as received.
    if (r->responseStatusCode() != 200 || reply.is_null()) return fail("bad reply");
    if (answer) answer(reply);
  });
  request->setFailedBlock([fail](const std::shared_ptr<HttpRequest>& r) {
    fail(r->error() ? r->error()->message : "request failed");
  });
  request->startAsynchronous();
}

// ---- Feedback ------------------------------------------------------------------------------

void Analytics::showFeedback(const std::shared_ptr<UIViewController>& presenter, const std::string& appKey) {
  // An empty key keeps the current one. A given key also replaces the one that events and later
  // checks send.
  if (!appKey.empty()) appKey_ = appKey;
  if (!presenter) return;
  presenter->presentViewController(std::make_shared<FeedbackViewController>(), true);
}

// Stored entries without a text "content" are left out while loading, since the thread is later
// read as text. The result refers to the live vector, so a later append can invalidate references
// to its elements.
const std::vector<Json>& Analytics::feedbackThread() {
  if (!threadLoaded_) {
    // Set before reading, so a missing or malformed stored value is not looked up again on each
    // call.
    threadLoaded_ = true;
    thread_.clear();
    const Json stored = NSUserDefaults::standardUserDefaults().jsonForKey(kThreadKey);
    if (stored.is_array()) {
      for (const auto& entry : stored)
        if (entry.is_object() && entry.contains("content") && entry["content"].is_string()) thread_.push_back(entry);
    }
  }
  return thread_;
}

// Loads the stored thread before adding to it; otherwise the save at the end would replace the
// stored conversation with the new entry alone.
void Analytics::appendToThread(Json entry) {
  (void)feedbackThread();
  thread_.push_back(std::move(entry));
  // With 201 entries the first one goes and the newest 200 remain.
  if (thread_.size() > kThreadLimit) thread_.erase(thread_.begin(), thread_.end() - kThreadLimit);
  saveThread();
}

void Analytics::saveThread() {
  Json stored = Json::array();
  for (const auto& entry : thread_) stored.push_back(entry);
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setJson(stored, kThreadKey);
  (void)defaults.synchronize();
}

void Analytics::postFeedback(const std::string& content, std::function<void(bool ok)> done) {
  // An empty text neither joins the thread nor reaches the host; the caller just hears false,
  // after this call has returned.
  if (content.empty()) {
    if (done) Dispatch::asyncMain([done] { done(false); });
    return;
  }
  // The message joins the thread at once; a refusal marks it failed.
  appendToThread({{"from", "user"}, {"content", content}, {"time", Clock::now()}});
  // The append puts the message last, and trimming removes entries only from the front, so this
  // index is right even when the thread was full.
  const std::size_t index = thread_.size() - 1;
  const unsigned generation = generation_;
  auto markFailed = [generation, index, content] {
    auto& self = sharedInstance();
    if (self.generation_ != generation || index >= self.thread_.size()) return;
    auto& entry = self.thread_[index];
    // Appending to a full thread shifts the entries down, so index 199 may now hold another
    // message. The comparison keeps an entry with different text from being marked.
    if (entry.value("content", std::string()) != content) return;
    entry["failed"] = true;
    self.saveThread();
  };
  const std::string base = baseUrl();
  if (base.empty()) {
    markFailed();
    if (done) Dispatch::asyncMain([done] { done(false); });
    return;
  }
  auto request = HttpRequest::requestWithURL(base + "/feedback/post");
  request->addPostValue("appkey", appKey_);
  request->addPostValue("device_id", deviceId());
  request->addPostValue("content", content);
  request->setCompletionBlock([done, markFailed](const std::shared_ptr<HttpRequest>& r) {
    const Json reply = parseObject(r->responseData());
    // The body decides, not the HTTP status: a missing "code" reads as 0 and counts as a refusal.
    const bool ok = reply.is_object() && reply.value("code", 0) == 1;
    // The mark is set before done runs, so a screen that redraws in done already shows the
    // failure.
    if (!ok) markFailed();
    if (done) done(ok);
  });
  request->setFailedBlock([done, markFailed](const std::shared_ptr<HttpRequest>&) {
    markFailed();
    if (done) done(false);
  });
  request->startAsynchronous();
}

void Analytics::checkFeedbackReplies(const std::string& appKey) {
  if (!appKey.empty()) appKey_ = appKey;
  const std::string base = baseUrl();
  if (base.empty()) return;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const std::int64_t since = defaults.integerForKey(kLastReplyKey);
  const std::string url = base + "/feedback/replies?" +
                          NSURL::buildQuery({{"appkey", appKey_},
                                             {"device_id", deviceId()},
                                             {"since", std::to_string(since)}});
  auto request = HttpRequest::requestWithURL(url);
  const unsigned generation = generation_;
  request->setCompletionBlock([generation, since](const std::shared_ptr<HttpRequest>& r) {
    auto& self = sharedInstance();
    if (self.generation_ != generation) return;
    const Json reply = parseObject(r->responseData());
    if (r->responseStatusCode() != 200 || !reply.is_object() || !reply.contains("replies") ||
        !reply["replies"].is_array()) {
      Log::debug() << "analytics: feedback check answered without replies";
      return;
    }
    Json fresh = Json::array();
    std::int64_t last = since;
    for (const auto& item : reply["replies"]) {
      if (!item.is_object()) continue;
      const std::int64_t id = item.value("id", std::int64_t{0});
      // Compared with since and not with last, so the order of the replies does not matter. With
      // since 5 and ids 5, 7, 6, the 5 is skipped, 7 and 6 are both added, and last ends at 7.
      if (id <= since) continue;  // seen already
      fresh.push_back(item);
      self.replies_.push_back(item);
      Json entry = item;
      entry["from"] = "reply";
      // Without a text here, feedbackThread() would drop the entry on the next load. Only the
      // thread's copy is changed; the notification carries the item as received.
      if (!entry.contains("content") || !entry["content"].is_string()) entry["content"] = "";
      self.appendToThread(std::move(entry));
      last = std::max(last, id);
    }
    // Stored before the notification goes out, so an observer that starts another check asks from
    // the new id. The thread is up to date by then as well.
    NSUserDefaults::standardUserDefaults().setInteger(last, kLastReplyKey);
    NSNotificationCenter::defaultCenter().postNotificationName(AnalyticsFeedbackCheckFinishedNotification, nullptr,
                                                               Json{{AnalyticsNewRepliesKey, fresh}});
  });
  request->startAsynchronous();
}

// Clears the memory only. The device id, the last reply id and the stored thread stay in the user
// defaults, and feedbackThread() reads the thread again on its next call.
void Analytics::resetForTesting() {
  started_ = false;
  appKey_.clear();
  channel_.clear();
  policy_ = 0;
  timedEvents_.clear();
  pages_.clear();
  pending_.clear();
  flushScheduled_ = false;
  replies_.clear();
  thread_.clear();
  threadLoaded_ = false;
  ++generation_;
}
