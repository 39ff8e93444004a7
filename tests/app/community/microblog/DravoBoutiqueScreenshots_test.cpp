// Headless day-and-night pictures of the boutique feed for the developer to
// look at ($KL_SCREENS_DIR): the top of the feed with its pictures and the
// new-post badge, and a repost panel with its picture.

#include "../../ScreenshotSupport.h"
#include "BoutiqueTestSupport.h"

namespace {

class BoutiqueScreenshotsTest : public BoutiqueTest {
 protected:
  // Waits until every shown picture of the visible rows has loaded.
  void waitForVisiblePictures() {
    EXPECT_TRUE(until([&] {
      for (const auto& cell : feed->tableView()->visibleCells()) {
        for (int tag : {DravoBoutiqueViewController::kPictureTag, DravoBoutiqueViewController::kPanelPictureTag}) {
          auto picture = std::dynamic_pointer_cast<DravoContentImageView>(cell->viewWithTag(tag));
          if (picture && !picture->isHidden() && !picture->image()) return false;
        }
      }
      return true;
    }));
    idle();
    UIDriver::finishAnimations();
  }
};

TEST_F(BoutiqueScreenshotsTest, FeedWithPicturesARepostPanelAndTheBadge) {
  openFeed();
  ASSERT_TRUE(until([&] { return received("/avatar/2001000201.jpg").size() + received("/avatar/2001000202.jpg").size() >= 2; }));
  apiGet("/test/boutique/add_newer?count=3");
  clock.advance(DravoBoutiqueViewController::kNewPostCheckSeconds + 0.1);
  ASSERT_TRUE(until([&] { return feed->notityNewCount() == 3; }));
  waitForVisiblePictures();
  shootDayAndNight(screenshotFolder(home()), "boutique-feed");

  shownRow(8);
  waitForVisiblePictures();
  shootDayAndNight(screenshotFolder(home()), "boutique-repost");
}

}  // namespace
