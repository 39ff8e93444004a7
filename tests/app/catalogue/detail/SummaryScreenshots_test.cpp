// Headless screenshots of a long comic's detail page against the demo
// service, day and night: the top of the page with the history row, and
// the chapter list scrolled down with a chapter downloading. The PNGs go to
// $KL_SCREENS_DIR when set (to look at them), else into the test's home.
// Pixels read back check that the themes differ and the bottom bar is drawn.

#include <cstdlib>
#include <filesystem>

#include "../../ScreenshotSupport.h"
#include "SummaryPageSupport.h"
#include "host/HostRenderer.h"

namespace fs = std::filesystem;

namespace {

class SummaryScreenshotsTest : public SummaryPageTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  CGImageRef shoot(const std::string& name) {
    settle();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, CGPoint p) {
    return image->pixelAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
  }
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
};

TEST_F(SummaryScreenshotsTest, ALongComicDayAndNight) {
  logIn("shot");
  setHistory("shot", "2001", "200103", 4);
  makeEntry("2001", "200102", ChapterDownloadStateComplete, 1);
  makeEntry("2001", "200104", ChapterDownloadStateDownloading, 3);
  auto record = DownloadRecords::queryChapterItemWithChapterId("200104");
  record.setTotalPageSize(100);
  record.setDownloadedPageSize(40);
  (void)record.managedObjectContext()->save();
  RGBA8 background[2] = {};
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string suffix = style == ThemeManager::Day ? "day" : "night";
    ThemeManager::sharedInstance().setTheme(style);
    UIImage::clearNamedImageCache();
    openPage("2001");
    clock.advance(1.5);  // the comment button's bounce
    auto top = shoot("summary-top-" + suffix);
    ASSERT_NE(top, nullptr);
    // The back arrow stands whole, clear of the screen's edge (the page
    // moves its button 4 points outwards).
    EXPECT_GE(backArrowTipX(page->backButton()), 3) << suffix;
    background[style] = at(top, CGPointMake(300, 64 + 300));
    // The bottom bar is drawn over the table's last points.
    const RGBA8 barPixel = at(top, CGPointMake(5, 480 - 5));
    EXPECT_GT(distance(barPixel, background[style]), 0);
    page->tableView()->setContentOffset(CGPointMake(0, 300), false);
    auto list = shoot("summary-chapters-" + suffix);
    ASSERT_NE(list, nullptr);
    // The progress line runs in its track: a finished chapter's fills it,
    // a chapter at 40% leaves the track's end showing, unlike the row's end
    // beyond the track.
    auto rowPoint = [&](long index, double x) {
      auto cell = page->tableView()->cellForRowAtIndexPath(
          NSIndexPath::indexPathForRow(index, SummaryViewController::kChapterSection));
      EXPECT_NE(cell, nullptr);
      return cell ? cell->convertPointToView(CGPointMake(x, 39.5), nullptr) : CGPointZero;
    };
    const RGBA8 fullEnd = at(list, rowPoint(1, 250)), partEnd = at(list, rowPoint(3, 250));
    const RGBA8 partStart = at(list, rowPoint(3, 5)), beyond = at(list, rowPoint(3, 300));
    EXPECT_LT(distance(fullEnd, partStart), 10) << suffix;  // the bar's colour at the track's end
    EXPECT_GT(distance(partEnd, partStart), 30) << suffix;  // the empty track
    EXPECT_GT(distance(partEnd, beyond), 10) << suffix;     // the track is drawn
  }
  EXPECT_GT(distance(background[0], background[1]), 60);
}

}  // namespace
