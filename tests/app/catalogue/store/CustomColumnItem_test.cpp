// Column page replies: the item records by a table of item objects, the
// paging of replies into one object, and the tile layout.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "catalogue/store/CustomColumnItem.h"

namespace {

using Text = std::optional<std::string>;

// Feeds reply texts to CustomColumnItem without any service and checks the records, paging state
// and layout type that come out. A reply has two lists: change_data becomes the slider items,
// which every parse replaces, and page_data becomes the page items, which pile up over the
// replies. The image type and the total are set anew by each parse, falling back to defaults, even
// when it returns false for want of items. Because page items pile up, the table tests use a fresh
// column for each case.
class CustomColumnItemTest : public KLTest {};

// The extra fields come first and the two lists are set on top, so a list under the same name in
// "more" would be overwritten.
std::string reply(const Json& slider, const Json& pages, const Json& more = Json::object()) {
  Json body = more;
  body["change_data"] = slider;
  body["page_data"] = pages;
  return body.dump();
}

TEST_F(CustomColumnItemTest, ClickTypesAndChapterCountsOfItems) {
  struct Case {
    const char* name;
    Json item;
    Text clickType;
    int passChapterNum;
  };
  // A click type is kept as text: numbers are cut to whole ones (2.9 gives "2"), and a bool, array
  // or null counts as missing. A chapter count is -1 when missing or null, but text without a
  // number, such as "many", gives 0.
  const Case cases[] = {
      {"number", {{"clicktype", 3}, {"pass_chapter_num", 12}}, "3", 12},
      {"text", {{"clicktype", "3"}, {"pass_chapter_num", "7"}}, "3", 7},
      {"empty text", {{"clicktype", ""}, {"pass_chapter_num", 0}}, "", 0},
      {"fraction", {{"clicktype", 2.9}}, "2", -1},
      {"negative", {{"clicktype", -1}}, "-1", -1},
      {"missing", Json::object(), std::nullopt, -1},
      {"null", {{"clicktype", nullptr}, {"pass_chapter_num", nullptr}}, std::nullopt, -1},
      {"bool", {{"clicktype", true}, {"pass_chapter_num", "many"}}, std::nullopt, 0},
      {"array", {{"clicktype", Json::array({2})}}, std::nullopt, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CustomColumnItem column;
    // The same item goes into both lists, so slider and page records are held to the same rules.
    // Even an empty object counts as an item, which is why the "missing" case also parses to true.
    ASSERT_TRUE(column.parseCustomColumnData(reply(Json::array({c.item}), Json::array({c.item}))));
    for (const auto* list : {&column.chapterDataArray(), &column.pageDataArray()}) {
      ASSERT_EQ(list->size(), 1u);
      EXPECT_EQ(list->front()->clickType(), c.clickType);
      EXPECT_EQ(list->front()->passChapterNum(), c.passChapterNum);
    }
  }
}

TEST_F(CustomColumnItemTest, SliderAndPageItemsReadTheirNamesDifferently) {
  const Json item = {{"clicktype", 2},        {"pic_s", "http://x/p.jpg"}, {"url", "http://x/web"},
                     {"chapter_id", 200101},  {"title", "<b>少女</b>&amp;专题"}, {"comic_id", "2001"},
                     {"comic_name", "猫&amp;狗"}, {"name", "猫&amp;狗 <i>新</i>"}, {"author_id", "92001"},
                     {"JsonUrl", "http://x/1.json"}, {"cateId", "12"}};
  CustomColumnItem column;
  ASSERT_TRUE(column.parseCustomColumnData(reply(Json::array({item}), Json::array({item}))));
  const PageData& slider = *column.chapterDataArray()[0];
  const PageData& page = *column.pageDataArray()[0];
  for (const PageData* data : {&slider, &page}) {
    EXPECT_EQ(data->imgUrl_s(), "http://x/p.jpg");
    EXPECT_EQ(data->url(), "http://x/web");
    // The id was sent as a number and is read as text.
    EXPECT_EQ(data->chapter_id(), "200101");
    EXPECT_EQ(data->chapter_name(), "少女&专题");
    EXPECT_EQ(data->comic_id(), "2001");
    EXPECT_EQ(data->authorId(), "92001");
    EXPECT_EQ(data->jsonUrl(), "http://x/1.json");
    EXPECT_EQ(data->cateId(), "12");
  }
  // A slider item takes its name from "comic_name", a page item from "name". The page item uses
  // "comic_name" for bookName instead, without decoding it or removing tags.
  EXPECT_EQ(slider.comic_name(), "猫&狗");
  EXPECT_EQ(slider.bookName(), std::nullopt);
  EXPECT_EQ(page.comic_name(), "猫&狗 新");
  EXPECT_EQ(page.bookName(), "猫&amp;狗");  // handed to the reader as sent

  // The lambda returns the item's pointer by value, which keeps the item alive after its column is
  // gone until it has been copied into "bare".
  const PageData bare = *[] {
    CustomColumnItem c;
    c.parseCustomColumnData(reply(Json::array(), Json::array({Json::object()})));
    return c.pageDataArray()[0];
  }();
  // On a page item a missing comic_name gives an empty bookName, unlike the slider item above,
  // which has none at all.
  EXPECT_EQ(bare.bookName(), "");
  EXPECT_EQ(bare.comic_name(), "");
  EXPECT_EQ(bare.url(), "");
}

TEST_F(CustomColumnItemTest, PagesAppendWhileSliderItemsAreReplaced) {
  CustomColumnItem column;
  // Before the first parse there is no type text, yet getImageType already answers 1, so a layout
  // can be chosen without a reply.
  EXPECT_EQ(column.imgType(), std::nullopt);
  EXPECT_EQ(column.getImageType(), 1);

  ASSERT_TRUE(column.parseCustomColumnData(reply(Json::array({{{"title", "s1"}}, {{"title", "s2"}}}),
                                                 Json::array({{{"name", "p1"}}, {{"name", "p2"}}}),
                                                 {{"img_type", "2"}, {"count", 25}})));
  EXPECT_EQ(column.getImageType(), 2);
  EXPECT_EQ(column.totalCount(), 25);
  EXPECT_EQ(column.chapterDataArray().size(), 2u);

  ASSERT_TRUE(column.parseCustomColumnData(
      reply(Json::array(), Json::array({{{"name", "p3"}}}), {{"img_type", "2"}, {"count", "25"}})));
  // Items go behind the earlier ones in order of arrival, and the total is also accepted as text
  // ("25").
  ASSERT_EQ(column.pageDataArray().size(), 3u);
  const char* names[] = {"p1", "p2", "p3"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(column.pageDataArray()[i]->comic_name(), names[i]);
  EXPECT_TRUE(column.chapterDataArray().empty());
  EXPECT_EQ(column.totalCount(), 25);

  // Slider items alone are content; the page items stay.
  ASSERT_TRUE(column.parseCustomColumnData(reply(Json::array({{{"title", "s3"}}}), Json::array())));
  EXPECT_EQ(column.pageDataArray().size(), 3u);
  EXPECT_EQ(column.chapterDataArray().size(), 1u);
  EXPECT_EQ(column.getImageType(), 1);  // the defaults of a reply without them
  EXPECT_EQ(column.totalCount(), 0);
}

TEST_F(CustomColumnItemTest, RepliesWithoutItemsParseToNoAndKeepEarlierPages) {
  CustomColumnItem column;
  ASSERT_TRUE(column.parseCustomColumnData(
      reply(Json::array({{{"title", "s"}}}), Json::array({{{"name", "p"}}}), {{"img_type", "3"}, {"count", 9}})));
  // The order matters: the last body has no usable lists but does carry img_type "2", and the
  // check after the loop relies on it having been parsed last.
  for (const char* body : {"<html>502</html>", "", "[]", "{}", R"({"change_data": [], "page_data": []})",
                           R"({"change_data": {}, "page_data": "x", "img_type": "2", "count": 4})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(column.parseCustomColumnData(body));
    // The slider goes even when the body is not JSON, so an unusable reply clears the banner but
    // not the pages.
    EXPECT_TRUE(column.chapterDataArray().empty());
    EXPECT_EQ(column.pageDataArray().size(), 1u);
  }
  EXPECT_EQ(column.getImageType(), 2);
  EXPECT_FALSE(column.parseCustomColumnData("<html>"));
  // The unreadable reply put the defaults in place of the 2 and 4 from the body before. After a
  // parse the default is the text "1", not nullopt as in a new column.
  EXPECT_EQ(column.imgType(), "1");
  EXPECT_EQ(column.totalCount(), 0);
}

TEST_F(CustomColumnItemTest, ImageTypesOfTheTileLayout) {
  // Leading digits count, so "3x" gives 3, and text without any gives 0; empty text takes the
  // default 1 instead. Values above the known layouts, such as 7, pass through unchanged.
  const std::pair<Json, int> cases[] = {{"1", 1}, {"2", 2}, {"", 1}, {"3x", 3}, {"x", 0}, {7, 7}};
  for (const auto& [value, type] : cases) {
    CustomColumnItem column;
    // The result is ignored because a reply without items returns false, though its type is still
    // stored.
    column.parseCustomColumnData(Json{{"img_type", value}}.dump());
    EXPECT_EQ(column.getImageType(), type) << value.dump();
  }
}

}  // namespace
