#pragma once
// A thread-safe list of the requests a group of routes received, in arrival
// order, for the test routes that let a test check what went over the wire.

#include <httplib.h>

#include <mutex>

#include "Catalogue.h"

class RequestLog {
 public:
  // "method", "path", "target", the decoded POST form under `formKey`, and
  // with `withHeaders` the wire headers in order as [name, value] pairs.
  static ServiceJson entryOf(const httplib::Request& req, const char* formKey = "fields", bool withHeaders = true);

  void add(ServiceJson entry);
  ServiceJson entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  ServiceJson entries_ = ServiceJson::array();
};
