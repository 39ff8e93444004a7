// The request behind the paged lists, checked at the demo service: the
// offsets it asks, a reply that is no JSON object taken as a failure, the
// request let go before the screen hears of it, and a dropped page that
// never answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoServiceTest.h"
#include "common/NetworkFailedNotice.h"
#include "common/PagedJsonRequest.h"
#include "net/HttpRequest.h"

namespace {

class PagedJsonRequestTest : public SuiteDemoServiceTest<PagedJsonRequestTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    if (HasFatalFailure()) return;
    apiGet("/test/switch?name=con_mode&value=");
    apiGet("/test/senior_requests/clear");
    NetworkFailedNotice::shared().resetForTesting();
  }
  static void apiGet(const std::string& path) { EXPECT_TRUE(service_->get(DemoRole::Api, path).ok()) << path; }

  // A category list of the demo service, unless `path` names another address.
  PagedJsonRequest::Ptr makePaging() {
    auto paging = PagedJsonRequest::create(
        "paged test",
        [this](int offset, int size) {
          const std::string url = !path.empty() ? path
                                                : service_->url(DemoRole::Api, "/qz/con/c1/" + std::to_string(size) +
                                                                                   "/" + std::to_string(offset) +
                                                                                   "/0/mark/appiphone");
          return HttpRequest::requestWithURL(url);
        },
        [this](Json object, std::string_view reply, bool firstPage) {
          answers.push_back({firstPage, object.is_object() && !reply.empty(), current->isLoading()});
        },
        [this](bool firstPage) { failures.push_back({firstPage, true, current->isLoading()}); }, 10);
    current = paging.get();
    return paging;
  }
  void settle() { ASSERT_TRUE(clock.runUntil([this] { return !current->isLoading(); })); }
  std::vector<std::string> askedTargets() {
    auto reply = service_->get(DemoRole::Api, "/test/senior_requests");
    const Json log = reply.ok() ? Json::parse(reply->body, nullptr, false) : Json();
    std::vector<std::string> out;
    for (const auto& entry : log) {
      const std::string target = entry["target"];
      // "/qz/con/c1/<size>/<offset>/..." as "<size>/<offset>"
      const auto from = std::string("/qz/con/c1/").size();
      const auto second = target.find('/', target.find('/', from) + 1);
      out.push_back(target.substr(from, second - from));
    }
    return out;
  }

  struct Call {
    bool firstPage;
    bool ok;             // answers: an object came with its text
    bool stillLoading;   // what the piece said while the screen was told
  };
  std::string path;
  PagedJsonRequest* current = nullptr;
  std::vector<Call> answers, failures;
};

TEST_F(PagedJsonRequestTest, PagesFollowOnFromWhatWasAskedLast) {
  auto paging = makePaging();
  ASSERT_TRUE(paging->requestPage(true, 10));
  EXPECT_FALSE(paging->requestPage(false, 10));  // one page at a time
  settle();
  ASSERT_TRUE(paging->requestPage(false, 12));
  settle();
  ASSERT_TRUE(paging->requestPage(false, 12));
  settle();
  EXPECT_EQ(paging->pageOffset(), 22);
  ASSERT_TRUE(paging->requestPage(true, 10));
  settle();
  EXPECT_EQ(paging->pageOffset(), 0);
  EXPECT_EQ(askedTargets(), (std::vector<std::string>{"10/0", "12/10", "12/22", "10/0"}));
  ASSERT_EQ(answers.size(), 4u);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].firstPage, i == 0 || i == 3);
    EXPECT_TRUE(answers[i].ok);
    EXPECT_FALSE(answers[i].stillLoading);
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(PagedJsonRequestTest, AReplyThatIsNoObjectOrNoReplyFailsAndGivesTheOffsetBack) {
  struct Case {
    const char* name;
    const char* conMode;
    const char* path;  // "" the category list
  };
  for (const Case& c : {Case{"a page of HTML", "garbage", ""}, Case{"a JSON array", "", "/test/senior_requests"},
                        Case{"no server", "", "unreachable"}}) {
    SCOPED_TRACE(c.name);
    path.clear();
    answers.clear();
    failures.clear();
    apiGet("/test/switch?name=con_mode&value=");
    auto paging = makePaging();
    paging->requestPage(true, 10);
    settle();
    ASSERT_EQ(answers.size(), 1u);

    apiGet(std::string("/test/switch?name=con_mode&value=") + c.conMode);
    if (std::string(c.path) == "unreachable") path = "http://127.0.0.1:1/qz/con/c1/10/10/0/mark/appiphone";
    else if (*c.path) path = service_->url(DemoRole::Api, c.path);
    ASSERT_TRUE(paging->requestPage(false, 10));
    EXPECT_EQ(paging->pageOffset(), 10);
    settle();
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].firstPage);
    EXPECT_FALSE(failures[0].stillLoading);
    EXPECT_EQ(paging->pageOffset(), 0);

    // The next try asks the same page again.
    path.clear();
    apiGet("/test/switch?name=con_mode&value=");
    ASSERT_TRUE(paging->requestPage(false, 10));
    EXPECT_EQ(paging->pageOffset(), 10);
    settle();
    EXPECT_EQ(answers.size(), 2u);
  }
}

TEST_F(PagedJsonRequestTest, ADroppedPageNeverAnswers) {
  auto paging = makePaging();
  paging->requestPage(true, 10);
  settle();
  answers.clear();

  // Cancelled: the offset goes back and nothing is heard of the page.
  ASSERT_TRUE(paging->requestPage(false, 10));
  paging->cancel();
  EXPECT_FALSE(paging->isLoading());
  EXPECT_EQ(paging->pageOffset(), 0);

  // Gone with its owner: a page in flight is cancelled.
  auto gone = makePaging();
  ASSERT_TRUE(gone->requestPage(true, 10));
  gone.reset();

  // A page asked afterwards has its answer, so the dropped ones had theirs.
  auto witness = makePaging();
  witness->requestPage(true, 10);
  settle();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(failures.empty());
}

}  // namespace
