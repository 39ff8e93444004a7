// The search reply's parsing, the keyword's highlight ranges and the
// request URL, each by a table of cases.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "catalogue/search/SearchKeywordHighlight.h"
#include "catalogue/search/SearchResult.h"
#include "catalogue/search/SearchResultRequest.h"

namespace {

using Ranges = std::vector<NSRange>;

// Feeds literal inputs to the three parts of a search that need no screen and compares their
// results exactly. The first test covers the choice of text ranges to colour, the second the
// parsing of replies, the last the building of the address. The parsing test carries state: its
// second page goes into the same SearchResult as the first, so its indexes count on the three
// items already there. Replies that yield no comics each get a fresh SearchResult instead.
TEST(SearchKeywordHighlightTest, ColoursAsManyCaseInsensitiveMatchesAsThereAreExactOnes) {
  struct Case {
    std::string text, keyword;
    Ranges ranges;
  };
  const Case cases[] = {
      {"ABCabc", "abc", {{0, 3}}},                 // one exact match: the first case-insensitive one
      {"星河旅人", "猫", {}},                         // none
      {"abcxabc", "abc", {{0, 3}, {4, 3}}},        // several
      {"AbC abc ABC abc", "abc", {{0, 3}, {4, 3}}},  // two exact, two coloured from the start
      {"星河旅人星河", "星河", {{0, 2}, {4, 2}}},
      {"😀abc😀abc", "abc", {{2, 3}, {7, 3}}},    // UTF-16 units: an emoji counts two
      {"x😀y", "😀", {{1, 2}}},                    // never half a character
      {"ÉCOLE école", "école", {{0, 5}}},          // Latin-1 letters fold too
      {"aaaa", "aa", {{0, 2}, {2, 2}}},            // matches do not overlap
      {"abc", "", {}},                             // an empty keyword colours nothing
      {"", "abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.keyword);
    // In "AbC abc ABC abc" the exact matches stand at 4 and 12, yet the expected ranges start at 0
    // and 4: exact matches set only the count, not the places.
    EXPECT_EQ(SearchKeywordHighlight::rangesToColour(c.text, c.keyword), c.ranges);
  }
}

TEST(SearchResultTest, ParsesPagesInKeyOrderAndAnswersWhetherThePageHadComics) {
  SearchResult result;
  // The object's names, zz, a, m, are out of step with the "key" values 30, 10, 20, so only
  // sorting by "key" gives 1, 2, 3. Numbers come both bare and quoted, and both forms must be
  // read.
  const Json page1 = Json::parse(R"({"total": "25", "comics": {
      "zz": {"comic_id": "3", "name": "C", "key": 30},
      "a":  {"comic_id": 1, "name": "猫&amp;狗", "kolu_nickname": "<b>林晓</b>", "read_num": 12, "cover": "http://h/c/1.jpg", "key": "10"},
      "m":  {"comic_id": "2", "name": "B", "key": 20},
      "x":  "not a comic"}})");
  EXPECT_TRUE(result.parseSearchResultData(page1.dump()));
  EXPECT_EQ(result.totalCount(), 25);
  // "x" holds a string instead of an object and is skipped without spoiling the rest of the page.
  ASSERT_EQ(result.itemArray().size(), 3u);
  const auto& first = result.itemArray()[0];
  EXPECT_EQ(first.bookId, "1");
  EXPECT_EQ(first.bookName, "猫&狗");
  EXPECT_EQ(first.upLoader, "林晓");
  EXPECT_EQ(first.readNum, "12");
  EXPECT_EQ(first.coverUrl, "http://h/c/1.jpg");
  EXPECT_EQ(first.key, 10);
  EXPECT_EQ(result.itemArray()[1].bookId, "2");
  EXPECT_EQ(result.itemArray()[2].bookId, "3");
  EXPECT_EQ(result.itemArray()[2].upLoader, "");
  EXPECT_EQ(result.itemArray()[2].coverUrl, "");

  // A next page is appended; a comic without "key" sorts as 0.
  EXPECT_TRUE(result.parseSearchResultData(R"({"total": 25, "comics": {"q": {"comic_id": "5", "key": 2}, "r": {"comic_id": "4"}}})"));
  ASSERT_EQ(result.itemArray().size(), 5u);
  // Sorting stays within a page: keys 0 and 2 are smaller than the first page's 10 to 30, but
  // their comics still follow it.
  EXPECT_EQ(result.itemArray()[3].bookId, "4");
  EXPECT_EQ(result.itemArray()[4].bookId, "5");

  struct Case {
    std::string reply;
    int total;
  };
  // The total is kept even when the page has no usable comic, while a total of 0 discards a comic
  // that is listed.
  const Case empty[] = {
      {R"({"total": 0, "comics": {"a": {"comic_id": "1"}}})", 0},
      {R"({"total": 3})", 3},
      {R"({"total": 3, "comics": {}})", 3},
      {R"({"total": 3, "comics": [{"comic_id": "1"}]})", 3},
      {R"({"total": 3, "comics": {"a": 1}})", 3},
      {R"({"code": "没有"})", 0},
      {"[1, 2]", 0},
      {"<html>", 0},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.reply);
    SearchResult fresh;
    EXPECT_FALSE(fresh.parseSearchResultData(c.reply));
    EXPECT_EQ(fresh.totalCount(), c.total);
    EXPECT_TRUE(fresh.itemArray().empty());
  }
}

class SearchResultRequestTest : public KLTest {};

TEST_F(SearchResultRequestTest, EscapesTheKeywordAsAPathSegmentThenTheWholeUrlOnceMore) {
  struct Case {
    std::string keyword, segment;
  };
  // A space becomes %20 and then %2520. Dots and slashes are escaped as well, so "../x" stays a
  // single path segment.
  const Case cases[] = {
      {"abc", "abc"},
      {"a b", "a%2520b"},
      {"中", "%25E4%25B8%25AD"},
      {"../x", "%252E%252E%252Fx"},
      {"a?b#c%d", "a%253Fb%2523c%2525d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const std::string url = SearchResultRequest::urlWithKeyword(c.keyword, 20);
    const std::size_t at = url.find("/qz/s_c/");
    ASSERT_NE(at, std::string::npos) << url;
    EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
    // "/qz/s_c/" is 8 characters long and "/0/10/20/0/" 11, so the comparison covers the whole
    // segment and the offset 20 after it.
    EXPECT_EQ(url.substr(at + 8, c.segment.size() + 11), c.segment + "/0/10/20/0/") << url;
    EXPECT_NE(url.find("/appiphone", at), std::string::npos) << url;
  }
}

}  // namespace
