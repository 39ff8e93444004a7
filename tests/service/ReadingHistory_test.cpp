// The account's reading history at the demo service: readings reported live
// and readings kept offline and sent later in a batch, where the later
// reading of a comic wins whatever order they arrive in.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "DemoService.h"
#include "TestEnvironment.h"

namespace {

// Sends readings to the Statistics role and reads them back through the Api role's history list
// and comic detail. A batch is JSON inside a form field, so it passes through formEscape before
// sendBatch posts it, while reportLive posts one reading that carries no time. One service runs
// for the whole suite and keeps what earlier tests wrote, so the two tests use different uids.
std::string formEscape(const std::string& text) {
  std::string out;
  // The unsigned type matters: isalnum is undefined for negative values, and a signed byte such as
  // E5 would print as FFFFFFE5 and be cut short by the buffer.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      // Exactly "%", two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

class ReadingHistoryTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  // Ends the service with the suite; the static pointer would otherwise hold it until the program
  // exits.
  static void TearDownTestSuite() { service_.reset(); }

  // Returns the HTTP status, so a refused batch can be told from an accepted one; 0 means no reply
  // came at all.
  static int sendBatch(const Json& readDatas) {
    auto reply = service_->postForm(DemoRole::Statistics, "/index.php/phclient/setOfflineData",
                                    "read_datas=" + formEscape(readDatas.dump()) + "&phone_mark=M&source=appiphone");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? reply->status : 0;
  }
  static int reportLive(const std::string& uid, const std::string& comicId, const std::string& chapterId, int page) {
    auto reply = service_->postForm(DemoRole::Statistics, "/index.php/phclient/index",
                                    "userid=" + uid + "&chapterid=" + chapterId + "&comicid=" + comicId +
                                        "&read_num=1&current_page=" + std::to_string(page) +
                                        "&status=1&type=flash&phone_mark=M&source=appiphone");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? reply->status : 0;
  }
  // The history list as the shelf's Recently Read screen asks for it.
  static Json history(const std::string& uid) {
    auto reply = service_->get(DemoRole::Api, "/data_api/my/history/" + uid + "/20/0/M/appiphone");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? Json::parse(reply->body, nullptr, false)["lists"] : Json::array();
  }
  // Gives a null Json for a comic that is not listed, so callers test is_object(). The ids are
  // compared as strings, and a numeric comic_id would make value() throw.
  static Json entryOf(const Json& lists, const std::string& comicId) {
    for (const auto& entry : lists)
      if (entry.value("comic_id", "") == comicId) return entry;
    return Json();
  }
  // Ids go out as numbers here, though the history list returns them as strings. The time is in
  // Unix seconds.
  static Json reading(long long uid, long long comicId, long long chapterId, int page, long long time) {
    return Json{{"kolu_user_id", uid},   {"chapter_id", chapterId}, {"comic_id", comicId}, {"readpvcount", 3},
                {"current_page", page}, {"create_time", time},     {"phone_mark", "M"}};
  }

  inline static std::unique_ptr<DemoService> service_;
};

TEST_F(ReadingHistoryTest, ABatchEntersTheAccountsHistoryAndTheLaterReadingOfAComicWins) {
  // The demo account starts with readings of 2013: a batch of later readings
  // replaces them, in whatever order its entries come.
  const std::string uid = "2001000001";
  const Json before = entryOf(history(uid), "1001");
  ASSERT_TRUE(before.is_object());
  // The batch below only wins if the sample reading is older; 1400000000 falls in May 2014, well
  // before the batch's 1700000000.
  ASSERT_LT(before.value("history_time", 0LL), 1400000000LL);

  // The later reading of 1001 comes first, so keeping whatever arrives last would end on chapter
  // 100102, page 2. The entries for uid 0 and comic 99 carry the highest times and would head the
  // list if they entered this history. They do not make the batch fail: it still answers 200.
  EXPECT_EQ(sendBatch(Json::array({reading(2001000001, 1001, 100103, 7, 1700000100),
                                   reading(2001000001, 1001, 100102, 2, 1700000000),
                                   reading(2001000001, 1002, 100201, 5, 1700000050),
                                   reading(0, 1003, 100301, 1, 1700000200),
                                   reading(2001000001, 99, 1, 1, 1700000300)})),
            200);
  Json lists = history(uid);
  ASSERT_GE(lists.size(), 2u);
  EXPECT_EQ(lists[0]["comic_id"], "1001") << "newest first";
  EXPECT_EQ(lists[0]["history_id"], "100103");
  EXPECT_EQ(lists[0]["last_page"], 7);
  EXPECT_EQ(lists[0]["history_time"], 1700000100);
  // 1700000050 lies below the 1700000100 of comic 1001, hence second place.
  EXPECT_EQ(lists[1]["comic_id"], "1002");
  EXPECT_EQ(lists[1]["history_id"], "100201");
  EXPECT_FALSE(entryOf(lists, "99").is_object()) << "a chapter outside the catalogue is not history";

  // The detail page reads the same record.
  auto detail = service_->postForm(DemoRole::Api, "/qz/comic", "phone_mark=M&source=appiphone&id=1001&uid=" + uid);
  ASSERT_TRUE(detail.ok());
  // The detail's chapter_id is the value the list calls history_id.
  EXPECT_EQ(Json::parse(detail->body)["history"]["chapter_id"], "100103");

  // A live report now, then a reading kept offline from before it: the live
  // one stays.
  EXPECT_EQ(reportLive(uid, "1002", "100202", 4), 200);
  // 1700000400 is later than the 1700000050 stored for 1002 by the first batch, so only the live
  // report, dated on arrival, can keep it out.
  EXPECT_EQ(sendBatch(Json::array({reading(2001000001, 1002, 100201, 9, 1700000400)})), 200);
  lists = history(uid);
  EXPECT_EQ(lists[0]["comic_id"], "1002");
  EXPECT_EQ(lists[0]["history_id"], "100202");
  EXPECT_EQ(lists[0]["last_page"], 4);
  EXPECT_EQ(lists[1]["comic_id"], "1001") << "an older reading goes below newer ones";
}

TEST_F(ReadingHistoryTest, BatchesThatAreNotArraysAreRefusedAndLeaveTheHistory) {
  const std::string uid = "4711";
  EXPECT_EQ(sendBatch(Json::array({reading(4711, 1001, 100101, 3, 1600000000)})), 200);
  // An object where the array should be refuses the whole request.
  EXPECT_EQ(sendBatch(Json{{"kolu_user_id", 4711}}), 400);
  // An array is accepted even when no entry is usable: a string, a number, and an object without a
  // chapter add nothing.
  EXPECT_EQ(sendBatch(Json::array({"x", 1, Json{{"kolu_user_id", "4711"}, {"comic_id", "1001"}}})), 200);
  const Json lists = history(uid);
  // Exactly one entry: the refused and the useless batch neither added to the first reading nor
  // removed it.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["history_id"], "100101");
}

}  // namespace
