#pragma once
// One libcurl transfer of a request (one hop of its redirects), owned by the
// engine thread: builds the easy handle from a snapshot of the request, collects headers and body,
// writes downloads to the temporary file only once a 2xx status is known,
// and turns the outcome into a response or an error.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "foundation/Result.h"
#include "net/HttpRequest.h"

// What the engine needs of a request, copied on the main thread at start.
struct HttpRequestSnapshot {
  std::string url;
  std::string method;
  HttpHeaders headers;
  Data body;
  std::string contentType;
  bool hasBody = false;
  double timeOutSeconds = 120.0;
  double deadlineSeconds = 0;  // 0: none
  double minimumBytesPerSecond = 0;
  double rateWindowSeconds = 0;
  bool bulk = false;
  // When the first hop began; later hops keep it, so the deadline spans them.
  std::optional<std::chrono::steady_clock::time_point> startedAt;
  std::string destinationPath;
  std::string temporaryPath;
  bool allowResume = false;
  std::int64_t maxBodyBytes = 0;  // 0: no limit (every request has one: its kind's)
  HttpBodyLimit bodyLimit = HttpBodyLimit::Fail;
  bool useCookies = true;
  bool followRedirects = true;
  int redirectsLeft = 10;
  std::vector<std::string> accountHeaderNames;
  std::vector<std::string> accountHosts;

  static HttpRequestSnapshot of(const HttpRequest& request);
  bool isDownload() const { return !destinationPath.empty(); }
  // A body past the limit fails the request (a download always does).
  bool failsPastLimit() const { return bodyLimit == HttpBodyLimit::Fail || isDownload(); }
};

class HttpTransfer {
 public:
  enum class Outcome { Finished, Failed, RestartFromZero, Redirect };

  HttpTransfer(std::shared_ptr<HttpRequest> request, HttpRequestSnapshot snapshot, bool ignorePartialFile);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Builds the easy handle; an error when the request cannot be sent at all.
  Status prepare();
  CURL* handle() const { return easy_; }
  const std::shared_ptr<HttpRequest>& request() const { return request_; }
  HttpRequestSnapshot& snapshot() { return snapshot_; }

  // Called once curl reports the transfer done.
  Outcome finish(CURLcode code);
  // The transfer stops without a result (cancelled or engine stopping).
  void abandon();
  // Why the transfer must end as timed out at `now`: no data moved for
  // longer than the time-out, the deadline passed, or too few bytes moved in
  // the last rate window. Nothing while it may go on.
  std::optional<std::string> overdue(std::chrono::steady_clock::time_point now);
  void failWithTimeout(const std::string& reason);

  // After Outcome::Redirect: the request for the next hop.
  const std::optional<HttpRequestSnapshot>& nextHop() const { return nextHop_; }

  HttpResponse takeResponse() { return std::move(response_); }
  const std::optional<Error>& error() const { return error_; }
  std::int64_t bytesRead() const { return resumedFrom_ + bodyBytes_; }

 private:
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
  static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

  bool beginBody();
  // How many of `length` more body bytes fit within the limit. Past it, a
  // failing limit sets the BodyTooLarge error (tooLarge_) and a keeping one
  // marks the body cut (truncated_).
  std::size_t bytesWithinLimit(std::size_t length);
  void failTooLarge();
  void closeFile();
  void removeTemporaryIfOurs();
  Status moveIntoPlace();
  void postProgress(std::int64_t received, std::int64_t expected);

  std::shared_ptr<HttpRequest> request_;
  HttpRequestSnapshot snapshot_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_slist* connectToList_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string rangeText_;

  HttpResponse response_;
  std::optional<Error> error_;
  std::optional<HttpRequestSnapshot> nextHop_;
  bool timedOut_ = false;
  bool truncated_ = false;  // the body was cut at snapshot_.maxBodyBytes

  // Downloads.
  std::int64_t partialSize_ = 0;   // bytes in the temporary file before we began
  std::int64_t resumedFrom_ = 0;   // bytes kept from it (0 after a restart)
  std::FILE* file_ = nullptr;
  std::vector<char> fileBuffer_;  // file_'s buffer; outlives it (freed after fclose)
  bool fileOpenedByUs_ = false;
  bool bodyStarted_ = false;
  bool bodyToFile_ = false;
  bool writeFailed_ = false;
  bool tooLarge_ = false;
  std::int64_t bodyBytes_ = 0;
  curl_off_t lastUploaded_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;
  // Bytes moved either way (headers, decoded body, upload), for the rate.
  std::int64_t bytesMoved_ = 0;
  std::chrono::steady_clock::time_point rateWindowStart_;
  std::int64_t bytesAtRateWindowStart_ = 0;
  std::string timeoutReason_;
};
