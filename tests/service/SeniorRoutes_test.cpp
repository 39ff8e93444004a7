// The senior column's endpoints of the demo service: the category grid,
// the weekly ranking, a category's comics, the senior shape of a column
// page, their switches and their log.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "TestEnvironment.h"

namespace {

// Requests the senior column's routes from the Api role and changes their replies through
// /test/switch. One service runs for the whole suite, so SetUp resets the switches and empties the
// request log before each test; the default replies and the log's size depend on that. get returns
// the body whatever the status is, and getJson turns a body that is not JSON into a discarded
// value. Tests that care about the status call the service directly.
class SeniorRoutesTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override {
    KLTest::SetUp();
    // If the suite's start failed, this stops SetUp before get() would use the null pointer, and
    // the test body does not run.
    ASSERT_NE(service_, nullptr);
    // An empty value puts a switch back to its default.
    for (const char* name : {"all_cate_mode", "rank_mode", "con_mode", "men_mode", "all_cate_count", "all_cate_limit"})
      get("/test/switch?name=" + std::string(name) + "&value=");
    get("/test/senior_requests/clear");
  }
  static std::string get(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  static Json getJson(const std::string& path) { return Json::parse(get(path), nullptr, false); }

  inline static std::unique_ptr<DemoService> service_;
};

TEST_F(SeniorRoutesTest, TheGridPagesItsTwentyCategories) {
  // The first number is the page size and the second the offset: 18 from 0, then 18 from 18, which
  // leaves 2 of the 20.
  const Json first = getJson("/qz/all_cate/18/0/0/M/appiphone");
  EXPECT_EQ(first["total"], 20);
  ASSERT_EQ(first["data"].size(), 18u);
  EXPECT_EQ(first["data"][0]["cate_id"], "11");
  EXPECT_EQ(first["data"][0]["cate_name"], "热血");
  EXPECT_NE(first["data"][0]["img"].get<std::string>().find("_m.jpg"), std::string::npos);
  EXPECT_EQ(getJson("/qz/all_cate/18/18/0/M/appiphone")["data"].size(), 2u);
  get("/test/switch?name=all_cate_count&value=19");
  get("/test/switch?name=all_cate_limit&value=16");
  const Json shaped = getJson("/qz/all_cate/18/0/0/M/appiphone");
  // The two switches act apart: the count changes the reported total to 19, and the limit cuts the
  // rows to 16 although 18 were asked for.
  EXPECT_EQ(shaped["total"], 19);
  EXPECT_EQ(shaped["data"].size(), 16u);
  // The middle-size cover is served.
  auto cover = service_->get(DemoRole::Web, "/images/cover/2001_m.jpg");
  ASSERT_TRUE(cover.ok());
  EXPECT_EQ(cover->status, 200);
}

TEST_F(SeniorRoutesTest, CategoryComicsCarryTheirEndMarks) {
  const Json page = getJson("/qz/con/11/10/0/0/M/appiphone");
  EXPECT_EQ(page["total"], 25);
  ASSERT_EQ(page["data"].size(), 10u);
  std::vector<std::string> marks;
  // "-" stands for a row without the key, to keep it apart from a row whose is_end is an empty
  // string.
  for (const auto& row : page["data"]) marks.push_back(row.contains("is_end") ? row["is_end"].get<std::string>() : "-");
  // Taking five marks needs at least five rows, which the size check above ensures.
  EXPECT_EQ(std::vector<std::string>(marks.begin(), marks.begin() + 5), (std::vector<std::string>{"0", "1", "-", "0", ""}));
  // Offset 20 of 25 leaves 5 rows, fewer than the 10 asked for.
  EXPECT_EQ(getJson("/qz/con/11/10/20/0/M/appiphone")["data"].size(), 5u);
  // An unknown category is an empty list, while a page size that is not a number is a 404.
  EXPECT_EQ(getJson("/qz/con/99/10/0/0/M/appiphone")["data"].size(), 0u);
  auto bad = service_->get(DemoRole::Api, "/qz/con/11/x/0/0/M/appiphone");
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad->status, 404);
}

TEST_F(SeniorRoutesTest, TheSeniorShapeOnlyForTheSeniorTags) {
  const Json tag = getJson("/qz/men/11/10/0/0/M/appiphone");
  EXPECT_EQ(tag["total"], 25);
  EXPECT_EQ(tag["data"].size(), 10u);
  EXPECT_TRUE(tag.contains("page_data"));  // the column page's shape stays
  // The second row carries the same end mark as in the /qz/con list of this category.
  EXPECT_EQ(tag["data"][1]["is_end"], "1");
  const Json notTag = getJson("/qz/men/16/10/0/0/M/appiphone");
  EXPECT_FALSE(notTag.contains("data"));
}

TEST_F(SeniorRoutesTest, SwitchesAndTheLog) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {{"all_cate_mode", "/qz/all_cate/18/0/0/M/appiphone"}, {"con_mode", "/qz/con/11/10/0/0/M/appiphone"}};
  for (const auto& c : cases) {
    get(std::string("/test/switch?name=") + c.name + "&value=garbage");
    // A body that cannot be parsed is discarded and therefore no object.
    EXPECT_FALSE(Json::parse(get(c.path), nullptr, false).is_object()) << c.name;
    get(std::string("/test/switch?name=") + c.name + "&value=empty");
    EXPECT_EQ(get(c.path), "{}") << c.name;
  }
  const Json log = getJson("/test/senior_requests");
  // Two paths asked in two modes make 4; the /test/switch calls in between are not logged.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["path"], "/qz/all_cate/18/0/0/M/appiphone");
}

}  // namespace
