// The comment-count report of the app context, checked at the demo service:
// the path segments as sent, and what is posted for each kind of answer.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "TestEnvironment.h"
#include "common/Utils.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSURL.h"
#include "shell/AppContext.h"

namespace {

// Runs updateCommentCountByComicId against a running demo service and checks both ends of the
// exchange: the request the service recorded and the notification the context posted. The observer
// set in SetUp appends the userInfo of a note to `posted`, while requests() reads the service's
// own log back over HTTP. The test walks a table and clears both records before a row starts, so
// that a row is judged by its own traffic.
class CommentCountTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started);
    service->applySettings();
    context = AppContext::create();
    token = NSNotificationCenter::defaultCenter().addObserver(
        NotifyUpdateCommentCountKey, [this](const NSNotification& note) { posted.push_back(note.userInfo); });
  }
  // Keeps the entries whose path begins with the comment-count prefix, so that other traffic in
  // the service's log can't upset the count of one below. A failed fetch gives an empty list,
  // which inside runUntil just means another try.
  std::vector<Json> requests() {
    auto reply = service->get(DemoRole::Api, "/test/reader_requests");
    std::vector<Json> out;
    if (!reply.ok()) return out;
    for (const auto& entry : Json::parse(reply->body)) {
      if (entry["path"].get<std::string>().rfind("/qz/comment_count/", 0) == 0) out.push_back(entry);
    }
    return out;
  }

  std::unique_ptr<DemoService> service;
  std::shared_ptr<AppContext> context;
  ObserverToken token;
  std::vector<Json> posted;
};

TEST_F(CommentCountTest, AnswersPostTheCountAndFailuresPostNothing) {
  struct Case {
    const char* name;
    std::string comicId;
    const char* mode;  // the service's "comment_count_mode"
    const char* target;  // the path as sent, before the device mark
    Json userInfo;     // null: nothing posted
  };
  const std::vector<Case> cases = {
      {"a known comic", "1001", "", "/qz/comment_count/1001/0/", Json{{"bookId", "1001"}, {"newCount", 25}}},
      {"an id escaped as one segment", "a/b c?d", "", "/qz/comment_count/a%2Fb%20c%3Fd/0/",
       Json{{"bookId", "a/b c?d"}, {"newCount", 0}}},
      {"an answer without a count", "1001", "missing", "/qz/comment_count/1001/0/",
       Json{{"bookId", "1001"}, {"newCount", 0}}},
      {"a fractional count counts as missing", "1001", "fraction", "/qz/comment_count/1001/0/",
       Json{{"bookId", "1001"}, {"newCount", 0}}},
      {"a count past any integer counts as missing", "1001", "huge", "/qz/comment_count/1001/0/",
       Json{{"bookId", "1001"}, {"newCount", 0}}},
      {"a reply that is not JSON", "1001", "garbage", "/qz/comment_count/1001/0/", nullptr},
      {"an error status", "1001", "error", "/qz/comment_count/1001/0/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service->get(DemoRole::Api, std::string("/test/switch?name=comment_count_mode&value=") + c.mode).ok());
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/reader_requests/clear").ok());
    posted.clear();
    // The 3 passed here appears in no row's expected path or userInfo: where the answer holds no
    // usable count, the posted value is 0.
    context->updateCommentCountByComicId(c.comicId, 3);
    if (c.userInfo.is_null()) {
      // That nothing is posted can't be waited for directly. So the request must first reach the
      // service, then one more second is given for a stray note; the result of that second wait is
      // ignored because running out of time is the expected end.
      ASSERT_TRUE(clock.runUntil([&] { return !requests().empty(); }));
      clock.runUntil([&] { return !posted.empty(); }, 1.0);
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_TRUE(clock.runUntil([&] { return !posted.empty(); }));
      // Comparing the whole list also catches a second notification for the same answer.
      EXPECT_EQ(posted, std::vector<Json>{c.userInfo});
    }
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "GET");
    // The end of the path depends on the device, so it is worked out here: for "1001" the target
    // is /qz/comment_count/1001/0/, the escaped identifier, then /appiphone.
    const std::string mark = NSURL::percentEscape(Utils::getIphoneUDID(), NSURL::reservedForQueryValue());
    EXPECT_EQ(sent[0]["target"].get<std::string>(), std::string(c.target) + mark + "/appiphone");
  }
}

}  // namespace
