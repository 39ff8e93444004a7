// The demo service as a whole: its roles, the settings it writes for the
// client, and its generated images.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"

// Checks the service through its own accessors and from outside: each role must answer at the
// address the settings give, images must have the right type and size, and the Api socket must be
// bound to loopback. The last check reads the kernel's socket table, so it needs Linux.
class ServiceTest : public DemoServiceTest<> {};

TEST_F(ServiceTest, EveryRoleListensAndTheClientSettingsPointAtThem) {
  const Json& settings = service->settings();
  EXPECT_EQ(settings["KLApiHost"], service->host(DemoRole::Api));
  EXPECT_EQ(settings["KLStatisticsHost"], service->host(DemoRole::Statistics));
  EXPECT_EQ(settings["KLWebHost"], service->host(DemoRole::Web));
  // This setting is a full base URL with the version path, while the hosts above are compared
  // without a scheme.
  EXPECT_EQ(settings["KLDravoApiBaseURL"], service->baseUrl(DemoRole::DravoOpenApi) + "/2/");
  EXPECT_EQ(settings["KLAnalyticsHost"], service->host(DemoRole::Analytics));

  const std::pair<DemoRole, std::string> probes[] = {
      {DemoRole::Api, "/qz/ping"}, {DemoRole::Statistics, "/index.php/phclient/ping"}, {DemoRole::Web, "/"},
      {DemoRole::DravoOpenApi, "/2/ping"}, {DemoRole::Analytics, "/ping"}};
  for (const auto& [role, path] : probes) {
    SCOPED_TRACE(path);
    auto reply = service->get(role, path);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 200);
  }
  EXPECT_EQ(Json::parse(service->get(DemoRole::Api, "/qz/ping")->body)["comics"], 35);  // comics.json and store_comics.json

  service->applySettings();
  EXPECT_EQ(NSBundle::mainBundle().buildSetting("KLApiHost"), service->host(DemoRole::Api));
  // The main bundle is shared by the whole process, so the overrides are emptied again; later
  // tests would otherwise see this service's addresses.
  NSBundle::mainBundle().setSettingsOverrides(Json::object());
}

TEST_F(ServiceTest, PageAndCoverImagesAreJpegsOfTheCatalogue) {
  struct Case {
    std::string path;
    int status;
  };
  // Page numbers start at 0, so a chapter of 10 pages ends at 9.jpg and 10.jpg is the first one
  // missing. The encoded slashes in the last name must not lead out of the cover names either.
  const Case cases[] = {
      {"/images/page/1001/100101/0.jpg", 200},
      {"/images/cover/1002.jpg", 200},
      {"/images/page/1001/100101/10.jpg", 404},  // the chapter has 10 pages
      {"/images/page/9999/100101/0.jpg", 404},
      {"/images/cover/..%2F..%2Fetc.jpg", 404},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    auto reply = service->get(DemoRole::Web, item.path);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, item.status);
    if (item.status == 200) {
      ASSERT_GT(reply->body.size(), 2u);
      // FF D8 opens every JPEG. The cast is needed because a signed char holding FF would compare
      // as -1.
      EXPECT_EQ(static_cast<unsigned char>(reply->body[0]), 0xFF);
      EXPECT_EQ(static_cast<unsigned char>(reply->body[1]), 0xD8);
    }
  }
  // Pages weigh about what real scanned pages do.
  const auto page = service->get(DemoRole::Web, "/images/page/1001/100102/3.jpg");
  EXPECT_GT(page->body.size(), 200u * 1024);
  EXPECT_LT(page->body.size(), 450u * 1024);
}

TEST_F(ServiceTest, ItListensOnLoopbackOnly) {
  // Every address the service printed is 127.0.0.1, and its sockets are bound there.
  for (DemoRole role : {DemoRole::Api, DemoRole::Statistics, DemoRole::Web, DemoRole::DravoOpenApi, DemoRole::Analytics}) {
    // rfind with position 0 only matches at the very start, so this tests the prefix.
    EXPECT_EQ(service->host(role).rfind("127.0.0.1:", 0), 0u);
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char hexPort[8];
  // The table writes ports as four hex digits: 8080 would be ":1F90".
  std::snprintf(hexPort, sizeof(hexPort), ":%04X", service->port(DemoRole::Api));
  bool found = false;
  while (std::getline(table, line)) {
    // A listening socket has an all-zero remote address and state 0A, which leaves out open
    // connections on the same port.
    if (line.find(std::string(hexPort) + " 00000000:0000 0A") == std::string::npos) continue;  // listening
    found = true;
    EXPECT_NE(line.find("0100007F" + std::string(hexPort)), std::string::npos) << line;
  }
  // Without a matching row, or without the table, the loop checks nothing, so the test must fail
  // here.
  EXPECT_TRUE(found);
}
