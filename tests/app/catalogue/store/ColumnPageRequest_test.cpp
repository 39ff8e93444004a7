// Column pages at the demo service: the request as received, outside text
// kept inside its path segment, and a category paged to its end.

#include <gtest/gtest.h>

#include "../CatalogueTestSupport.h"
#include "catalogue/store/ColumnPageRequest.h"
#include "catalogue/store/CustomColumnItem.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace {

// Sends column page requests to the demo service and checks them from both ends: the path and
// headers as the service logged them, and the replies as CustomColumnItem parses them. The load
// helper turns one asynchronous request into a plain call by running the clock until the
// completion or the failure block has fired. The paging tests feed its result to a column object,
// whose image type then sets the size of the next page. The user id in the path comes from the
// login state, so it has to be set before load is called.
class ColumnPageRequestTest : public CatalogueServiceTest {
 protected:
  // Runs the request; the body, or nullopt on failure.
  std::optional<std::string> load(const std::string& cateId, int pageSize, int offset) {
    // The blocks below write to this function's locals, hence the wait before the return.
    auto request = ColumnPageRequest::requestWithCateId(cateId, pageSize, offset);
    bool done = false;
    std::optional<std::string> body;
    request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>& r) {
      body = r->responseString();
      done = true;
    });
    // The body stays nullopt here, which keeps a failure apart from a successful reply with an
    // empty body.
    request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(clock.runUntil([&] { return done; }));
    return body;
  }
};

TEST_F(ColumnPageRequestTest, TheRequestAsReceived) {
  const std::string mark = Utils::getIphoneUDID();
  ASSERT_TRUE(load("11", 10, 0));
  logIn("u9");
  ASSERT_TRUE(load("12", 12, 24));
  const Json requests = receivedRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "GET");
  // The values run: category, page size, offset, user id, phone mark, source. The second 0 is the
  // user id while nobody is logged in; in the next path u9 takes its place.
  EXPECT_EQ(requests[0]["path"], "/qz/men/11/10/0/0/" + mark + "/appiphone");
  EXPECT_EQ(requests[1]["path"], "/qz/men/12/12/24/u9/" + mark + "/appiphone");
  EXPECT_TRUE(requests[0]["fields"].empty());
  EXPECT_EQ(pairsNamed(requests[1]["headers"], conventionHeaderNames()),
            (WirePairs{{"app-version", NSBundle::mainBundle().bundleVersion()}, {"app-platform", "iPhone"},
                       {"app-identifier", mark}, {"skin", "1"}, {"client-uid", "u9"}, {"client-token", "token-u9"}}));
}

TEST_F(ColumnPageRequestTest, OutsideTextStaysInItsSegment) {
  const std::string mark = Utils::getIphoneUDID();
  struct Case {
    std::string cateId;
    std::string uid;
  };
  // Each text could break the path if put in unescaped: a slash adds a segment, "?" or "#" ends
  // the path, and ".." may be folded away. "u%2F1" checks that the percent sign is itself escaped;
  // otherwise it would come back as "u/1".
  const Case cases[] = {
      {"11/../../test/echo", "0"}, {"11?x=1#f", "a/b"}, {"类 别", "u%2F1"}, {"..", "../.."}, {"", "u 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cateId + " | " + c.uid);
    // Clearing the log makes this case's request the first and only entry.
    serviceGet("/test/catalogue_requests/clear");
    if (c.uid == "0") {
      // Dropping the provider gives uid "0" wherever this case stands in the table, even after one
      // that logged in.
      LoginState::setProvider(nullptr);
    } else {
      logIn(c.uid);
    }
    const std::string url = ColumnPageRequest::urlWithCateId(c.cateId, 10, 0);
    ASSERT_TRUE(NSURL::URLWithString(url).has_value()) << url;
    // The returned body is not used, since this test looks only at how the request arrived.
    load(c.cateId, 10, 0);
    const Json requests = receivedRequests();
    ASSERT_EQ(requests.size(), 1u);  // it reached the column page endpoint
    // Eight raw segments: "", "qz", "men" and the six values.
    std::string target = requests[0]["target"];
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Each turn stores the text before a slash, so the leading slash yields an empty first
    // segment. The text after the last slash has none to end it and is added below the loop.
    for (std::size_t slash; (slash = target.find('/', start)) != std::string::npos; start = slash + 1) {
      segments.push_back(target.substr(start, slash - start));
    }
    segments.push_back(target.substr(start));
    // Nine are expected: the empty one, qz, men and the six values, with the category at index 3,
    // the user at 6, the mark at 7 and the source at 8. An empty category still holds its place
    // between two slashes.
    ASSERT_EQ(segments.size(), 9u) << target;
    EXPECT_EQ(NSURL::percentUnescape(segments[3]), c.cateId);
    EXPECT_EQ(NSURL::percentUnescape(segments[6]), c.uid);
    EXPECT_EQ(NSURL::percentUnescape(segments[7]), mark);
    EXPECT_EQ(segments[8], "appiphone");
  }
}

TEST_F(ColumnPageRequestTest, ACategoryPagedToItsEnd) {
  auto column = std::make_shared<CustomColumnItem>();
  int offset = 0;
  int replies = 0;
  for (;;) {
    // A column without a reply yet reports image type 1, so the first page is asked with size 10.
    const int size = ColumnPageRequest::pageSizeForImageType(column->getImageType());
    auto body = load("11", size, offset);
    ASSERT_TRUE(body);
    const bool any = column->parseCustomColumnData(*body);
    ++replies;
    if (replies == 1) {
      // The first page brings the banner: click types 1 to 13 and one without.
      ASSERT_EQ(column->chapterDataArray().size(), 14u);
      for (int i = 0; i < 13; ++i) EXPECT_EQ(column->chapterDataArray()[i]->clickType(), std::to_string(i + 1));
      EXPECT_EQ(column->chapterDataArray()[13]->clickType(), std::nullopt);
      EXPECT_EQ(column->chapterDataArray()[13]->comic_name(), "加粗");
    } else {
      EXPECT_TRUE(column->chapterDataArray().empty());
    }
    offset += size;
    // The 25 items arrive as 10, 10 and 5, so the total is met after the third reply. The check of
    // "any" ends the loop if a reply brings nothing before that.
    if (!any || static_cast<int>(column->pageDataArray().size()) >= column->totalCount()) break;
  }
  EXPECT_EQ(replies, 3);
  EXPECT_EQ(column->totalCount(), 25);
  ASSERT_EQ(column->pageDataArray().size(), 25u);
  EXPECT_EQ(column->pageDataArray()[0]->comic_id(), "2001");
  EXPECT_EQ(column->pageDataArray()[3]->comic_name(), "猫&狗的冒险");
  // The displayed name is decoded, while bookName keeps the entity as sent.
  EXPECT_EQ(column->pageDataArray()[3]->bookName(), "猫&amp;狗的冒险");
  EXPECT_EQ(column->pageDataArray()[24]->comic_id(), "2025");
  // Chapter counts as a number, null and left out, in turn.
  EXPECT_EQ(column->pageDataArray()[0]->passChapterNum(), 40);
  EXPECT_EQ(column->pageDataArray()[1]->passChapterNum(), -1);
  EXPECT_EQ(column->pageDataArray()[2]->passChapterNum(), -1);
  EXPECT_EQ(column->pageDataArray()[3]->passChapterNum(), 3);

  const std::vector<std::string> paths = {"/qz/men/11/10/0/0/", "/qz/men/11/10/10/0/", "/qz/men/11/10/20/0/"};
  const Json requests = receivedRequests();
  ASSERT_EQ(requests.size(), 3u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the mark and
  // source that follow are left out.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(requests[i]["path"].get<std::string>().rfind(paths[i], 0), 0u);
}

TEST_F(ColumnPageRequestTest, PortraitColumnsAskForTwelve) {
  auto column = std::make_shared<CustomColumnItem>();
  // The first page is asked with 10 because the layout is known only from its reply; later pages
  // can then use 12.
  ASSERT_TRUE(column->parseCustomColumnData(*load("12", 10, 0)));
  EXPECT_EQ(column->getImageType(), 2);
  EXPECT_EQ(ColumnPageRequest::pageSizeForImageType(column->getImageType()), 12);
  EXPECT_EQ(column->totalCount(), 3);

  setSwitch("men_mode", "garbage");
  // The garbage arrives as an ordinary reply, so load still returns a body and it is the parser
  // that refuses it.
  EXPECT_FALSE(column->parseCustomColumnData(*load("12", 12, 12)));
  EXPECT_EQ(column->pageDataArray().size(), 3u);
  setSwitch("men_mode", "empty");
  EXPECT_FALSE(column->parseCustomColumnData(*load("12", 12, 12)));
}

}  // namespace
