// Chapter descriptions into page and frame records, through the page
// view's parsing: one table of descriptions, each with what it must give.

#include <functional>

#include "ReaderTestSupport.h"
#include "reader/PageRecordParser.h"

namespace {

// Gives the smallest page a case needs: no frames and an image of 640 by 960. Each entry of fields
// then replaces or adds one key, so a case writes down only what it is about.
Json page(Json fields = Json::object()) {
  Json p{{"frameNum", 0}, {"mobileImgUrl", "http://img.test/p.jpg"}, {"mobileImgWidth", 640}, {"mobileImgHeight", 960}};
  for (auto& [key, value] : fields.items()) p[key] = value;
  return p;
}

// The pages go in unchanged and the declared count is separate from them, so a case can declare
// more or fewer pages than it lists.
Json description(int pageNum, Json pages) { return Json{{"header", {{"pageNum", pageNum}}}, {"page", std::move(pages)}}; }

// The parts are compared exactly, which works because every expected colour here is made of 0s and
// 1s. A null colour gives false instead of a crash.
bool isOpaqueColor(const UIColor::Ptr& c, double r, double g, double b) {
  return c && c->red() == r && c->green() == g && c->blue() == b && c->alpha() == 1;
}

// One row: the text fed to a fresh page view, and what that view and its recorded calls must show
// afterwards.
struct DescriptionCase {
  const char* name;
  std::string text;  // the bytes as served
  int startIndex;
  // The number of records made. Declaring 5 and listing 3 gives 3, declaring 0 and listing 2 gives
  // 0, and declaring -1 gives all 4 listed.
  std::size_t records;
  int maxPage;
  int sliderMax;  // setSliderMaxPage: the declared count
  // The declared count less startIndex: 20 declared and a start at 3 give 17. The listed pages
  // play no part in it.
  int shouldRead;
  // Runs only when records were expected, so it may use pages[0] without asking. A row with
  // nothing more to check leaves it nullptr.
  std::function<void(const std::vector<PageInfo>&)> check;
};

class PageRecordsTest : public ReaderTest {};

TEST_F(PageRecordsTest, DescriptionsGiveTheirPageAndFrameRecords) {
  // Frame rectangles are written as fractions of the page image, in the order x, y, width, height.
  // The second frame leaves out its size and its background to show the defaults.
  const Json twoOfFourFrames = page({{"frameNum", 4},
                                     {"frame", Json::array({Json{{"rect", "0.5,0,0.5,0.25"}, {"background", "0,0,255"}},
                                                            Json{{"rect", "0,0.5"}}})}});
  const std::vector<DescriptionCase> cases = {
      {"five declared, three listed", description(5, {page(), page(), page()}).dump(), 0, 3, 3, 5, 5, nullptr},
      {"none declared", description(0, {page(), page()}).dump(), 0, 0, 0, 0, 0, nullptr},
      {"no page list", Json{{"header", {{"pageNum", 4}}}}.dump(), 0, 0, 0, 4, 4, nullptr},
      {"page list not an array", Json{{"header", {{"pageNum", 2}}}, {"page", {{"a", 1}}}}.dump(), 0, 0, 0, 2, 2, nullptr},
      {"not JSON", "<html>busy</html>", 0, 0, 0, 0, 0, nullptr},
      {"negative count takes the whole list", description(-1, {page(), page(), page(), page()}).dump(), 0, 4, 4, -1, -1,
       nullptr},
      {"pages from the start page to the end", description(20, Json::array({page()})).dump(), 3, 1, 1, 20, 17, nullptr},
      {"frames: four declared, two listed, rect in image points", description(1, {twoOfFourFrames}).dump(), 0, 1, 1, 1, 1,
       [](const std::vector<PageInfo>& pages) {
         // The listed frames set the count, not the four declared. Both sizes are asserted because
         // the lines below index the vector up to 1.
         ASSERT_EQ(pages[0].frameCount, 2);
         ASSERT_EQ(pages[0].frames.size(), 2u);
         // The page image is 640 by 960, so "0.5,0,0.5,0.25" gives x 0.5 * 640 = 320, width 320
         // and height 0.25 * 960 = 240.
         EXPECT_EQ(pages[0].frames[0].rect, CGRectMake(320, 0, 320, 240));
         EXPECT_TRUE(isOpaqueColor(pages[0].frames[0].background, 0, 0, 1));
         EXPECT_EQ(pages[0].frames[1].index, 1);
         EXPECT_EQ(pages[0].frames[1].rect, CGRectMake(0, 480, 0, 0));  // missing parts are 0
         EXPECT_TRUE(isOpaqueColor(pages[0].frames[1].background, 0, 0, 0));
       }},
      {"no frames declared, whatever the list holds",
       description(1, {page({{"frameNum", 0}, {"frame", Json::array({Json{{"rect", "0,0,1,1"}}})}})}).dump(), 0, 1, 1, 1,
       1,
       [](const std::vector<PageInfo>& pages) {
         EXPECT_EQ(pages[0].frameCount, 0);
         EXPECT_TRUE(pages[0].frames.empty());
       }},
      {"colours and page fields",
       description(4, {page({{"background", "255,0,0"},
                             {"style", 2},
                             {"image_id", "88"},
                             {"fileName", 7},
                             {"imgWidth", 1280.5},
                             {"imgHeight", "1920"}}),
                       page({{"background", "1,0,0"}}), page({{"background", "0,0,0"}}), page({{"background", "0,1"}})})
           .dump(),
       0, 4, 4, 4, 4,
       [](const std::vector<PageInfo>& pages) {
         EXPECT_TRUE(isOpaqueColor(pages[0].background, 1, 0, 0));
         // "1,0,0" gives the same full red as "255,0,0" above, so a part of 1 is not taken as
         // 1/255.
         EXPECT_TRUE(isOpaqueColor(pages[1].background, 1, 0, 0));
         EXPECT_TRUE(isOpaqueColor(pages[2].background, 0, 0, 0));
         EXPECT_TRUE(isOpaqueColor(pages[3].background, 0, 1, 0));
         EXPECT_EQ(pages[0].style, 2);
         // The description holds the text "88"; number fields accept numbers written as text, as
         // "imgHeight" does too.
         EXPECT_EQ(pages[0].imageId, 88);
         EXPECT_EQ(pages[0].fileName, "7");  // a number in a text field becomes its text
         EXPECT_FLOAT_EQ(pages[0].imgWidth, 1280.5f);
         EXPECT_FLOAT_EQ(pages[0].imgHeight, 1920.f);
         EXPECT_EQ(pages[3].index, 3);
       }},
      {"missing background is black, a number is no URL",
       description(2, {Json{{"mobileImgUrl", 42}}, Json{{"mobileImgUrl", "http://img.test/2.jpg"}}}).dump(), 0, 2, 2, 2, 2,
       [](const std::vector<PageInfo>& pages) {
         EXPECT_TRUE(isOpaqueColor(pages[0].background, 0, 0, 0));
         // The wrong type costs the page its URL only. The record is still made, which keeps the
         // later pages at their own index.
         EXPECT_FALSE(pages[0].imageUrl.has_value());
         EXPECT_EQ(pages[1].imageUrl, "http://img.test/2.jpg");
         EXPECT_EQ(pages[0].drawState, PageDrawStateWhole);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder outlives each view, so without this the setSliderMaxPage check would also see
    // the calls of earlier cases.
    recorder->calls.clear();
    makeView(c.startIndex);
    const bool made = view->parseJsoinProcess(Data(c.text.begin(), c.text.end()));
    // The return value tells whether any record was made, not whether the text was valid JSON: a
    // sound description with no page list gives false.
    EXPECT_EQ(made, c.records > 0);
    EXPECT_EQ(view->pageList().size(), c.records);
    EXPECT_EQ(view->maxPage(), c.maxPage);
    EXPECT_EQ(view->isPlayListEmpty(), c.records == 0);
    EXPECT_EQ(view->shouldReadPageNo(), c.shouldRead);
    // The whole list is compared, so exactly one call is required in every case. Text that is not
    // JSON must still set the slider, to 0.
    EXPECT_EQ(recorder->named("setSliderMaxPage"),
              std::vector<std::string>{"setSliderMaxPage:" + std::to_string(c.sliderMax)});
    if (c.check && c.records > 0) c.check(view->pageList());
  }
}

TEST_F(PageRecordsTest, DisplayStyleAndPageUrlsByIndex) {
  makeView();
  // "disPlayStyle" is given as text and read back as the number 1. Two objects in braces make a
  // JSON array, because neither is a key and value pair.
  const Json doc{{"header", {{"pageNum", 2}, {"editorCfg", {{"disPlayStyle", "1"}}}}},
                 {"page", {Json{{"mobileImgUrl", "http://img.test/0.jpg"}}, Json{{"mobileImgUrl", "http://img.test/1.jpg"}}}}};
  const std::string text = doc.dump();
  ASSERT_TRUE(view->parseJsoinProcess(Data(text.begin(), text.end())));
  EXPECT_EQ(view->displayStyle(), 1);
  EXPECT_EQ(view->getPageUrl(-3), "http://img.test/0.jpg");  // below 0 counts as 0
  EXPECT_EQ(view->getPageUrl(1), "http://img.test/1.jpg");
  // With two pages, index 2 is the first one past the end. It gives no URL and is not clamped,
  // unlike an index below 0.
  EXPECT_FALSE(view->getPageUrl(2).has_value());
}

TEST(PageRecordText, ColourAndRectangleTexts) {
  struct ColourCase {
    const char* text;
    double r, g, b;
  };
  // A part above 0 counts as full and all else as 0: "0,2" gives green 1 with blue missing, and in
  // "x,1,-3" both the word and the negative number give 0. Empty text still gives a colour, black.
  for (const ColourCase& c : std::vector<ColourCase>{
           {"255,0,0", 1, 0, 0}, {"1,0,0", 1, 0, 0}, {"0,0,0", 0, 0, 0}, {"", 0, 0, 0}, {"0,2", 0, 1, 0}, {"x,1,-3", 0, 1, 0}}) {
    SCOPED_TRACE(c.text);
    const auto color = PageRecordParser::colorFromText(c.text);
    EXPECT_TRUE(isOpaqueColor(color, c.r, c.g, c.b));
  }
  // The text parser leaves the fractions as they are. Scaling to the image size happens on the way
  // into the frame records, as the frame case in the table shows.
  EXPECT_EQ(PageRecordParser::rectFromText("0.25,0.5,0.5,0.125"), CGRectMake(0.25, 0.5, 0.5, 0.125));
  EXPECT_EQ(PageRecordParser::rectFromText("1"), CGRectMake(1, 0, 0, 0));
  EXPECT_EQ(PageRecordParser::rectFromText(""), CGRectZero);
}

}  // namespace
