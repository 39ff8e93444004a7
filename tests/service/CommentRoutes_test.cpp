// The comic comment endpoints of the demo service: one count for the list,
// the detail reply and the count endpoint; sent texts kept escaped and shown
// at once; deletes only by the author with a valid token.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"

namespace {

// Drives the comic comment endpoints over HTTP and checks that separate routes agree about the
// same comic. Writes go through post, and page, count and detailCount then read the effect back.
// /test/comment_grant has to run before a send or delete that should succeed, because it registers
// the uid and token those requests carry, and it can set the nickname too. The expected numbers
// lean on the sample comments, such as the 25 of comic 1001, so they change together with that
// data.
class CommentRoutesTest : public DemoServiceTest<> {
 protected:
  Json getJson(const std::string& path) {
    auto reply = service->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    // With false as the last argument a malformed body gives a discarded value instead of an
    // exception, so a test can still check is_object() on it.
    return reply.ok() ? Json::parse(reply->body, nullptr, false) : Json();
  }
  Json post(const std::string& path, const std::string& form) {
    auto reply = service->postForm(DemoRole::Api, path, form);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? Json::parse(reply->body, nullptr, false) : Json();
  }
  Json page(const std::string& comic, int page = 1, int size = 10) {
    return getJson("/qz/getComicCommentListHtml/0/" + comic + "/" + std::to_string(page) + "/" +
                   std::to_string(size) + "/create_time/1/mark/appiphone");
  }
  // The conversion to int needs a number under "count"; null or a string there throws and ends the
  // test.
  int count(const std::string& comic) { return getJson("/qz/comment_count/" + comic + "/0/mark/appiphone")["count"]; }
  // A missing comment_num or a failed request gives -1, which cannot be mistaken for the real 0 of
  // comic 1002.
  int detailCount(const std::string& comic) {
    auto reply = service->postForm(DemoRole::Api, "/qz/comic", "phone_mark=m&source=appiphone&id=" + comic + "&uid=0");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? Json::parse(reply->body, nullptr, false).value("comment_num", -1) : -1;
  }
};

TEST_F(CommentRoutesTest, OneCountForTheListTheDetailAndTheCountEndpoint) {
  struct Case {
    const char* comic;
    int comments;
  };
  for (const Case& c : {Case{"1001", 25}, Case{"1002", 0}, Case{"1003", 10}, Case{"2001", 2}, Case{"nope", 0}}) {
    SCOPED_TRACE(c.comic);
    EXPECT_EQ(page(c.comic)["result"]["pages"]["total"], c.comments);
    EXPECT_EQ(count(c.comic), c.comments);
    // An unknown comic still gets a total and a count of 0, so only the detail reply is left out
    // for it.
    if (std::string(c.comic) != "nope") {
      EXPECT_EQ(detailCount(c.comic), c.comments);
    }
  }
  const Json third = page("1001", 3);
  // 25 comments at 10 a page leave 5 for page 3. The last of them has floor 1, so the list runs
  // from newest to oldest while floors count up from the oldest.
  ASSERT_EQ(third["comment"].size(), 5u);
  EXPECT_EQ(third["comment"][4]["floor"], 1);

  getJson("/test/comment_grant?uid=u1&token=t1&name=%3Cme%3E");
  // The form decodes to "<b>hi</b> &". The whole reply is compared, so an extra key would fail
  // here as well.
  EXPECT_EQ(post("/qz/sendComment", "chapter_id=c&comic_id=1002&content=%3Cb%3Ehi%3C%2Fb%3E+%26&uid=u1&token=t1"),
            (Json{{"result", {{"code", 1}}}, {"send_comment", {{"message", "书评发表成功"}}}}));
  EXPECT_EQ(count("1002"), 1);
  EXPECT_EQ(detailCount("1002"), 1);
  const Json added = page("1002")["comment"][0];
  // Escaped exactly once: a second pass would turn "&lt;" into "&amp;lt;".
  EXPECT_EQ(added["content"], "&lt;b&gt;hi&lt;/b&gt; &amp;");
  EXPECT_EQ(added["nickname"], "&lt;me&gt;");
  EXPECT_EQ(added["kolu_user_id"], "u1");
}

// Texts that are not UTF-8, kept as sent, still go out with U+FFFD for the
// bad bytes, and the comic's list keeps answering.
TEST_F(CommentRoutesTest, StoredTextThatIsNotUtf8StillAnswers) {
  const std::string bad = "\xEF\xBF\xBD";
  // How many U+FFFD come out depends on where decoding breaks. E8 AF is a valid start of a
  // three-byte sequence, so it gives one. C0 can never start a sequence and AF cannot stand alone,
  // so they give two. ED A0 80 would encode a surrogate, which UTF-8 forbids after the first byte,
  // so it gives three.
  const struct {
    const char* sent;  // form-encoded
    std::string shown;
  } cases[] = {
      {"a%FFb", "a" + bad + "b"},
      {"a%E8%AF", "a" + bad},  // a sequence cut short is one
      {"%C0%AF", bad + bad},
      {"%ED%A0%80z", bad + bad + bad + "z"},
  };
  getJson("/test/comment_grant?uid=u1&token=t1&name=n%FE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const std::string form = std::string("comic_id=1002&content=") + c.sent + "&uid=u1&token=t1";
    ASSERT_EQ(post("/qz/sendComment", form)["result"]["code"], 1);
    auto reply = service->get(DemoRole::Api, "/qz/getComicCommentListHtml/0/1002/1/10/create_time/1/mark/appiphone");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 200);
    // The parser itself rejects invalid UTF-8, so a raw bad byte anywhere in the reply fails the
    // is_object() check below.
    const Json list = Json::parse(reply->body, nullptr, false);
    ASSERT_TRUE(list.is_object()) << reply->body;
    // The newest comment comes first, so index 0 is the one just sent; those of earlier cases are
    // still listed behind it.
    EXPECT_EQ(list["comment"][0]["content"], c.shown);
    EXPECT_EQ(list["comment"][0]["nickname"], "n" + bad);
  }
}

TEST_F(CommentRoutesTest, SendsAndDeletesNeedAValidTokenAndOnlyTheAuthorDeletes) {
  getJson("/test/comment_grant?uid=2001000001&token=good");
  // Unknown tokens are refused.
  EXPECT_EQ(post("/qz/sendComment", "comic_id=1001&content=x&uid=2001000001&token=bad")["result"]["code"], -1);
  EXPECT_EQ(post("/qz/sendReply", "parent_id=100125&content=x&uid=2001000001&token=bad")["result"]["code"], -1);
  // 100124 belongs to this uid, as the later delete with the good token shows, so it is the token
  // that gets refused here.
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=100124&uid=2001000001&token=bad")["code"], -1);
  EXPECT_EQ(count("1001"), 25);
  // Someone else's comment, and one marked "is_delete".
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=100125&uid=2001000001&token=good")["code"], 0);
  // A valid token of another uid: the answer is then 0, while a bad token gives -1.
  getJson("/test/comment_grant?uid=2001000102&token=t2");
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=100120&uid=2001000102&token=t2")["code"], 0);
  // A reply goes under its thread at once; its author deletes it.
  EXPECT_EQ(post("/qz/sendReply", "parent_id=100123&content=%E5%A5%BD&uid=2001000001&token=good"),
            (Json{{"result", {{"code", 1}, {"message", "回复成功"}}}}));
  // Newest first, 100125 and 100124 stand before 100123, which puts the thread at index 2.
  const Json thread = page("1001")["comment"][2];
  ASSERT_EQ(thread["reply_list"].size(), 1u);
  // The service assigns the reply's id, so it has to be read back before the reply can be deleted.
  const std::string replyId = thread["reply_list"][0]["comment_id"];
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=" + replyId + "&uid=2001000001&token=good")["code"], 1);
  EXPECT_TRUE(page("1001")["comment"][2]["reply_list"].empty());
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=100124&uid=2001000001&token=good")["code"], 1);
  EXPECT_EQ(count("1001"), 24);
  // Deleting the same comment twice answers 0 the second time, not 1.
  EXPECT_EQ(post("/qz/deleteComment", "comment_id=100124&uid=2001000001&token=good")["code"], 0);
}

}  // namespace
