/*
 * Turns a request into a JSON entry and keeps entries behind one mutex; building an entry takes no
 * lock, only storing, copying out and clearing do.
 */
#include "RequestLog.h"

#include "FormDecoding.h"
#include "RecordingServer.h"

ServiceJson RequestLog::entryOf(const httplib::Request& req, const char* formKey, bool withHeaders) {
  ServiceJson entry{{"method", req.method},
                    {"path", req.path},
                    {"target", req.target},
                    {formKey, FormDecoding::pairs(req.method == "POST" ? req.body : std::string())}};
  if (withHeaders) {
    ServiceJson headers = ServiceJson::array();
    // These headers are per thread and cleared once the request ends, so call this from the
    // running handler.
    for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
    entry["headers"] = std::move(headers);
  }
  return entry;
}

void RequestLog::add(ServiceJson entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

ServiceJson RequestLog::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  // An empty array rather than null, matching the initial state.
  entries_ = ServiceJson::array();
}
