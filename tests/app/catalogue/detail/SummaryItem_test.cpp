// The detail reply as the client reads it: a table of replies through the
// parse, the chapter records, and the chapter the user is at.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestEnvironment.h"
#include "catalogue/detail/SummaryItem.h"
#include "foundation/NSBundle.h"

namespace {

using Text = std::optional<std::string>;

// Tests of how a detail reply becomes a SummaryItem, run on literal JSON bodies without a page or
// a service. Most bodies go through parsed() into a fresh record, whose accessors are then
// compared with the expected values. The difference that runs through the tests is between a part
// that is absent, which leaves its fields unset, and a part that is present but lacks values,
// which fills them with defaults. The last test covers the separate check that decides whether a
// body counts as a reply at all.
class SummaryItemTest : public KLTest {};

// Starts from a new record each time, so a field that the body does not set shows its initial
// value and not one left by an earlier parse.
SummaryItem parsed(const std::string& body) {
  SummaryItem item;
  item.parseSummaryData(Data(body.begin(), body.end()));
  return item;
}

// Shared by several tests, so changing a value here changes what they expect. The description
// carries both tags and entities to exercise the conversion to plain text.
const char* kFullReply = R"({
  "comment_num": 12, "add_book_sta": 1,
  "comic": {"comic_id": "2001", "name": "剑与远方", "kolu_nickname": "林晓", "kolu_user_id": "92001",
            "description": "<p>第一行</p>第二行&lt;完&gt;", "cover": "http://x/c.jpg", "is_end": "已完结"},
  "extra": {"ticket_red_num": "7", "ticket_black_num": "1", "monthly_ticket": "30", "urge_ticket": "4", "click_num": "900"},
  "chapter_data": {"chapter_name": [
    {"chapter_id": "200101", "chapter_name_q": "第1话", "path": "/p/1", "JsonUrl": "http://x/1.json", "cover": "c1"},
    {"chapter_id": "200102", "chapter_name_q": "第2话", "path": "/p/2", "JsonUrl": "http://x/2.json", "cover": "c2"}]},
  "history": {"chapter_name": "第2话", "chapter_id": "200102", "history_path": "/p/2", "JsonUrl": "http://x/2.json",
              "currentpage": 5}
})";

// Names, author and cover start as empty text and the comment count as "0", so they can be shown
// before a reply arrives. Ids and ticket counts start unset, which tells "no reply yet" apart from
// "sent empty".
TEST_F(SummaryItemTest, ANewRecordHasItsDefaults) {
  SummaryItem item;
  EXPECT_EQ(item.bookName(), "");
  EXPECT_EQ(item.author(), "");
  EXPECT_EQ(item.cover(), "");
  EXPECT_EQ(item.commentCount(), "0");
  EXPECT_EQ(item.bookId(), std::nullopt);
  EXPECT_EQ(item.redTicketCount(), std::nullopt);
  EXPECT_EQ(item.is_end(), std::nullopt);
  EXPECT_EQ(item.historyId(), std::nullopt);
  EXPECT_EQ(item.historyCurrentPage(), 0);
  EXPECT_FALSE(item.isInBookShelf());
  EXPECT_TRUE(item.chaptersArray().empty());
  EXPECT_EQ(item.firstId(), std::nullopt);
}

TEST_F(SummaryItemTest, RepliesParseByTheirParts) {
  // In the optional fields, nullopt means that the part was absent from the reply, while "" or "0"
  // means that it came without a usable value.
  struct Case {
    const char* name;
    std::string body;
    Text bookId;
    std::string bookName;
    Text authorId;
    Text isEnd;
    std::string commentCount;
    Text redTickets;
    Text readCount;
    Text historyId;
    Text historyName;
    int historyPage;
    bool inShelf;
    std::size_t chapters;
  };
  // The text that is_end takes when the comic is present but does not say whether it has ended.
  const std::string serialized = NSLocalizedString("SerializedIn");
  // With no "comic" the book id stays unset, but with "comic": {} it becomes "". A null counts as
  // a missing value, and a part of the wrong kind counts as absent. Numbers are accepted as text
  // and text as numbers: 2001 gives "2001", "6" gives page 6, and 12345678901 must survive
  // although it does not fit in 32 bits. The shelf flag is set by 1, 2 or "1", and stays off for
  // 0, null or a missing value.
  const Case cases[] = {
      {"full", kFullReply, "2001", "剑与远方", "92001", "已完结", "12", "7", "900", "200102", "第2话", 5, true, 2},
      {"no comic, extra or history", R"({"comment_num": 3})", std::nullopt, "", std::nullopt, std::nullopt, "3",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"empty parts take the defaults", R"({"comic": {}, "extra": {}, "history": {}})", "", "", "", serialized, "0",
       "0", "0", "", "", 0, false, 0},
      {"null values take the defaults",
       R"({"comment_num": null, "add_book_sta": null, "comic": {"comic_id": null, "name": null, "is_end": null},
           "extra": {"ticket_red_num": null}, "history": {"chapter_id": null, "currentpage": null}})",
       "", "", "", serialized, "0", "0", "0", "", "", 0, false, 0},
      {"numbers in string fields",
       R"({"comment_num": "8", "comic": {"comic_id": 2001, "kolu_user_id": 92001, "name": 404},
           "extra": {"ticket_red_num": 7, "click_num": 12345678901},
           "history": {"chapter_id": 200102, "currentpage": "6"}})",
       "2001", "404", "92001", serialized, "8", "7", "12345678901", "200102", "", 6, false, 0},
      {"an entity in the name", R"({"comic": {"comic_id": "2004", "name": "猫&amp;狗的冒险"}})", "2004",
       "猫&狗的冒险", "", serialized, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"add_book_sta 2 is on the shelf", R"({"add_book_sta": 2})", std::nullopt, "", std::nullopt, std::nullopt,
       "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, true, 0},
      {"add_book_sta 0", R"({"add_book_sta": 0})", std::nullopt, "", std::nullopt, std::nullopt, "0", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"add_book_sta as text", R"({"add_book_sta": "1"})", std::nullopt, "", std::nullopt, std::nullopt, "0",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, true, 0},
      {"parts of the wrong kind are absent", R"({"comic": [1], "extra": "x", "history": 3, "chapter_data": []})",
       std::nullopt, "", std::nullopt, std::nullopt, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       0, false, 0},
      {"chapter_name empty", R"({"chapter_data": {"chapter_name": []}})", std::nullopt, "", std::nullopt,
       std::nullopt, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"chapter_name no array", R"({"chapter_data": {"chapter_name": "第1话"}})", std::nullopt, "", std::nullopt,
       std::nullopt, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"not JSON", "<html>502</html>", std::nullopt, "", std::nullopt, std::nullopt, "0", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
      {"a JSON array", R"([{"comic": {"comic_id": "1"}}])", std::nullopt, "", std::nullopt, std::nullopt, "0",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SummaryItem item = parsed(c.body);
    EXPECT_EQ(item.bookId(), c.bookId);
    EXPECT_EQ(item.bookName(), c.bookName);
    EXPECT_EQ(item.authorId(), c.authorId);
    EXPECT_EQ(item.is_end(), c.isEnd);
    EXPECT_EQ(item.commentCount(), c.commentCount);
    EXPECT_EQ(item.redTicketCount(), c.redTickets);
    EXPECT_EQ(item.readCount(), c.readCount);
    EXPECT_EQ(item.historyId(), c.historyId);
    EXPECT_EQ(item.historyName(), c.historyName);
    EXPECT_EQ(item.historyCurrentPage(), c.historyPage);
    EXPECT_EQ(item.isInBookShelf(), c.inShelf);
    EXPECT_EQ(item.chaptersArray().size(), c.chapters);
  }
}

// Names and the description are converted to plain text, while urls, paths and counts are kept as
// sent. In the description the closing tag becomes a space and the entities become brackets. Tags
// have to go before entities are decoded, or the decoded <完> would be taken for a tag and lost.
TEST_F(SummaryItemTest, TextFieldsArePlainTextAndTheRestAsSent) {
  const SummaryItem item = parsed(kFullReply);
  EXPECT_EQ(item.description(), "第一行 第二行<完>");
  EXPECT_EQ(item.author(), "林晓");
  EXPECT_EQ(item.cover(), "http://x/c.jpg");
  EXPECT_TRUE(item.isFinished());
  EXPECT_EQ(item.blackTicketCount(), "1");
  EXPECT_EQ(item.monthlyTicketCount(), "30");
  EXPECT_EQ(item.urgeTicketCount(), "4");
  EXPECT_EQ(item.historyPath(), "/p/2");
  EXPECT_EQ(item.historyJsonUrl(), "http://x/2.json");
  // Only the ended text counts as finished; a comic still running does not.
  EXPECT_FALSE(parsed(R"({"comic": {"is_end": "连载中"}})").isFinished());
}

// The ids 9, 3, 1 are deliberately unsorted, so any sorting by the client would show. The second
// chapter has only an id, and the third has a numeric id and a null url.
TEST_F(SummaryItemTest, ChaptersKeepServerOrderWithOneUrlForBothReaders) {
  const SummaryItem item = parsed(R"({"chapter_data": {"chapter_name": [
      {"chapter_id": "9", "chapter_name_q": "第&lt;9&gt;话", "path": "/p/9", "JsonUrl": "http://x/9.json", "cover": "c9"},
      {"chapter_id": "3"},
      {"chapter_id": 1, "JsonUrl": null}]}})");
  ASSERT_EQ(item.chaptersArray().size(), 3u);
  const auto& first = *item.chaptersArray()[0];
  EXPECT_EQ(first.chapterName(), "第<9>话");
  EXPECT_EQ(first.playUrl(), "/p/9");
  EXPECT_EQ(first.coverUrl(), "c9");
  EXPECT_EQ(first.jsonUrl(), "http://x/9.json");
  // The online reader and the download use the same address, so both accessors must return the one
  // JsonUrl.
  EXPECT_EQ(first.downLoadUrl(), first.jsonUrl());
  const auto& second = *item.chaptersArray()[1];
  // A missing name or url gives empty text, so these accessors have a value even for a chapter
  // sent with nothing but its id.
  EXPECT_EQ(second.chapterName(), "");
  EXPECT_EQ(second.jsonUrl(), "");
  EXPECT_EQ(second.downLoadUrl(), "");
  const char* ids[] = {"9", "3", "1"};
  for (int i = 0; i < 3; ++i) {
    // The tag is the chapter's position in the reply, counted from 0, and has nothing to do with
    // its id: chapter "9" has tag 0.
    EXPECT_EQ(item.chaptersArray()[i]->tag(), i);
    EXPECT_EQ(item.chaptersArray()[i]->chapterId(), ids[i]);
  }
}

// The chapter in the history wins even when the list does not contain it, as "z" shows. The first
// listed chapter is the fallback, and with neither the result is unset.
TEST_F(SummaryItemTest, FirstIdIsTheHistoryElseTheFirstChapterElseNil) {
  // A fragment without outer braces, so that each case can add a history part after it or close
  // the object at once.
  const std::string chapters = R"("chapter_data": {"chapter_name": [{"chapter_id": "a"}, {"chapter_id": "b"}]})";
  struct Case {
    const char* name;
    std::string body;
    Text firstId;
  };
  // A history without a chapter id is parsed with an empty id, not an unset one. The empty id must
  // therefore count as no history too, which gives "a" in the third case.
  const Case cases[] = {
      {"history in the list", "{" + chapters + R"(, "history": {"chapter_id": "b"}})", "b"},
      {"no history", "{" + chapters + "}", "a"},
      {"history without a chapter id", "{" + chapters + R"(, "history": {"chapter_name": "x"}})", "a"},
      {"history only", R"({"history": {"chapter_id": "z"}})", "z"},
      {"neither", R"({"comic": {"comic_id": "1"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsed(c.body).firstId(), c.firstId);
  }
}

// A reply is a JSON object that carries its comic; anything else would
// blank a page that had content.
TEST_F(SummaryItemTest, OnlyJsonObjectsCarryingTheComicAreReplies) {
  // The comic must be an object, but it may be empty, so {"comic": {}} passes while null and [] do
  // not. This is stricter than the parse, which still takes a comment count from a body without a
  // comic. Empty, cut-off and non-JSON bodies must give false.
  const std::pair<std::string, bool> cases[] = {
      {kFullReply, true},       {R"({"comic": {}})", true}, {"{}", false},       {R"({"comic": null})", false},
      {R"({"comic": []})", false}, {"[]", false},           {"\"text\"", false}, {"", false},
      {"<html>", false},        {R"({"comic": )", false}};
  for (const auto& [body, reply] : cases) {
    EXPECT_EQ(SummaryItem::isSummaryReply(Data(body.begin(), body.end())), reply) << body;
  }
}

}  // namespace
