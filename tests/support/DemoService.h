#pragma once
// Starts kolulumeta-service on free loopback ports for a test, waits until it
// listens, tells where each role is, points the client's build settings at it
// and stops it when destroyed.
//
//   auto service = DemoService::start();
//   ASSERT_TRUE(service.ok()) << service.error().message;
//   (*service)->applySettings();        // KLApiHost etc. now name the service
//   auto url = (*service)->url(DemoRole::Api, "/test/echo");

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "foundation/Result.h"
#include "foundation/Types.h"

enum class DemoRole { Api = 0, Statistics, Web, DravoOpenApi, Analytics };

struct DemoReply {
  int status = 0;
  std::string head;  // the status line and headers as received
  std::string body;
};

using DemoHeaders = std::vector<std::pair<std::string, std::string>>;

class DemoService {
 public:
  // Starts the service built with this tree (extra command-line arguments may
  // be added). Images are drawn on demand into the build tree's cache folder.
  static Result<std::unique_ptr<DemoService>> start(const std::vector<std::string>& extraArguments = {});
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  int port(DemoRole role) const { return ports_[static_cast<int>(role)]; }
  // "127.0.0.1:PORT"
  std::string host(DemoRole role) const;
  // "http://127.0.0.1:PORT"
  std::string baseUrl(DemoRole role) const { return "http://" + host(role); }
  // baseUrl + path (path starts with "/").
  std::string url(DemoRole role, const std::string& path) const { return baseUrl(role) + path; }

  // The client build-setting overrides the service wrote (KLApiHost...).
  const Json& settings() const { return settings_; }
  // Installs them as the main bundle's settings overrides.
  void applySettings() const;

  // A blocking GET outside the client under test (probes such as
  // "/test/held?key=K"). An error when the service cannot be reached.
  Result<DemoReply> get(DemoRole role, const std::string& pathAndQuery, const DemoHeaders& headers = {}) const;
  // A blocking POST of a URL-encoded form, likewise.
  Result<DemoReply> postForm(DemoRole role, const std::string& path, const std::string& form) const;
  // A blocking POST of any body (form bodies past 8 KB are refused).
  Result<DemoReply> post(DemoRole role, const std::string& path, const std::string& body,
                         const std::string& contentType = "application/octet-stream") const;

  // Stops the service now (the destructor does it otherwise).
  void stop();
  // The arguments that fix each role on this service's port: a service
  // started with them after this one stopped takes its place for the client.
  std::vector<std::string> portArguments() const;
  // Stops the service and starts it again in place on the same ports, with
  // `extraArguments` (a "--state" file keeps what the last run kept there).
  Status restart(const std::vector<std::string>& extraArguments = {});

 private:
  DemoService() = default;
  // Sends one whole request and reads the answer until the service closes.
  Result<DemoReply> exchange(DemoRole role, const std::string& request) const;

  pid_t pid_ = -1;
  int ports_[5] = {};
  Json settings_ = Json::object();
  std::string workDir_;
};
