// The store and detail endpoints of the demo service: their sample data,
// their test switches and their log of what arrived, checked with raw HTTP
// so that the order of headers and fields on the wire is the test's own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "DemoService.h"
#include "TestEnvironment.h"

namespace {

// A status of 0 means that no status line was read, as when the connection failed, so a comparison
// with 200 then fails.
struct RawReply {
  int status = 0;
  std::string body;
};

// Sends one request as written (HTTP/1.0, so the service closes afterwards).
RawReply rawRequest(int port, const std::string& head, const std::string& body = "") {
  RawReply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return reply;
  }
  // The head must end with the line break of its last header, because Content-Length is appended
  // directly to it and the blank line follows. Content-Length is therefore the last header on the
  // wire, also for a GET, where it is 0.
  const std::string text = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[4096];
  // Reads until the other side closes, so a request that kept the connection open would leave this
  // loop waiting.
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) received.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  // The status is the number after the first space: "HTTP/1.0 200 OK" gives 200, as atoi stops at
  // the next space.
  const auto space = received.find(' ');
  if (space != std::string::npos) reply.status = std::atoi(received.c_str() + space + 1);
  const auto bodyStart = received.find("\r\n\r\n");
  if (bodyStart != std::string::npos) reply.body = received.substr(bodyStart + 4);
  return reply;
}

// One service runs for the whole suite, and what it remembers carries over from test to test. This
// SetUp puts back the four reply switches and empties the request log, but does not itself touch
// read counts, shelves or histories. A new test should therefore compare such values relatively or
// use a comic and account of its own.
class CatalogueRoutesTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    // A fatal failure here leaves the pointer null, and the assertion in SetUp then stops each
    // test before it uses the service.
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override {
    KLTest::SetUp();
    ASSERT_NE(service_, nullptr);
    // An empty value returns an endpoint to its ordinary reply, so a test that broke off with a
    // switch set does not affect the next one.
    for (const char* name : {"comic_mode", "title_mode", "men_mode", "hot_mode"}) get("/test/switch?name=" + std::string(name) + "&value=");
    get("/test/catalogue_requests/clear");
  }

  // Fails the test if no reply came, but does not look at the status. Tests that expect a refusal
  // call the service directly.
  static std::string get(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  // Extra headers go between Host and Content-Type, and each must bring its own line break.
  static RawReply post(const std::string& path, const std::string& form, const std::string& extraHeaders = "") {
    return rawRequest(service_->port(DemoRole::Api),
                      "POST " + path + " HTTP/1.0\r\nHost: x\r\n" + extraHeaders +
                          "Content-Type: application/x-www-form-urlencoded\r\n",
                      form);
  }
  static Json postJson(const std::string& path, const std::string& form) {
    const RawReply reply = post(path, form);
    EXPECT_EQ(reply.status, 200) << path;
    // Parsing without exceptions turns a malformed body into a discarded value, so the caller's
    // expectations fail and nothing is thrown.
    return Json::parse(reply.body, nullptr, false);
  }

  inline static std::unique_ptr<DemoService> service_;
};

TEST_F(CatalogueRoutesTest, TheLogKeepsHeadersAndFieldsInWireOrder) {
  // The names are deliberately out of alphabetical order, so a log that sorted its headers or
  // fields would not match.
  post("/qz/comic", "uid=0&id=2001&source=appiphone&phone_mark=AA%3ABB", "zeta: 1\r\nalpha: 2\r\nreferer: h\r\n");
  rawRequest(service_->port(DemoRole::Api), "GET /qz/men/11/10/0/0/AA%3ABB/appiphone?x=1 HTTP/1.0\r\nskin: 2\r\n");
  const Json log = Json::parse(get("/test/catalogue_requests"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/qz/comic");
  std::vector<std::string> names;
  for (const auto& pair : log[0]["headers"]) names.push_back(pair[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "zeta", "alpha", "referer", "Content-Type", "Content-Length"}));
  // Fields are logged as an array of pairs, which compares in order. The value sent as AA%3ABB is
  // logged decoded.
  EXPECT_EQ(log[0]["fields"], Json::parse(R"([["uid","0"],["id","2001"],["source","appiphone"],["phone_mark","AA:BB"]])"));
  EXPECT_EQ(log[1]["method"], "GET");
  // The path is decoded and has lost its query, while the target is kept exactly as sent.
  EXPECT_EQ(log[1]["path"], "/qz/men/11/10/0/0/AA:BB/appiphone");
  EXPECT_EQ(log[1]["target"], "/qz/men/11/10/0/0/AA%3ABB/appiphone?x=1");
  EXPECT_TRUE(log[1]["fields"].empty());

  get("/test/catalogue_requests/clear");
  EXPECT_EQ(Json::parse(get("/test/catalogue_requests")).size(), 0u);
}

TEST_F(CatalogueRoutesTest, DetailRepliesOfTheSampleComics) {
  const Json serial = postJson("/qz/comic", "phone_mark=M1&source=appiphone&id=2001&uid=0");
  EXPECT_EQ(serial["comic"]["comic_id"], "2001");
  EXPECT_EQ(serial["chapter_data"]["chapter_name"].size(), 40u);
  EXPECT_EQ(serial["add_book_sta"], 0);
  EXPECT_FALSE(serial.contains("history"));
  const auto& chapter = serial["chapter_data"]["chapter_name"][0];
  for (const char* key : {"chapter_id", "chapter_name_q", "path", "JsonUrl", "cover"}) EXPECT_TRUE(chapter.contains(key)) << key;
  EXPECT_EQ(chapter["JsonUrl"], service_->url(DemoRole::Web, "/comic/desc/2001/200101.json"));
  for (const char* key : {"ticket_red_num", "ticket_black_num", "monthly_ticket", "urge_ticket", "click_num"}) {
    EXPECT_TRUE(serial["extra"].contains(key)) << key;
  }
  EXPECT_EQ(postJson("/qz/comic", "id=2002&uid=0")["comic"]["is_end"], "已完结");
  EXPECT_TRUE(postJson("/qz/comic", "id=2003&uid=0")["chapter_data"]["chapter_name"].empty());
  // The name arrives with its ampersand still written as an entity.
  EXPECT_EQ(postJson("/qz/comic", "id=2004&uid=0")["comic"]["name"], "猫&amp;狗的冒险");
  // Long and short descriptions.
  EXPECT_GT(serial["comic"]["description"].get<std::string>().size(), 300u);
  // Sizes are in UTF-8 bytes, three for a common Chinese character, so fewer than 10 means at most
  // three of them.
  EXPECT_LT(postJson("/qz/comic", "id=2002&uid=0")["comic"]["description"].get<std::string>().size(), 10u);
  // Read counts grow in memory.
  const long long clicks = postJson("/qz/comic", "id=2010&uid=0")["extra"]["click_num"];
  // Asking for the detail is itself what counts as a read, so the second request sees one more
  // than the first.
  EXPECT_EQ(postJson("/qz/comic", "id=2010&uid=0")["extra"]["click_num"], clicks + 1);
  // The covers are generated images.
  const std::string cover = serial["comic"]["cover"];
  // The cover is a full address, and the service takes only a path, so the part from "/images/" on
  // is cut out.
  const auto pathStart = cover.find("/images/");
  auto image = service_->get(DemoRole::Web, cover.substr(pathStart));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->status, 200);
  // A JPEG starts with the byte FF. Without the cast a signed char would give -1 and never equal
  // 255.
  EXPECT_EQ(static_cast<unsigned char>(image->body[0]), 0xFF);

  // Shelf state and history of an account, from memory.
  get("/qz/bookshelf_action/u1/2007/0/appiphone/M1");
  get("/test/set_history?uid=u1&comic_id=2007&chapter_id=200702&currentpage=3");
  const Json mine = postJson("/qz/comic", "phone_mark=M1&id=2007&uid=u1");
  EXPECT_EQ(mine["add_book_sta"], 1);
  EXPECT_EQ(mine["history"]["chapter_id"], "200702");
  EXPECT_EQ(mine["history"]["currentpage"], 3);
  EXPECT_EQ(mine["history"]["chapter_name"], "第2话");
  // The same device mark with another uid sees no shelf entry, so the shelf belongs to the account
  // and not the device.
  EXPECT_EQ(postJson("/qz/comic", "phone_mark=M1&id=2007&uid=0")["add_book_sta"], 0);

  // An unknown id is still answered with status 200, which postJson checks; only the missing
  // member tells.
  const Json unknown = postJson("/qz/comic", "id=nope&uid=0");
  EXPECT_FALSE(unknown.contains("comic"));
}

TEST_F(CatalogueRoutesTest, ColumnListPagesAndHotWords) {
  const Json columns = postJson("/qz/get_title", "phone_mark=M&uid=0&source=appiphone")["data"];
  ASSERT_EQ(columns.size(), 4u);
  // Four columns giving four distinct numbers means that none repeats, whatever order they come
  // in.
  std::set<int> orders;
  for (const auto& column : columns) orders.insert(column["order_num"].get<int>());
  EXPECT_EQ(orders, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(columns[3]["cate"].size(), 5u);

  const Json first = Json::parse(get("/qz/men/11/10/0/0/M/appiphone"));
  EXPECT_EQ(first["count"], 25);
  EXPECT_EQ(first["page_data"].size(), 10u);
  std::set<std::string> clickTypes;
  // The click type comes as a string or as a number. Both are turned into text before counting, so
  // "1" and 1 would be one type.
  int withoutClickType = 0;
  for (const auto& item : first["change_data"]) {
    if (!item.contains("clicktype")) {
      ++withoutClickType;
      continue;
    }
    clickTypes.insert(item["clicktype"].is_string() ? item["clicktype"].get<std::string>()
                                                    : std::to_string(item["clicktype"].get<int>()));
  }
  EXPECT_EQ(clickTypes.size(), 13u);
  EXPECT_EQ(withoutClickType, 1);
  // The third segment is an offset and not a page number: of 25 entries, 20 are skipped and 5
  // remain, although 10 were asked for.
  EXPECT_EQ(Json::parse(get("/qz/men/11/10/20/0/M/appiphone"))["page_data"].size(), 5u);
  EXPECT_TRUE(Json::parse(get("/qz/men/11/10/20/0/M/appiphone"))["change_data"].empty());
  EXPECT_EQ(Json::parse(get("/qz/men/10/100/0/0/M/appiphone"))["count"].get<int>(), 35);  // every comic
  EXPECT_EQ(Json::parse(get("/qz/men/12/12/0/0/M/appiphone"))["img_type"], "2");
  // Escaped segments are decoded one by one; a malformed path is refused.
  EXPECT_EQ(Json::parse(get("/qz/men/1%2F1/10/0/0/M/appiphone"))["count"], 0);
  EXPECT_EQ(service_->get(DemoRole::Api, "/qz/men/11/x/0/0/M/appiphone")->status, 404);
  EXPECT_EQ(service_->get(DemoRole::Api, "/qz/men/11/10/0")->status, 404);

  const RawReply hot = post("/qz/getSearchHot", "phone_mark=M&uid=0&source=appiphone");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // works on the raw text because a parsed object need not keep the order of its members.
  EXPECT_EQ(hot.body.rfind(R"({"h1":"热血","h2":"剑与远方")", 0), 0u);  // members in order
  const Json words = Json::parse(hot.body);
  EXPECT_EQ(words.size(), 12u);
}

TEST_F(CatalogueRoutesTest, EachEndpointHasItsGarbageAndEmptySwitch) {
  struct Endpoint {
    const char* switchName;
    bool isPost;
    const char* path;
  };
  const Endpoint endpoints[] = {{"comic_mode", true, "/qz/comic"},
                                {"title_mode", true, "/qz/get_title"},
                                {"men_mode", false, "/qz/men/11/10/0/0/M/appiphone"},
                                {"hot_mode", true, "/qz/getSearchHot"}};
  for (const auto& endpoint : endpoints) {
    SCOPED_TRACE(endpoint.path);
    // Returns the body alone for either method, so the three modes are told apart by content and
    // not by status.
    auto fetch = [&] { return endpoint.isPost ? post(endpoint.path, "id=2001&uid=0").body : get(endpoint.path); };
    get("/test/switch?name=" + std::string(endpoint.switchName) + "&value=garbage");
    EXPECT_TRUE(Json::parse(fetch(), nullptr, false).is_discarded());
    get("/test/switch?name=" + std::string(endpoint.switchName) + "&value=empty");
    EXPECT_EQ(fetch(), "{}");
    get("/test/switch?name=" + std::string(endpoint.switchName) + "&value=");
    // The ordinary reply has to be back before the next endpoint is tried, and this also shows
    // that the empty value undoes the switch.
    EXPECT_NE(fetch(), "{}");
  }
}

}  // namespace

namespace {

// The detail reply and the reader's comment-count route tell the same count.
TEST_F(CatalogueRoutesTest, EveryRouteTellsOneCommentCountPerComic) {
  for (const std::string id : {"1001", "1002", "2001"}) {
    const Json detail = postJson("/qz/comic", "phone_mark=M1&source=appiphone&id=" + id + "&uid=0");
    const Json count = Json::parse(get("/qz/comment_count/" + id + "/0/M1/appiphone"), nullptr, false);
    // Stops before the lookups below, since indexing a constant value that is not an object by
    // name would throw.
    ASSERT_TRUE(count.is_object()) << id;
    EXPECT_EQ(detail["comment_num"], count["count"]) << id;
    // The comments the list serves are the ones counted ("1002" has none).
    const Json list = Json::parse(get("/qz/getComicCommentListHtml/0/" + id + "/1/10/create_time/1/M1/appiphone"),
                                  nullptr, false);
    EXPECT_EQ(list["result"]["pages"]["total"], count["count"]) << id;
  }
}

}  // namespace
