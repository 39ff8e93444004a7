#pragma once
// One HTTP request for the shared client: GET, URL-encoded form POST (fields
// in the order given), raw and multipart bodies, ordered headers, a tag and
// user info, a queue priority, a time-out (120 s of silence unless set), and
// downloads to a file through a temporary path with optional resume.
// Its kind (HttpRequestKind) bounds the body it may hold, how long it may
// take and how slow it may be; a request past them fails.
//
// Requests live in shared_ptr. Start one with startAsynchronous(); the
// shared client keeps it alive while it waits and runs. Completion, failure
// and progress blocks run on the main run loop. After cancel() no block runs.
// A finished or cancelled request drops its blocks, so blocks may capture
// what they need without keeping it alive for ever (capture weak_ptr to
// owners all the same).
//
// Completion means an HTTP response arrived (any status) for plain requests.
// A download to a file also needs a 2xx status: anything else is a failure
// and leaves the destination untouched.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "net/HttpRequestKind.h"
#include "net/HttpResponse.h"

// Error codes of the domain "HttpRequest".
enum class HttpErrorCode : int {
  ConnectionFailure = 1,
  TimedOut = 2,
  Cancelled = 4,
  UnsupportedScheme = 5,
  BadStatus = 6,       // a download answered with a status outside 2xx
  FileWrite = 7,       // the download could not be written or moved in place
  InvalidRequest = 8,  // unusable URL or request
  BodyTooLarge = 9,    // the body is longer than the request's limit (HttpBodyLimit::Fail)
  RedirectRefused = 10,  // a redirect would carry the body to another host
};
inline constexpr char HttpRequestErrorDomain[] = "HttpRequest";

// What a body longer than a request's limit does (setMaxBodyBytes).
enum class HttpBodyLimit {
  KeepStart,  // the request completes with the body cut at the limit
  Fail,       // the request fails with BodyTooLarge
};

// Queue priorities (higher runs first; equal priorities run in start order).
enum HttpQueuePriority : int {
  HttpPriorityVeryLow = -8,
  HttpPriorityLow = -4,
  HttpPriorityNormal = 0,
  HttpPriorityHigh = 4,
  HttpPriorityVeryHigh = 8,
};

struct HttpProgress {
  // Bytes of the body received so far, counting a resumed file's earlier part.
  std::int64_t received = 0;
  // The whole length: the announced length of this response plus the resumed
  // part; -1 when the server announced none.
  std::int64_t expected = -1;
  // Bytes that were already in the temporary file when this response began.
  std::int64_t resumedFrom = 0;
};

struct HttpFilePart {
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  Data bytes;
};

class HttpClient;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 public:
  using Block = std::function<void(const std::shared_ptr<HttpRequest>&)>;
  using ProgressBlock = std::function<void(const std::shared_ptr<HttpRequest>&, const HttpProgress&)>;

  static std::shared_ptr<HttpRequest> requestWithURL(const std::string& url);
  ~HttpRequest();

  // --- What to send (set before starting) ---
  const std::string& url() const { return url_; }
  void setURL(std::string url) { url_ = std::move(url); }
  // "GET" unless set; becomes "POST" when a body or form fields are set and
  // the method is still "GET".
  std::string requestMethod() const;
  void setRequestMethod(std::string method) { method_ = std::move(method); }

  // Adds a header, or replaces the value of one of the same name in place.
  // A name or value holding CR, LF or NUL (or a name with ':' or spaces)
  // makes the request fail when started, before anything is sent.
  void addRequestHeader(const std::string& name, const std::string& value);
  const HttpHeaders& requestHeaders() const { return requestHeaders_; }

  // Form fields, sent in the order given (URL-encoded, or multipart when a
  // file part exists or multipart is asked for).
  void addPostValue(const std::string& name, const std::string& value);
  // Replaces every field of that name (keeps the first one's place).
  void setPostValue(const std::string& name, const std::string& value);
  const HttpHeaders& postValues() const { return postValues_; }
  void addFilePart(HttpFilePart part);
  void setUseMultipartForm(bool multipart) { multipart_ = multipart; }
  // A raw body (replaces form fields).
  void setPostBody(Data body);
  void appendPostData(const Data& bytes);
  const Data& postBody() const { return rawBody_; }
  // The body and its content type as they will go out.
  std::pair<Data, std::string> buildBody() const;

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const Json& userInfo() const { return userInfo_; }
  void setUserInfo(Json info) { userInfo_ = std::move(info); }
  // Kept for callers that set it; there is no background mode here.
  bool shouldContinueWhenAppEntersBackground() const { return continueInBackground_; }
  void setShouldContinueWhenAppEntersBackground(bool value) { continueInBackground_ = value; }

  // What the request fetches: sets the default body limit, deadline and
  // minimum rate, and whether it is bulk (HttpKindBounds). Data unless set.
  HttpRequestKind kind() const { return kind_; }
  void setKind(HttpRequestKind kind) { kind_ = kind; }

  // Seconds without any data before the request fails (default 120).
  double timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }
  // Seconds the whole request may take once it runs, redirects included,
  // before it fails as timed out: the kind's deadline unless set (0 or less
  // goes back to it), plus a second for each 16 KB of body it sends.
  double deadlineSeconds() const;
  void setDeadlineSeconds(double seconds) { deadlineSeconds_ = seconds > 0 ? seconds : 0; }
  // The slowest pace allowed: fewer than `bytesPerSecond` * `windowSeconds`
  // bytes moved in any window of `windowSeconds` fails the request as timed
  // out. The kind's minimum unless set.
  void setMinimumRate(double bytesPerSecond, double windowSeconds) {
    minimumRate_ = bytesPerSecond > 0 && windowSeconds > 0 ? bytesPerSecond : 0;
    rateWindowSeconds_ = minimumRate_ > 0 ? windowSeconds : 0;
    rateSet_ = true;
  }
  double minimumBytesPerSecond() const;
  double rateWindowSeconds() const;
  int queuePriority() const { return priority_; }
  void setQueuePriority(int priority) { priority_ = priority; }
  // Cookies of the shared cookie store go out and come back (default on).
  bool useCookiePersistence() const { return useCookies_; }
  void setUseCookiePersistence(bool value) { useCookies_ = value; }
  // Redirects are followed (http and https only, at most 10 hops) unless
  // turned off; then a 3xx answer completes the request as it stands, with
  // its Location header, so that the caller can take each hop itself.
  bool followRedirects() const { return followRedirects_; }
  void setFollowRedirects(bool follow) { followRedirects_ = follow; }
  // Account headers: the named headers go only to `hosts` ("name" or
  // "name:port"). A redirect hop to any other host drops them, and a hop
  // from those hosts to another one carries and keeps no cookies.
  void setAccountHeaderScope(std::vector<std::string> headerNames, std::vector<std::string> hosts) {
    accountHeaderNames_ = std::move(headerNames);
    accountHosts_ = std::move(hosts);
  }
  const std::vector<std::string>& accountHeaderNames() const { return accountHeaderNames_; }
  const std::vector<std::string>& accountHosts() const { return accountHosts_; }

  // Download to a file: the body goes to the temporary path (default
  // destination + ".download") and is moved to the destination when it has
  // arrived completely with a 2xx status.
  const std::string& downloadDestinationPath() const { return destinationPath_; }
  void setDownloadDestinationPath(std::string path) { destinationPath_ = std::move(path); }
  std::string temporaryFileDownloadPath() const;
  void setTemporaryFileDownloadPath(std::string path) { temporaryPath_ = std::move(path); }
  // With resume, bytes already in the temporary file are kept and the rest
  // asked for with a Range header; a 200 answer starts over, a 416 answer
  // drops the temporary file and asks again from the start.
  bool allowResumeForFileDownloads() const { return allowResume_; }
  void setAllowResumeForFileDownloads(bool value) { allowResume_ = value; }
  // Most bytes of decoded body accepted (0 or less, the default: the kind's
  // limit; no request is unlimited), and what a longer body does:
  // - HttpBodyLimit::KeepStart: the transfer stops at the limit and the
  //   request completes with the first `bytes` bytes, response().truncated
  //   set; the rest is never read.
  // - HttpBodyLimit::Fail: the request fails with BodyTooLarge as soon as
  //   the body is known to be longer: an announced length past the limit
  //   fails it before any byte is kept, else the first byte past it does.
  // A download to a file always fails past the limit, whatever the outcome
  // asked (a cut file is never stored as a whole one), and leaves neither
  // its destination nor its temporary file; for a resumed download the
  // limit bounds the whole file, the kept part included.
  void setMaxBodyBytes(std::int64_t bytes, HttpBodyLimit outcome) {
    maxBodyBytes_ = bytes > 0 ? bytes : 0;
    bodyLimit_ = outcome;
  }
  std::int64_t maxBodyBytes() const {
    return maxBodyBytes_ > 0 ? maxBodyBytes_ : HttpKindBounds::of(kind_).maxBodyBytes;
  }
  HttpBodyLimit bodyLimit() const { return bodyLimit_; }

  // --- Handlers (run on the main run loop) ---
  void setCompletionBlock(Block block) { completionBlock_ = std::move(block); }
  void setFailedBlock(Block block) { failedBlock_ = std::move(block); }
  void setDownloadProgressBlock(ProgressBlock block) {
    hasProgressBlock_ = static_cast<bool>(block);
    progressBlock_ = std::move(block);
  }

  // --- Running ---
  // Queues the request on the shared client (at most 4 run at once).
  void startAsynchronous();
  // Stops the request; no block runs after this, even one already queued.
  void cancel();
  // Drops the blocks without cancelling (the request runs on, silently).
  void clearDelegatesAndCancel() { cancel(); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }

  // --- Results (read on the main thread after a block runs) ---
  int responseStatusCode() const { return response_.statusCode; }
  const HttpResponse& response() const { return response_; }
  const HttpHeaders& responseHeaders() const { return response_.headers; }
  std::optional<std::string> responseHeader(const std::string& name) const { return response_.header(name); }
  const Data& responseData() const { return response_.body; }
  std::string responseString() const { return std::string(response_.body.begin(), response_.body.end()); }
  // Set when the request failed.
  const std::optional<Error>& error() const { return error_; }
  // Bytes received for this request (downloads: the whole file after success).
  std::int64_t totalBytesRead() const { return totalBytesRead_; }

 private:
  friend class HttpClient;
  friend class HttpTransfer;
  friend class HttpEngine;
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}

  // Main thread: runs the completion or failure block once, then drops blocks.
  void deliverResult(HttpResponse response, std::optional<Error> error, std::int64_t bytesRead);
  void deliverProgress();
  void releaseBlocks();

  std::string url_;
  std::string method_ = "GET";
  HttpHeaders requestHeaders_;
  HttpHeaders postValues_;
  std::vector<HttpFilePart> fileParts_;
  bool multipart_ = false;
  Data rawBody_;
  bool hasRawBody_ = false;
  int tag_ = 0;
  Json userInfo_;
  bool continueInBackground_ = false;
  HttpRequestKind kind_ = HttpRequestKind::Data;
  double timeOutSeconds_ = 120.0;
  double deadlineSeconds_ = 0;  // 0: the kind's
  bool rateSet_ = false;
  double minimumRate_ = 0;
  double rateWindowSeconds_ = 0;
  int priority_ = HttpPriorityNormal;
  bool useCookies_ = true;
  bool followRedirects_ = true;
  std::vector<std::string> accountHeaderNames_;
  std::vector<std::string> accountHosts_;
  std::string destinationPath_;
  std::string temporaryPath_;
  bool allowResume_ = false;
  std::int64_t maxBodyBytes_ = 0;
  HttpBodyLimit bodyLimit_ = HttpBodyLimit::Fail;

  Block completionBlock_;
  Block failedBlock_;
  ProgressBlock progressBlock_;

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};

  // Progress handed over from the engine thread; one post in flight at most,
  // and none while no progress block is set (a wake-up of the main thread
  // for nothing).
  std::atomic<bool> hasProgressBlock_{false};
  std::mutex progressMutex_;
  HttpProgress pendingProgress_;
  bool progressPosted_ = false;

  HttpResponse response_;
  std::optional<Error> error_;
  std::int64_t totalBytesRead_ = 0;
};
