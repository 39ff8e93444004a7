// The store channel's additions to the demo service: the wide banner
// pictures, the banner items with the service's own addresses filled in,
// the category that lists another's comics, and the recorded block-click
// report.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "DemoService.h"
#include "TestEnvironment.h"

namespace {

// Posts a form as written (HTTP/1.0: the service closes afterwards); the status.
int postForm(int port, const std::string& path, const std::string& form) {
  // Returns 0 when the connection fails or the answer holds no space, so a caller comparing with
  // 200 sees either as a failure.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string text = "POST " + path + " HTTP/1.0\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                           "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[4096];
  // Reads until the peer closes or an error occurs, so the call relies on the service ending the
  // connection after its answer.
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) received.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  // In "HTTP/1.0 200 OK" the first space is at index 8; atoi starts at index 9 and stops at the
  // next space, giving 200.
  const auto space = received.find(' ');
  return space == std::string::npos ? 0 : std::atoi(received.c_str() + space + 1);
}

// One service process serves the whole suite, so whatever a test leaves recorded in it is still
// there for the next one.
class StoreRoutesTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  // Destroying the service here stops its process and removes its work folder at the end of the
  // suite.
  static void TearDownTestSuite() { service_.reset(); }

  // When no answer comes, the test is marked failed and a default reply (status 0, empty body) is
  // returned, so the caller's own checks still run.
  static DemoReply get(DemoRole role, const std::string& path) {
    auto reply = service_->get(role, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? *reply : DemoReply{};
  }
  inline static std::unique_ptr<DemoService> service_;
};

TEST_F(StoreRoutesTest, BannerPicturesAreDrawnOncePerName) {
  const DemoReply first = get(DemoRole::Web, "/images/banner/n1.jpg");
  ASSERT_EQ(first.status, 200);
  ASSERT_GT(first.body.size(), 1000u);
  // FF D8 are the two bytes that open a JPEG file.
  EXPECT_EQ(first.body.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(get(DemoRole::Web, "/images/banner/n1.jpg").body, first.body);
  EXPECT_NE(get(DemoRole::Web, "/images/banner/n2.jpg").body, first.body);
  // %2F is an encoded slash, so the decoded name would be ../x.jpg, a step out of the banner
  // folder; it must be answered 404.
  EXPECT_EQ(get(DemoRole::Web, "/images/banner/..%2Fx.jpg").status, 404);
}

TEST_F(StoreRoutesTest, TheDispatchCategoryReachesEveryClickTypeWithRealAddresses) {
  const Json page = Json::parse(get(DemoRole::Api, "/qz/men/16/12/0/0/M/appiphone").body);
  EXPECT_EQ(page["img_type"], "2");
  EXPECT_EQ(page["count"], 25);  // the comics of category 11
  EXPECT_EQ(page["page_data"].size(), 12u);
  const Json& banner = page["change_data"];
  std::set<std::string> clickTypes;
  std::set<std::string> hosts;
  for (const auto& item : banner) {
    // The click type may be a string or a number. Both are turned into text, so 3 and "3" count as
    // one type in the set.
    if (item.contains("clicktype"))
      clickTypes.insert(item["clicktype"].is_string() ? item["clicktype"].get<std::string>()
                                                      : std::to_string(item["clicktype"].get<int>()));
    // A brace left in an address means a placeholder was not filled in. A missing key reads as an
    // empty string and passes.
    for (const char* key : {"url", "pic_s", "JsonUrl"}) {
      const std::string value = item.value(key, "");
      EXPECT_EQ(value.find('{'), std::string::npos) << value;
      if (value.rfind("http://", 0) == 0) hosts.insert(value.substr(0, value.find('/', 7)));
    }
  }
  EXPECT_EQ(clickTypes.size(), 14u);  // 1 to 13 and an unknown one
  EXPECT_TRUE(hosts.count(service_->baseUrl(DemoRole::Web)));
  EXPECT_TRUE(hosts.count(service_->baseUrl(DemoRole::Analytics)));
  // The index ties this check to the order of the banner items: the eighth must stay the one whose
  // address has no scheme.
  EXPECT_EQ(banner[7]["url"], service_->host(DemoRole::Web) + "/test/page?title=bare&text=hello");  // no scheme
  // The path differs from the first one in a single number, 12 in place of 0, and that page must
  // carry no banner items.
  EXPECT_EQ(Json::parse(get(DemoRole::Api, "/qz/men/16/12/12/0/M/appiphone").body)["change_data"].size(), 0u);
}

// Every banner item of click type 3 with a chapter, in the main banner and
// in the other banner sets, carries the chapter's description address.
TEST_F(StoreRoutesTest, BannersOfClickTypeThreeCarryTheirDescriptionAddress) {
  int found = 0;
  for (const char* category : {"11", "12", "16"}) {
    const Json page = Json::parse(get(DemoRole::Api, std::string("/qz/men/") + category + "/12/0/0/M/appiphone").body);
    for (const auto& item : page["change_data"]) {
      // A missing click type becomes null, which equals neither 3 nor "3", so the item is skipped.
      const Json type = item.value("clicktype", Json());
      if (type != 3 && type != "3") continue;
      // Items without a chapter, and the one titled 无地址 ("no address"), are exempt from the check.
      if (item.value("chapter_id", "").empty() || item.value("title", "") == "无地址") continue;
      ++found;
      // Searching backwards from position 0 can match just at the start, so this is a prefix test.
      EXPECT_EQ(item.value("JsonUrl", "").rfind(service_->baseUrl(DemoRole::Web) + "/comic/desc/", 0), 0u)
          << category << " " << item.dump();
    }
  }
  // Without this the test would pass even if the loop had skipped every item.
  EXPECT_GE(found, 3);
}

// The log is cleared first because the suite shares one service and an earlier report would upset
// the count.
TEST_F(StoreRoutesTest, BlockClickReportsAreRecordedInWireOrder) {
  get(DemoRole::Statistics, "/test/store_requests?clear=1");
  EXPECT_EQ(postForm(service_->port(DemoRole::Statistics), "/index.php/phclient/setPhclientBlock",
                     "phone_mark=M&uid=0&source=appiphone&block_id=2&cat_id=11"),
            200);
  // Reads and clears in one request: this answer still holds the report, and the last check finds
  // the log empty.
  const Json recorded = Json::parse(get(DemoRole::Statistics, "/test/store_requests?clear=1").body);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["fields"], Json::parse(R"([["phone_mark","M"],["uid","0"],["source","appiphone"],)"
                                               R"(["block_id","2"],["cat_id","11"]])"));
  EXPECT_TRUE(Json::parse(get(DemoRole::Statistics, "/test/store_requests").body).empty());
}

}  // namespace
