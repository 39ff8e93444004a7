#pragma once
// The analytics and feedback service's client.
//
// Events, timed events and page views are appended as JSON lines to
// Library/Caches/analytics.log and, once the client has started and an
// analytics host is configured (build setting "KLAnalyticsHost"), posted to
// that host in small batches. The version check and the feedback-reply check
// ask the same host; their answers arrive on the main run loop. Everything is
// called on the main thread.
//
// Wire protocol (the demo service implements it):
//   POST /events            JSON {"appkey", "channel", "device_id", "events": [...]}
//   GET  /version/check     ?appkey=&version=&channel=   -> {"update", "version", "update_log", "path"}
//   POST /feedback/post     form appkey, device_id, content        -> {"code": 1, "id": N}
//   GET  /feedback/replies  ?appkey=&device_id=&since=N            -> {"code": 1, "replies": [...]}

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"

class UIViewController;

// Posted (object nil) when a feedback-reply check has been answered. User
// info: {"newReplies": [ {"id", "content", "time"}, ... ]} (possibly empty).
inline constexpr char AnalyticsFeedbackCheckFinishedNotification[] = "AnalyticsFeedbackCheckFinishedNotification";
inline constexpr char AnalyticsNewRepliesKey[] = "newReplies";
// Posted (object nil, no user info) when the feedback screen has closed.
inline constexpr char AnalyticsFeedbackViewClosedNotification[] = "AnalyticsFeedbackViewClosedNotification";

// Report policies (only real-time sending is implemented; the others send the
// same way).
enum AnalyticsReportPolicy : int {
  AnalyticsReportRealtime = 0,
  AnalyticsReportBatch = 1,
};

class Analytics {
 public:
  // The answer of a version check: "update" (bool), "version", "update_log",
  // "path" (text). A failed check answers {"update": false, "error": text}.
  using VersionAnswer = std::function<void(const Json& answer)>;

  static Analytics& sharedInstance();

  // ---- Start ----
  // Starts reporting with the application key, policy and channel ("Local").
  void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);
  bool isStarted() const { return started_; }
  const std::string& appKey() const { return appKey_; }
  // A stable identifier of this installation (kept in the user defaults).
  std::string deviceId() const;

  // ---- Events ----
  void event(const std::string& eventId);
  void event(const std::string& eventId, const std::string& label);
  // Timed events: begin starts the clock, end writes the event with its
  // duration. An end without a begin is ignored.
  void beginEvent(const std::string& eventId, const std::string& label = "");
  void endEvent(const std::string& eventId, const std::string& label = "");
  // Page views by screen name; end writes the page with its duration.
  void beginLogPageView(const std::string& pageName);
  void endLogPageView(const std::string& pageName);

  // The log file (Library/Caches/analytics.log).
  static std::string logPath();

  // ---- Version check ----
  // Asks the analytics host whether a newer version exists; `answer` runs on
  // the main run loop.
  void checkUpdate(VersionAnswer answer);

  // ---- Feedback ----
  // Presents the feedback screen modally on `presenter`. Closing it posts
  // AnalyticsFeedbackViewClosedNotification.
  void showFeedback(const std::shared_ptr<UIViewController>& presenter, const std::string& appKey);
  // Sends a feedback text; `done(ok)` runs on the main run loop.
  void postFeedback(const std::string& content, std::function<void(bool ok)> done = nullptr);
  // Asks for replies newer than the last one seen and posts
  // AnalyticsFeedbackCheckFinishedNotification with them. A failed check
  // posts nothing.
  void checkFeedbackReplies(const std::string& appKey);
  // Every reply seen so far in this run, oldest first.
  const std::vector<Json>& knownReplies() const { return replies_; }
  // The conversation so far, oldest first, as the feedback screen shows it:
  // the user's messages ({"from": "user", "content", "time"}, with
  // "failed": true when the service did not take it) and the replies
  // ({"from": "reply", "id", "content", "time"}) in the order they were sent
  // or arrived. Kept in the user defaults, so it outlives the run.
  const std::vector<Json>& feedbackThread();

  // Tests: forgets the start, timers and replies.
  void resetForTesting();

 private:
  Analytics() = default;
  void record(Json entry);
  void flushSoon();
  void flush();
  std::string baseUrl() const;

  bool started_ = false;
  std::string appKey_;
  std::string channel_;
  int policy_ = 0;
  std::map<std::string, double> timedEvents_;
  std::map<std::string, double> pages_;
  std::vector<Json> pending_;
  bool flushScheduled_ = false;
  void appendToThread(Json entry);
  void saveThread();

  std::vector<Json> replies_;
  std::vector<Json> thread_;
  bool threadLoaded_ = false;
  unsigned generation_ = 0;  // bumped by resetForTesting so stale answers are dropped
};
