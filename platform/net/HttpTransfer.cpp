#include "net/HttpTransfer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/NSRunLoop.h"
#include "net/HttpClient.h"
#include "net/NSHTTPCookieStorage.h"
#include "net/RedirectHop.h"

namespace fs = std::filesystem;

// The encodings a body may come in: gzip and deflate, which decode fast and
// cost the service little to make (a service asked for every encoding curl
// knows may pick a slow one, brotli at its highest quality).
static constexpr char kAcceptedEncodings[] = "gzip, deflate";

static constexpr long kDownloadBufferSize = 100 * 1024;
static constexpr std::size_t kFileBufferSize = 256 * 1024;

HttpRequestSnapshot HttpRequestSnapshot::of(const HttpRequest& request) {
  HttpRequestSnapshot s;
  s.url = request.url();
  s.method = request.requestMethod();
  s.headers = request.requestHeaders();
  auto [body, contentType] = request.buildBody();
  s.hasBody = !body.empty() || s.method == "POST" || s.method == "PUT" || s.method == "PATCH";
  s.body = std::move(body);
  s.contentType = std::move(contentType);
  s.timeOutSeconds = request.timeOutSeconds() > 0 ? request.timeOutSeconds() : 120.0;
  s.deadlineSeconds = request.deadlineSeconds();
  s.minimumBytesPerSecond = request.minimumBytesPerSecond();
  s.rateWindowSeconds = request.rateWindowSeconds();
  s.bulk = HttpKindBounds::of(request.kind()).bulk;
  s.destinationPath = request.downloadDestinationPath();
  s.temporaryPath = request.temporaryFileDownloadPath();
  s.allowResume = request.allowResumeForFileDownloads();
  s.maxBodyBytes = request.maxBodyBytes();
  s.bodyLimit = request.bodyLimit();
  s.useCookies = request.useCookiePersistence();
  s.followRedirects = request.followRedirects();
  s.accountHeaderNames = request.accountHeaderNames();
  s.accountHosts = request.accountHosts();
  return s;
}

static Error makeError(HttpErrorCode code, std::string message) {
  return Error::make(HttpRequestErrorDomain, static_cast<int>(code), std::move(message));
}

static bool hasHeader(const HttpHeaders& headers, const char* name) {
  for (const auto& entry : headers) {
    if (httpHeaderNameEquals(entry.first, name)) return true;
  }
  return false;
}

// A CR, LF or NUL would end the header line early and let the rest become
// headers of its own; a name also may not hold the separator or spaces.
static std::optional<std::string> unsafeHeader(const HttpHeaders& headers) {
  auto hasBreak = [](const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; };
  for (const auto& [name, value] : headers) {
    if (name.empty() || hasBreak(name) || name.find_first_of(": \t") != std::string::npos || hasBreak(value)) {
      return name;
    }
  }
  return std::nullopt;
}

// Opens a download file; its folder is made only when it is missing, which
// spares every transfer the look-up.
static std::FILE* openCreatingFolder(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file || errno != ENOENT) return file;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  return std::fopen(path.c_str(), mode);
}

// No Content-Encoding, or one that leaves the body as it is.
static bool isIdentityEncoding(const std::string& encoding) {
  std::string lower;
  for (char c : encoding) {
    if (c != ' ' && c != '\t') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.empty() || lower == "identity";
}

static bool isHttpUrl(const std::string& url) {
  auto lower = [](std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string head = lower(url.substr(0, 8));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

HttpTransfer::HttpTransfer(std::shared_ptr<HttpRequest> request, HttpRequestSnapshot snapshot, bool ignorePartialFile)
    : request_(std::move(request)), snapshot_(std::move(snapshot)) {
  lastActivity_ = std::chrono::steady_clock::now();
  rateWindowStart_ = lastActivity_;
  if (!snapshot_.startedAt) snapshot_.startedAt = lastActivity_;
  if (snapshot_.isDownload() && ignorePartialFile) {
    std::error_code ec;
    fs::remove(snapshot_.temporaryPath, ec);
  }
}

HttpTransfer::~HttpTransfer() {
  closeFile();
  if (easy_) curl_easy_cleanup(easy_);
  if (headerList_) curl_slist_free_all(headerList_);
  if (connectToList_) curl_slist_free_all(connectToList_);
}

Status HttpTransfer::prepare() {
  if (!isHttpUrl(snapshot_.url)) {
    return makeError(HttpErrorCode::UnsupportedScheme, "only http and https URLs are fetched: " + snapshot_.url);
  }
  if (auto name = unsafeHeader(snapshot_.headers)) {
    std::string shown;
    for (char c : *name) shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return makeError(HttpErrorCode::InvalidRequest,
                     "header \"" + shown + "\" holds a line break, NUL or separator; nothing was sent");
  }
  easy_ = curl_easy_init();
  if (!easy_) return makeError(HttpErrorCode::InvalidRequest, "cannot create a transfer");

  curl_easy_setopt(easy_, CURLOPT_URL, snapshot_.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are taken one hop at a time by the engine (see RedirectHop).
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "KoluLumeta");
  const long timeoutMs = static_cast<long>(snapshot_.timeOutSeconds * 1000.0);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 1L);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

  if (snapshot_.isDownload()) {
    // Files arrive in larger reads and writes than curl's 16 KB default
    // (the curl tool's own size), a third as many system calls a page.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
    if (snapshot_.allowResume) {
      std::error_code ec;
      const auto size = fs::file_size(snapshot_.temporaryPath, ec);
      partialSize_ = ec ? 0 : static_cast<std::int64_t>(size);
    }
    if (partialSize_ > 0) {
      // A plain Range header: curl's own resume refuses a 200 answer, which
      // here simply starts the file over.
      rangeText_ = std::to_string(partialSize_) + "-";
      curl_easy_setopt(easy_, CURLOPT_RANGE, rangeText_.c_str());
    } else {
      // A resumed body must arrive as stored; whole downloads may be compressed.
      curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, kAcceptedEncodings);
    }
  } else {
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, kAcceptedEncodings);
  }

  const std::string& method = snapshot_.method;
  if (method == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || snapshot_.hasBody) {
    if (snapshot_.hasBody) {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(snapshot_.body.size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, snapshot_.body.empty() ? "" : reinterpret_cast<const char*>(snapshot_.body.data()));
    }
    if (method != "POST" && method != "GET") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  for (const auto& [name, value] : snapshot_.headers) {
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  if (snapshot_.hasBody && !hasHeader(snapshot_.headers, "Content-Type")) {
    const std::string line =
        snapshot_.contentType.empty() ? std::string("Content-Type:") : "Content-Type: " + snapshot_.contentType;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  if (snapshot_.hasBody) headerList_ = curl_slist_append(headerList_, "Expect:");
  // curl's cookie engine on the shared jar sends matching cookies and keeps
  // those every reply sets. A request with its own Cookie header sends that.
  if (snapshot_.useCookies && !hasHeader(snapshot_.headers, "Cookie")) {
    NSHTTPCookieStorage::sharedHTTPCookieStorage().attach(easy_);
  }
  if (headerList_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  for (const auto& rule : HttpClient::connectTo()) connectToList_ = curl_slist_append(connectToList_, rule.c_str());
  if (connectToList_) curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectToList_);
  return Status::success();
}

std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const std::size_t length = size * count;
  transfer->lastActivity_ = std::chrono::steady_clock::now();
  transfer->bytesMoved_ += static_cast<std::int64_t>(length);
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer) starts over.
    transfer->response_.headers.clear();
    const auto firstSpace = line.find(' ');
    const auto secondSpace = firstSpace == std::string::npos ? std::string::npos : line.find(' ', firstSpace + 1);
    transfer->response_.statusMessage = secondSpace == std::string::npos ? "" : line.substr(secondSpace + 1);
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos) return length;
  std::string name = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  const auto start = value.find_first_not_of(" \t");
  value = start == std::string::npos ? std::string() : value.substr(start);
  transfer->response_.headers.emplace_back(std::move(name), std::move(value));
  return length;
}

void HttpTransfer::failTooLarge() {
  tooLarge_ = true;
  error_ = makeError(HttpErrorCode::BodyTooLarge,
                     "the body is longer than the limit of " + std::to_string(snapshot_.maxBodyBytes) + " bytes");
}

std::size_t HttpTransfer::bytesWithinLimit(std::size_t length) {
  if (snapshot_.maxBodyBytes <= 0) return length;
  const std::int64_t room = std::max<std::int64_t>(snapshot_.maxBodyBytes - resumedFrom_ - bodyBytes_, 0);
  if (static_cast<std::int64_t>(length) <= room) return length;
  if (snapshot_.failsPastLimit()) {
    failTooLarge();
    return 0;
  }
  truncated_ = true;
  return static_cast<std::size_t>(room);
}

bool HttpTransfer::beginBody() {
  bodyStarted_ = true;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  if (snapshot_.maxBodyBytes > 0 && snapshot_.failsPastLimit()) {
    // The announced length of this answer, plus the part a 206 continues,
    // fails the request before any byte is kept. A body cut at the limit
    // instead reads on up to it. A compressed body announces its encoded
    // length, which says nothing certain of the decoded one: the decoded
    // bytes are counted as they come.
    curl_off_t announced = -1;
    const auto encoding = response_.header("Content-Encoding");
    if (!encoding || isIdentityEncoding(*encoding)) {
      curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    }
    const bool continues = snapshot_.isDownload() && status == 206 && partialSize_ > 0;
    resumedFrom_ = continues ? partialSize_ : 0;
    if (announced > 0 && resumedFrom_ + static_cast<std::int64_t>(announced) > snapshot_.maxBodyBytes) {
      failTooLarge();
      return false;
    }
  }
  if (!snapshot_.isDownload() || status < 200 || status >= 300) return true;  // body kept in memory

  // A 206 continues the partial file; any other 2xx starts from zero.
  bool append = false;
  if (status == 206 && partialSize_ > 0) {
    const auto range = response_.header("Content-Range");
    const std::string expected = "bytes " + std::to_string(partialSize_) + "-";
    if (!range || range->rfind(expected, 0) != 0) {
      error_ = makeError(HttpErrorCode::BadStatus, "the server resumed at another offset");
      return false;
    }
    append = true;
  }
  file_ = openCreatingFolder(snapshot_.temporaryPath, append ? "ab" : "wb");
  if (!file_) {
    error_ = makeError(HttpErrorCode::FileWrite, "cannot write " + snapshot_.temporaryPath + ": " + std::strerror(errno));
    return false;
  }
  // curl hands the body over in pieces of at most 16 KB; a large file
  // buffer turns them into a few writes a page instead of two for each.
  fileBuffer_.resize(kFileBufferSize);
  std::setvbuf(file_, fileBuffer_.data(), _IOFBF, fileBuffer_.size());
  fileOpenedByUs_ = true;
  bodyToFile_ = true;
  resumedFrom_ = append ? partialSize_ : 0;
  return true;
}

std::size_t HttpTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const std::size_t length = size * count;
  transfer->lastActivity_ = std::chrono::steady_clock::now();
  transfer->bytesMoved_ += static_cast<std::int64_t>(length);
  if (!transfer->bodyStarted_ && !transfer->beginBody()) return 0;  // aborts the transfer
  const std::size_t kept = transfer->bytesWithinLimit(length);
  if (transfer->tooLarge_) return 0;
  if (transfer->bodyToFile_) {
    if (std::fwrite(data, 1, kept, transfer->file_) != kept) {
      transfer->writeFailed_ = true;
      return 0;
    }
  } else {
    transfer->response_.body.insert(transfer->response_.body.end(), data, data + kept);
  }
  transfer->bodyBytes_ += static_cast<std::int64_t>(kept);
  // A body cut at the limit stops the transfer there.
  return kept == length ? length : 0;
}

int HttpTransfer::onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  if (ulNow != transfer->lastUploaded_) {
    transfer->bytesMoved_ += ulNow - transfer->lastUploaded_;
    transfer->lastUploaded_ = ulNow;
    transfer->lastActivity_ = std::chrono::steady_clock::now();
  }
  if (dlNow > 0 && transfer->bodyStarted_) {
    const std::int64_t base = transfer->resumedFrom_;
    transfer->postProgress(base + dlNow, dlTotal > 0 ? base + dlTotal : -1);
  }
  return 0;
}

void HttpTransfer::postProgress(std::int64_t received, std::int64_t expected) {
  auto& request = *request_;
  if (!request.hasProgressBlock_) return;
  {
    std::lock_guard lock(request.progressMutex_);
    if (request.pendingProgress_.received == received && request.pendingProgress_.expected == expected) return;
    request.pendingProgress_ = HttpProgress{received, expected, resumedFrom_};
    if (request.progressPosted_) return;
    request.progressPosted_ = true;
  }
  std::weak_ptr<HttpRequest> weak = request_;
  NSRunLoop::main().post([weak] {
    if (auto strong = weak.lock()) strong->deliverProgress();
  });
}

// "2.5" rather than "2.500000" in error messages.
static std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::optional<std::string> HttpTransfer::overdue(std::chrono::steady_clock::time_point now) {
  auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
  if (seconds(now - lastActivity_) > snapshot_.timeOutSeconds) {
    return "no data for " + shortNumber(snapshot_.timeOutSeconds) + " s";
  }
  if (snapshot_.deadlineSeconds > 0 && seconds(now - *snapshot_.startedAt) > snapshot_.deadlineSeconds) {
    return "not done within " + shortNumber(snapshot_.deadlineSeconds) + " s";
  }
  const double window = snapshot_.rateWindowSeconds;
  if (snapshot_.minimumBytesPerSecond > 0 && window > 0 && seconds(now - rateWindowStart_) >= window) {
    const double moved = static_cast<double>(bytesMoved_ - bytesAtRateWindowStart_);
    if (moved < snapshot_.minimumBytesPerSecond * window) {
      return "slower than " + shortNumber(snapshot_.minimumBytesPerSecond) + " bytes a second";
    }
    rateWindowStart_ = now;
    bytesAtRateWindowStart_ = bytesMoved_;
  }
  return std::nullopt;
}

void HttpTransfer::failWithTimeout(const std::string& reason) {
  timedOut_ = true;
  timeoutReason_ = reason;
  finish(CURLE_OPERATION_TIMEDOUT);
}

void HttpTransfer::closeFile() {
  if (file_) {
    if (std::fclose(file_) != 0) writeFailed_ = true;
    file_ = nullptr;
  }
}

void HttpTransfer::removeTemporaryIfOurs() {
  // A resumable partial file stays for the next attempt, unless it grew
  // past the limit: resuming it could only fail again.
  if (!snapshot_.isDownload()) return;
  if (!tooLarge_ && (snapshot_.allowResume || !fileOpenedByUs_)) return;
  std::error_code ec;
  fs::remove(snapshot_.temporaryPath, ec);
}

void HttpTransfer::abandon() {
  closeFile();
  removeTemporaryIfOurs();
}

Status HttpTransfer::moveIntoPlace() {
  closeFile();
  if (writeFailed_) return makeError(HttpErrorCode::FileWrite, "cannot write " + snapshot_.temporaryPath);
  if (!fileOpenedByUs_) {
    // An empty body still gives an (empty) file.
    std::FILE* empty = openCreatingFolder(snapshot_.temporaryPath, "wb");
    if (!empty || std::fclose(empty) != 0) return makeError(HttpErrorCode::FileWrite, "cannot write " + snapshot_.temporaryPath);
  }
  std::error_code ec;
  fs::rename(snapshot_.temporaryPath, snapshot_.destinationPath, ec);
  if (ec == std::errc::no_such_file_or_directory) {
    // The destination's folder is made only when it is missing.
    fs::create_directories(fs::path(snapshot_.destinationPath).parent_path(), ec);
    fs::rename(snapshot_.temporaryPath, snapshot_.destinationPath, ec);
  }
  if (ec) return makeError(HttpErrorCode::FileWrite, "cannot move the download into place: " + ec.message());
  return Status::success();
}

HttpTransfer::Outcome HttpTransfer::finish(CURLcode code) {
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  response_.statusCode = static_cast<int>(status);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  response_.url = effectiveUrl ? effectiveUrl : snapshot_.url;

  if (timedOut_ || code == CURLE_OPERATION_TIMEDOUT) {
    error_ = makeError(HttpErrorCode::TimedOut,
                       "the request timed out" + (timeoutReason_.empty() ? std::string() : ": " + timeoutReason_));
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    error_ = makeError(HttpErrorCode::UnsupportedScheme, std::string("refused: ") + errorBuffer_);
  } else if (code == CURLE_WRITE_ERROR && error_) {
    // Set by beginBody.
  } else if (code == CURLE_WRITE_ERROR && truncated_) {
    response_.truncated = true;  // stopped at the body limit: a response all the same
  } else if (code != CURLE_OK) {
    error_ = makeError(writeFailed_ ? HttpErrorCode::FileWrite : HttpErrorCode::ConnectionFailure,
                       errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code));
  }

  if (!error_ && snapshot_.followRedirects && status >= 300 && status < 400) {
    char* location = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    if (location) {
      auto hop = RedirectHop::next(snapshot_, status, location);
      if (!hop) {
        error_ = hop.error();
      } else if (*hop) {
        if (snapshot_.redirectsLeft <= 0) {
          error_ = makeError(HttpErrorCode::ConnectionFailure, "too many redirects");
        } else {
          nextHop_ = std::move(**hop);
          closeFile();
          return Outcome::Redirect;
        }
      }
    }
  }

  if (!error_ && snapshot_.isDownload()) {
    if (status == 416 && snapshot_.allowResume && partialSize_ > 0) {
      closeFile();
      return Outcome::RestartFromZero;
    }
    if (status < 200 || status >= 300) {
      error_ = makeError(HttpErrorCode::BadStatus, "the download answered HTTP " + std::to_string(status));
    } else if (Status moved = moveIntoPlace(); !moved) {
      error_ = moved.error();
    } else {
      return Outcome::Finished;
    }
  }
  if (error_) {
    abandon();
    return Outcome::Failed;
  }
  return Outcome::Finished;
}
