// Roast-comment records: a reply read by the page view into records (the
// service's coordinates mapped to fractions of the shown page image), the
// same fractions mapped back for a post, and the group counts. One table
// of page geometries and coordinates through both directions.

#include <cmath>

#include "ReaderTestSupport.h"
#include "common/LoginState.h"
#include "shell/AppContext.h"

namespace {

// The tests write a one-page chapter to disk, show it in a page view and hand that view service
// replies built as JSON bytes, so no network is needed. The shown page comes first, because its
// styles and original size decide how a reply's coordinates become fractions. A parse then fills
// the view's records, total and group count, which the tests read back. The login test sets the
// account in the shared app context before each parse, and clears it at the end.
struct MappingCase {
  const char* name;
  // The two styles together choose the mapping. Display style 0 is centre-relative; display style
  // 1 uses a canvas for page styles 0 and 1, but is centre-relative again for page style 2.
  int displayStyle;
  int pageStyle;
  float imgWidth, imgHeight;
  Json x, y;             // as the reply gives them (text, number or null: missing)
  float xPercent, yPercent;
  // Differs from x and y where reading changed them: "12.7" comes back as 12, a missing value as
  // 0.
  float backX, backY;    // the inverse of the fractions
};

class RoastRecordsTest : public ReaderTest {
 protected:
  // A downloaded chapter of one page with the geometry, shown.
  void showPage(int displayStyle, int pageStyle, float width, float height) {
    // The counter gives each call its own folder, so a test that shows several pages never reads
    // an earlier page's info.bin.
    const auto folder = home() / "folders" / ("c" + std::to_string(++chapters_));
    std::filesystem::create_directories(folder);
    // The mobile size matches the 200 x 300 PNG written below and stays fixed, while imgWidth and
    // imgHeight carry the geometry under test.
    const Json page{{"frameNum", 0},         {"mobileImgWidth", 200},  {"mobileImgHeight", 300},
                    {"image_id", 4242},      {"style", pageStyle},     {"imgWidth", width},
                    {"imgHeight", height},   {"mobileImgUrl", "x"}};
    writeText(folder / "info.bin",
              Json{{"header", {{"pageNum", 1}, {"editorCfg", {{"disPlayStyle", displayStyle}}}}}, {"page", {page}}}.dump());
    writeFile(folder / ChapterDownloadItem::pageFileName(0), pagePng(200, 300));
    makeView();
    view->showLocalComicContent(folder.string());
    ASSERT_TRUE(waitForShownOrAlert());
  }
  static Data reply(const Json& json) {
    const std::string text = json.dump();
    return Data(text.begin(), text.end());
  }
  int chapters_ = 0;
};

TEST_F(RoastRecordsTest, ServiceCoordinatesMapToFractionsOfTheImageAndBack) {
  // Centre-relative means x / width + 0.5: 400 / 1600 + 0.5 = 0.75, and 12 / 100 + 0.5 = 0.62. On
  // the canvas that the image fits, x runs from -800 to 0 across the page, but y runs from -543 to
  // 543.
  const std::vector<MappingCase> cases = {
      {"centre-relative: the centre", 0, 0, 1600, 2400, 0, 0, 0.5f, 0.5f, 0, 0},
      {"centre-relative: the top-left corner", 0, 1, 1600, 2400, -800, -1200, 0, 0, -800, -1200},
      {"canvas 800 x 1086, image fits: left and top edges", 1, 0, 800, 1086, -800, -543, 0, 0, -800, -543},
      {"canvas 800 x 1086, image fits: x 0 is the right edge", 1, 0, 800, 1086, 0, 543, 1, 1, 0, 543},
      {"canvas 800 x 1086, image twice as large", 1, 0, 1600, 2172, -2000, -2172, 0, 0, -2000, -2172},
      {"canvas 1600 x 2172 (page style 1)", 1, 1, 1600, 2172, -1600, -1086, 0, 0, -1600, -1086},
      {"page style 2 maps centre-relative", 1, 2, 1600, 2400, 400, 600, 0.75f, 0.75f, 400, 600},
      {"x as the text 12.7 reads 12", 0, 0, 100, 100, "12.7", "-10", 0.62f, 0.4f, 12, -10},
      {"missing x and y read 0", 0, 0, 100, 100, nullptr, nullptr, 0.5f, 0.5f, 0, 0},
      {"image without size: off the image", 0, 0, 0, 0, 5, 5, -1, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showPage(c.displayStyle, c.pageStyle, c.imgWidth, c.imgHeight);
    Json entry{{"itemId", 7}, {"userId", "3001"}, {"txtStr", "a &amp; b"}, {"imgId", "4242"}, {"is_friend", 1}};
    // A null in the table leaves the key out of the reply altogether, rather than sending a JSON
    // null.
    if (!c.x.is_null()) entry["x"] = c.x;
    if (!c.y.is_null()) entry["y"] = c.y;
    view->parseTCData(reply(Json{{"total", 1}, {"data", {entry}}}));
    ASSERT_EQ(view->textArray().size(), 1u);
    const TCItem& item = *view->textArray()[0];
    EXPECT_NEAR(item.xPercent, c.xPercent, 1e-5);
    EXPECT_NEAR(item.yPercent, c.yPercent, 1e-5);
    EXPECT_EQ(item.itmeId, "7");
    EXPECT_EQ(item.textStr, "a & b");
    EXPECT_TRUE(item.isFriend);
    // An image without size gets the fraction -1 and has no inverse to compare.
    if (c.imgWidth > 0) {
      const TCPoint back = view->caculateTCPosition(c.xPercent, c.yPercent);
      // The inverse multiplies a float fraction by sizes in the thousands, so rounding needs a
      // wider tolerance than the 1e-5 above.
      EXPECT_NEAR(back.x, c.backX, 1e-3);
      EXPECT_NEAR(back.y, c.backY, 1e-3);
    }
    // Parsing appends to a view's list, so the single record expected above relies on a new view
    // for each case.
    view->removeFromSuperview();
    view.reset();
  }
}

TEST_F(RoastRecordsTest, TotalsGiveGroupsOfTenAndTheLabel) {
  showPage(0, 0, 100, 100);
  struct Case {
    Json reply;
    int total, groups;
  };
  // Groups are the total divided by ten, rounded up: 25 gives 3, 10 gives 1, 11 gives 2. For
  // 2147483647, adding 9 before dividing would overflow int; the expected result is 214748364 full
  // groups plus one for the remaining 7.
  const Case cases[] = {{Json{{"total", 25}}, 25, 3}, {Json{{"total", 0}}, 0, 0}, {Json{{"total", 10}}, 10, 1},
                        {Json{{"total", "11"}}, 11, 2}, {Json("not an object"), 0, 0},
                        // Totals near the top of int still round up; a negative one has no groups.
                        {Json{{"total", 2147483647}}, 2147483647, 214748365},
                        {Json{{"total", "2147483641"}}, 2147483641, 214748365},
                        {Json{{"total", -5}}, -5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    // Drops the calls recorded so far, so the check below proves that this one reply set the label
    // exactly once.
    recorder->clear();
    view->parseTCData(reply(c.reply));
    EXPECT_EQ(view->totalTcCount(), c.total);
    EXPECT_EQ(view->TCGroupNum(), c.groups);
    EXPECT_EQ(recorder->named("setTCLabel"), std::vector<std::string>{"setTCLabel:" + std::to_string(c.total)});
  }
  // Setting the total directly must regroup as well, without a reply: 26 gives 3.
  view->setTCTotalCount(26);
  EXPECT_EQ(view->TCGroupNum(), 3);
  view->setTCTotalCount(2147483647);
  EXPECT_EQ(view->TCGroupNum(), 214748365);
}

TEST_F(RoastRecordsTest, OwnCommentsOnlyWhenLoggedInAsTheirAuthor) {
  showPage(0, 0, 100, 100);
  const Json data = {Json{{"userId", "2001000001"}}, Json{{"userId", "3001"}}, Json{{"userId", ""}}};
  auto dravo = AppContext::sharedContext()->koludravo();
  // The login lives in the shared context, so it is cleared before the logged-out parse.
  dravo->setUserID(std::nullopt);
  dravo->setAccessToken(std::nullopt);
  dravo->setExpirationDate(std::nullopt);
  view->parseTCData(reply(Json{{"total", 3}, {"data", data}}));
  for (const auto& item : view->textArray()) EXPECT_FALSE(item->isMyTC) << item->userId;

  dravo->setUserID("2001000001");
  dravo->setAccessToken("tok");
  dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  // The same view parses the same three records again, so those judged under the login are at
  // indexes 3 to 5.
  view->parseTCData(reply(Json{{"total", 3}, {"data", data}}));
  ASSERT_EQ(view->textArray().size(), 6u);  // the list grows; callers empty it
  EXPECT_TRUE(view->textArray()[3]->isMyTC);
  EXPECT_FALSE(view->textArray()[4]->isMyTC);
  EXPECT_FALSE(view->textArray()[5]->isMyTC);
  dravo->setUserID(std::nullopt);
  dravo->setAccessToken(std::nullopt);
  dravo->setExpirationDate(std::nullopt);
}

TEST_F(RoastRecordsTest, WithoutAShownPageTheImageIdIsEmptyAndTheSizeZero) {
  makeView(3);
  EXPECT_EQ(view->getCurrImgId(), "");
  EXPECT_EQ(view->getCurrImgOriginSize(), CGSizeZero);
  // The size reported is the page's original 640 x 960, not the 200 x 300 of the mobile image on
  // disk.
  showPage(1, 0, 640, 960);
  EXPECT_EQ(view->getCurrImgId(), "4242");
  EXPECT_EQ(view->getCurrImgOriginSize(), CGSizeMake(640, 960));
}

}  // namespace
