/*
 * Holds what a request is to send and, once it ends, what came back. The setters collect headers,
 * fields, files or a raw body, and the method, body and deadline are worked out from these on
 * demand. Starting and cancelling go through the shared client; the result returns through
 * deliverResult, which runs at most one final block and releases the others.
 */
#include "net/HttpRequest.h"

#include <random>

#include "foundation/NSRunLoop.h"
#include "net/FormEncoding.h"
#include "net/HttpClient.h"

std::shared_ptr<HttpRequest> HttpRequest::requestWithURL(const std::string& url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(url));
}

HttpRequest::~HttpRequest() = default;

std::string HttpRequest::requestMethod() const {
  // A GET that has gained a body goes out as POST; any other method stays as set.
  const bool hasBody = hasRawBody_ || !postValues_.empty() || !fileParts_.empty();
  if (method_ == "GET" && hasBody) return "POST";
  return method_;
}

static void setOrReplace(HttpHeaders& list, const std::string& name, const std::string& value, bool caseInsensitive) {
  for (auto& entry : list) {
    if (caseInsensitive ? httpHeaderNameEquals(entry.first, name) : entry.first == name) {
      entry.second = value;
      return;
    }
  }
  list.emplace_back(name, value);
}

void HttpRequest::addRequestHeader(const std::string& name, const std::string& value) {
  setOrReplace(requestHeaders_, name, value, true);
}

void HttpRequest::addPostValue(const std::string& name, const std::string& value) {
  postValues_.emplace_back(name, value);
}

void HttpRequest::setPostValue(const std::string& name, const std::string& value) {
  // The first field of that name keeps its place and later duplicates go: setting a to 9 in a=1,
  // b=2, a=3 gives a=9, b=2.
  bool placed = false;
  HttpHeaders kept;
  for (auto& entry : postValues_) {
    if (entry.first != name) {
      kept.push_back(entry);
    } else if (!placed) {
      kept.emplace_back(name, value);
      placed = true;
    }
  }
  if (!placed) kept.emplace_back(name, value);
  postValues_ = std::move(kept);
}

void HttpRequest::addFilePart(HttpFilePart part) { fileParts_.push_back(std::move(part)); }

void HttpRequest::setPostBody(Data body) {
  rawBody_ = std::move(body);
  hasRawBody_ = true;
}

void HttpRequest::appendPostData(const Data& bytes) {
  rawBody_.insert(rawBody_.end(), bytes.begin(), bytes.end());
  hasRawBody_ = true;
}

std::pair<Data, std::string> HttpRequest::buildBody() const {
  if (hasRawBody_) {
    // A raw body wins over fields and files, which are then left out. Its type is the caller's own
    // header, or empty.
    for (const auto& [name, value] : requestHeaders_) {
      if (httpHeaderNameEquals(name, "Content-Type")) return {rawBody_, value};
    }
    return {rawBody_, ""};
  }
  if (multipart_ || !fileParts_.empty()) {
    std::random_device device;
    // Random per call, so the body and the type must come from the same call.
    std::string boundary = "KLBoundary" + std::to_string(device()) + std::to_string(device());
    return {FormEncoding::multipart(postValues_, fileParts_, boundary), "multipart/form-data; boundary=" + boundary};
  }
  if (!postValues_.empty()) {
    const std::string text = FormEncoding::urlEncoded(postValues_);
    return {Data(text.begin(), text.end()), "application/x-www-form-urlencoded; charset=utf-8"};
  }
  return {Data{}, ""};
}

// A body being sent counts against the deadline at this pace at worst.
static constexpr double kUploadBytesPerSecondAllowed = 16 * 1024;

double HttpRequest::deadlineSeconds() const {
  const double base = deadlineSeconds_ > 0 ? deadlineSeconds_ : HttpKindBounds::of(kind_).deadlineSeconds;
  if (base <= 0) return 0;
  const std::size_t sent = hasRawBody_ ? rawBody_.size() : 0;
  std::size_t parts = 0;
  for (const auto& part : fileParts_) parts += part.bytes.size();
  // A raw body of 163840 bytes adds 10 s, so a base of 30 s becomes 40 s.
  return base + static_cast<double>(sent + parts) / kUploadBytesPerSecondAllowed;
}

double HttpRequest::minimumBytesPerSecond() const {
  // The flag decides, not the value, so a rate set to 0 does not fall back to the kind's bound.
  return rateSet_ ? minimumRate_ : HttpKindBounds::of(kind_).minimumBytesPerSecond;
}

double HttpRequest::rateWindowSeconds() const {
  return rateSet_ ? rateWindowSeconds_ : HttpKindBounds::of(kind_).rateWindowSeconds;
}

std::string HttpRequest::temporaryFileDownloadPath() const {
  if (!temporaryPath_.empty()) return temporaryPath_;
  return destinationPath_.empty() ? std::string() : destinationPath_ + ".download";
}

void HttpRequest::startAsynchronous() {
  if (HttpClient::isShutDown()) return;
  HttpClient::shared().start(shared_from_this());
}

void HttpRequest::cancel() {
  // Only the first call goes on. The flag is set before the blocks go, so a result arriving later
  // stops in deliverResult.
  if (cancelled_.exchange(true)) return;
  releaseBlocks();
  // At process exit the client may already be gone; its engine abandoned
  // every transfer then.
  if (!HttpClient::isShutDown()) HttpClient::shared().cancel(shared_from_this());
}

void HttpRequest::releaseBlocks() {
  // Moved out first: a block may hold the last reference to something whose
  // destructor touches this request.
  Block completion = std::move(completionBlock_);
  Block failed = std::move(failedBlock_);
  ProgressBlock progress = std::move(progressBlock_);
  completionBlock_ = nullptr;
  failedBlock_ = nullptr;
  progressBlock_ = nullptr;
  hasProgressBlock_ = false;
}

void HttpRequest::deliverResult(HttpResponse response, std::optional<Error> error, std::int64_t bytesRead) {
  executing_ = false;
  finished_ = true;
  if (cancelled_) return;
  response_ = std::move(response);
  error_ = std::move(error);
  totalBytesRead_ = bytesRead;
  auto self = shared_from_this();
  // Taken out before releaseBlocks drops the rest, and run last, so the block finds the response
  // and error in place.
  Block block = error_ ? std::move(failedBlock_) : std::move(completionBlock_);
  releaseBlocks();
  if (block) block(self);
}

void HttpRequest::deliverProgress() {
  HttpProgress progress;
  {
    std::lock_guard lock(progressMutex_);
    progress = pendingProgress_;
    // Cleared in the same lock as the copy, so no update made under that lock falls between them.
    progressPosted_ = false;
  }
  // Progress still queued when the request ended or was cancelled is dropped.
  if (cancelled_ || finished_ || !progressBlock_) return;
  auto block = progressBlock_;  // a copy: the block may cancel this request
  block(shared_from_this(), progress);
}
