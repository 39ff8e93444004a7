#pragma once
// Shared pieces of the networking tests: a fixture with the demo service and
// helpers to run a request to its end.

#include <memory>
#include <string>

#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "foundation/Types.h"
#include "net/HttpRequest.h"

class NetTest : public DemoServiceTest<> {
 protected:

  std::string url(const std::string& path) const { return service->url(DemoRole::Api, path); }

  // Outcome of one request run to its end.
  struct Outcome {
    bool completed = false;
    bool failed = false;
    bool done() const { return completed || failed; }
  };

  // Sets blocks that record the outcome, starts the request and pumps the run
  // loop until a block ran (or the real-time limit passed).
  std::shared_ptr<Outcome> run(const std::shared_ptr<HttpRequest>& request, double seconds = 10.0) {
    auto outcome = start(request);
    clock.runUntil([outcome] { return outcome->done(); }, seconds);
    return outcome;
  }
  std::shared_ptr<Outcome> start(const std::shared_ptr<HttpRequest>& request) {
    auto outcome = std::make_shared<Outcome>();
    request->setCompletionBlock([outcome](const std::shared_ptr<HttpRequest>&) { outcome->completed = true; });
    request->setFailedBlock([outcome](const std::shared_ptr<HttpRequest>&) { outcome->failed = true; });
    request->startAsynchronous();
    return outcome;
  }
  int held(const std::string& key) const {
    auto reply = service->get(DemoRole::Api, "/test/held?key=" + key);
    return reply.ok() ? std::stoi(reply->body) : -1;
  }
  void release(const std::string& key) const { (void)service->get(DemoRole::Api, "/test/release?key=" + key); }

};

// The bytes of the service's /test/file?size=N.
inline Data testFileBytes(std::size_t size) {
  Data bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + (i >> 8)) & 0xFF);
  return bytes;
}
