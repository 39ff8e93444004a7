// The item list parser: a table of answers, and the list it leaves.
#include <gtest/gtest.h>

#include "community/plaza/PlazaInteractiveManager.h"

namespace {

// Feeds answer texts to the shared item manager and checks both the yes/no result and the list it
// leaves. The table cases run through one parameterized test, which first loads three items so
// that a leftover list shows up as a wrong count. A separate test checks how JSON values become
// item strings. The manager is shared between the tests, so each one parses its own answer before
// it looks at the list.
struct ParseCase {
  const char* name;
  const char* answer;
  bool answersYes;
  size_t count;
};

// Only a non-empty "data" array answers yes. An empty array counts as a failure, just like a
// missing, null or non-array one.
const ParseCase kCases[] = {
    {"TwoItems", R"({"code":1,"data":[{"id":"1"},{"id":"2"}]})", true, 2},
    {"EmptyData", R"({"data":[]})", false, 0},
    {"MissingData", R"({"code":1})", false, 0},
    {"DataNotArray", R"({"data":{"id":"1"}})", false, 0},
    {"DataNull", R"({"data":null})", false, 0},
    {"NotJson", "<html>502 Bad Gateway</html>", false, 0},
    {"Empty", "", false, 0},
    {"TopLevelArray", R"([{"id":"1"}])", false, 0},
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, AnswersAndReplacesHeldItems) {
  auto& manager = PlazaInteractiveManager::sharedManager();
  // Items held from an earlier answer never survive a new one.
  ASSERT_TRUE(manager.parseInteractiveData(R"({"data":[{"id":"a"},{"id":"b"},{"id":"c"}]})"));
  // A refused answer clears the list too: in EmptyData the three held items must drop to 0
  // although the parse returns false.
  EXPECT_EQ(manager.parseInteractiveData(GetParam().answer), GetParam().answersYes);
  EXPECT_EQ(manager.interactiveItemArray().size(), GetParam().count);
}

// The case name becomes part of the test name, so it has to be unique and made of plain letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Answers, ParseTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlazaInteractiveManager, ReadsEveryFieldAsTextInAnswerOrder) {
  auto& manager = PlazaInteractiveManager::sharedManager();
  // Numbers must come out as their decimal text (7 becomes "7"), strings as they stand. The second
  // item mixes null and missing keys, which both have to give an empty string.
  ASSERT_TRUE(manager.parseInteractiveData(R"({"data":[
    {"id":7,"title":"<b>Tom</b> &amp; Jerry","img":"http://h/c.png","clicktype":3,"url":"http://h/p",
     "chapter_id":"c9","chapter_name":"One","author_id":12,"jsonUrl":"http://h/j.json","cate_id":"4",
     "comic_id":"88","comic_name":"Cat","shareImageUrl":"http://h/s.png","create_time":1400000000},
    {"id":"second","title":null,"clicktype":"x"}]})"));
  const auto& items = manager.interactiveItemArray();
  // Stops on a wrong count, because the lines below index both items.
  ASSERT_EQ(items.size(), 2u);
  const InteractiveItem& first = *items[0];
  EXPECT_EQ(first.interactiveId, "7");
  EXPECT_EQ(first.interactiveName, "<b>Tom</b> &amp; Jerry");  // converted only when shown
  EXPECT_EQ(first.interactiveImg, "http://h/c.png");
  EXPECT_EQ(first.interactiveClickType, "3");
  EXPECT_EQ(first.interactiveUrl, "http://h/p");
  EXPECT_EQ(first.interactiveChapterId, "c9");
  EXPECT_EQ(first.interactiveChapterName, "One");
  EXPECT_EQ(first.interactiveAuthorId, "12");
  EXPECT_EQ(first.interactiveJsonUrl, "http://h/j.json");
  EXPECT_EQ(first.interactiveCateId, "4");
  EXPECT_EQ(first.interactiveComicId, "88");
  EXPECT_EQ(first.interactiveComicName, "Cat");
  EXPECT_EQ(first.interactiveShareImg, "http://h/s.png");
  EXPECT_EQ(first.interactiveCreteTime, "1400000000");
  const InteractiveItem& second = *items[1];
  EXPECT_EQ(second.interactiveId, "second");
  EXPECT_EQ(second.interactiveName, "");  // null
  EXPECT_EQ(second.interactiveImg, "");   // missing
  EXPECT_EQ(second.interactiveClickType, "x");
}

}  // namespace
