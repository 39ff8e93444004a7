// Moves through frames, steps and pages in each read mode, the end of the
// chapter reached zoomed, autoplay on the virtual clock and slider jumps
// inside a chapter, on chapters opened from a download folder.

#include <cmath>

#include "ReaderTestSupport.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"

namespace {

// A page of `frames` horizontal bands (0: none) of a w x h picture.
Json pageWithFrames(int frames, int w = 320, int h = 480) {
  Json list = Json::array();
  for (int i = 0; i < frames; ++i) {
    const double band = 1.0 / frames;
    list.push_back(Json{{"rect", "0," + std::to_string(i * band) + ",1," + std::to_string(band)}});
  }
  return Json{{"frameNum", frames}, {"mobileImgWidth", w}, {"mobileImgHeight", h}, {"frame", list}};
}

class NavigationTest : public ReaderTest {
 protected:
  // Opens a downloaded chapter "c1" of comic "b1" with pages of the given
  // frame counts (a negative count: a tall 300 x 2400 page without frames).
  void openChapter(const std::vector<int>& frames, int mode, int startPage = 0) {
    NSUserDefaults::standardUserDefaults().setInteger(mode, "comicReadMode");
    Json pages = Json::array();
    std::vector<Data> images;
    for (int count : frames) {
      if (count < 0) {
        pages.push_back(pageWithFrames(0, 300, 2400));
        images.push_back(pagePng(300, 2400));
      } else {
        pages.push_back(pageWithFrames(count));
        images.push_back(pagePng(320, 480));
      }
    }
    const std::string folder = writeChapterFolder(pages, images, "chapter" + std::to_string(++opened_));
    makeView(startPage);
    view->setBookId("b1");
    view->setChapterId("c1");
    view->showLocalComicContent(folder);
    ASSERT_TRUE(waitForShownOrAlert());
    ASSERT_NE(view->currtImage(), nullptr);
  }
  // "P<page>" for a whole page, "P<page>F<frame>" for a frame.
  std::string unit() const {
    std::string text = "P" + std::to_string(view->displayPageIndex());
    if (!view->pageFlag()) text += "F" + std::to_string(view->currFrameIndex());
    return text;
  }
  void move(char direction) {
    if (direction == 'n') view->moveNext();
    if (direction == 'p') view->movePrevious();
    ASSERT_TRUE(waitForDecodedPage());
  }
  // The current chapter as the comic's only (so last) chapter.
  void makeOnlyChapter() {
    SummaryChapterItem only;
    only.setChapterId("c1");
    only.setChapterName("第1话");
    view->setChapterArray({only});
  }

  int opened_ = 0;
};

struct MoveCase {
  const char* name;
  int mode;  // 0 page, 1 frame, 2 mixed
  std::vector<int> frames;
  const char* opened;
  // Moves ('n' forward, 'p' backward) and the unit shown after each.
  std::vector<std::pair<char, const char*>> moves;
};

TEST_F(NavigationTest, MovesStepThroughTheUnitsOfEachReadMode) {
  const std::vector<MoveCase> cases = {
      {"frame mode: frames 0, 1, 2, the next page, back to frame 2", 1, {3, 2}, "P0F0",
       {{'n', "P0F1"}, {'n', "P0F2"}, {'n', "P1F0"}, {'n', "P1F1"}, {'p', "P1F0"}, {'p', "P0F2"}}},
      {"mixed mode: the whole page first, then its frames", 2, {2, 0, 2}, "P0",
       {{'n', "P0F0"}, {'n', "P0F1"}, {'n', "P1"}, {'n', "P2"}, {'p', "P1"}, {'p', "P0F1"}, {'p', "P0F0"},
        {'p', "P0"}}},
      {"page mode: every move is a page, whatever the frames", 0, {3, 2, 1}, "P0",
       {{'n', "P1"}, {'n', "P2"}, {'p', "P1"}, {'p', "P0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openChapter(c.frames, c.mode);
    EXPECT_EQ(unit(), c.opened);
    for (const auto& [direction, expected] : c.moves) {
      move(direction);
      EXPECT_EQ(unit(), expected) << "after '" << direction << "'";
    }
    EXPECT_FALSE(view->isEndRecommend());
  }
}

TEST_F(NavigationTest, TallPageStepsDownToItsBottomAndBackUpToItsTop) {
  openChapter({-1, 0}, 1);
  ASSERT_TRUE(view->stepMode());
  std::vector<double> down{view->pageRect().origin.y};
  while (view->displayPageIndex() == 0 && down.size() < 20) {
    move('n');
    if (view->displayPageIndex() == 0) down.push_back(view->pageRect().origin.y);
  }
  ASSERT_EQ(view->displayPageIndex(), 1);
  const double height = 2400.0 * 320 / 300;
  ASSERT_GE(down.size(), 3u);
  EXPECT_EQ(down.front(), 0);
  EXPECT_NEAR(down.back(), 460 - height, 0.5) << "the last step shows the page's bottom";
  for (std::size_t i = 1; i < down.size(); ++i) EXPECT_LT(down[i], down[i - 1]);

  // Back from the next page: the tall page is entered at its bottom.
  move('p');
  ASSERT_EQ(view->displayPageIndex(), 0);
  std::vector<double> up{view->pageRect().origin.y};
  EXPECT_NEAR(up.front(), 460 - height, 0.5);
  while (view->pageRect().origin.y < 0 && up.size() < 20) {
    move('p');
    up.push_back(view->pageRect().origin.y);
  }
  EXPECT_EQ(up.back(), 0);
  for (std::size_t i = 1; i < up.size(); ++i) EXPECT_GT(up[i], up[i - 1]);
  EXPECT_EQ(view->displayPageIndex(), 0);
}

TEST_F(NavigationTest, PageModeEndsTheChapterAtItsLastPageEvenZoomed) {
  openChapter({2, 3}, 0);
  makeOnlyChapter();
  move('n');
  ASSERT_EQ(unit(), "P1");
  view->zoomInImage(2);
  UIDriver::finishAnimations();
  ASSERT_NE(view->paintRect().size.width, view->pageRect().size.width);
  move('n');
  EXPECT_TRUE(view->isEndRecommend());
  EXPECT_TRUE(recorder->has("pageEnd"));
}

TEST_F(NavigationTest, SliderJumpsToPagesOnDiskAndIgnoresTheCurrentOneAndOutOfRange) {
  openChapter({0, 0, 0, 0}, 0);
  const auto shown = view->currtImage();
  for (int ignored : {1, 0, -3, 5}) {
    view->jumpPage(ignored);
    EXPECT_EQ(view->displayPageIndex(), 0) << ignored;
    EXPECT_EQ(view->currtImage(), shown) << ignored;
  }
  view->jumpPage(4);
  ASSERT_TRUE(waitForDecodedPage());
  EXPECT_EQ(view->displayPageIndex(), 3);
  ASSERT_NE(view->currtImage(), nullptr);
  EXPECT_NE(view->currtImage(), shown);
  EXPECT_TRUE(view->readPageDic().contains("3"));
  EXPECT_FALSE(view->isPageJumpRequesting());
}

// ---- Decoding ahead ----

TEST_F(NavigationTest, NextPageIsDecodedAheadSoATurnDecodesNothingOnTheMainThread) {
  openChapter({0, 0, 0, 0}, 0);
  ASSERT_TRUE(waitFor([&] { return view->decodedAheadIndex() == 1; }));
  const int before = CartoonPlayView::mainThreadDecodeCount();
  move('n');
  EXPECT_EQ(view->displayPageIndex(), 1);
  ASSERT_NE(view->currtImage(), nullptr);
  EXPECT_EQ(view->currtImage()->size(), (CGSize{320, 480}));
  EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), before);

  ASSERT_TRUE(waitFor([&] { return view->decodedAheadIndex() == 2; }));
  move('n');
  EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), before);
  // Turning back: page 3 was ahead, so this turn decodes page 1 on a
  // worker; then the page before is the one decoded ahead.
  ASSERT_TRUE(waitFor([&] { return view->decodedAheadIndex() == 3; }));
  move('p');
  EXPECT_EQ(view->displayPageIndex(), 1);
  EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), before);
  ASSERT_TRUE(waitFor([&] { return view->decodedAheadIndex() == 0; }));
  move('p');
  EXPECT_EQ(view->displayPageIndex(), 0);
  EXPECT_EQ(CartoonPlayView::mainThreadDecodeCount(), before);

  view->freeAllInfo();
  EXPECT_EQ(view->decodedAheadIndex(), -1) << "dropped at a chapter change";
}

// A page file that went bad is unusable, not lost: each case has its own
// message when the page is due.
TEST_F(NavigationTest, UndecodablePageStillGivesTheQuitAlertWhenItIsDue) {
  struct Case {
    const char* name;
    bool removed;  // else overwritten with text
    std::string message;
  };
  for (const Case& c : {Case{"undecodable", false, NSLocalizedString(PageImageUnusableKey)},
                        Case{"removed", true, ChapterMissingText}}) {
    SCOPED_TRACE(c.name);
    openChapter({0, 0, 0}, 0);
    const auto page = std::filesystem::path(view->locationFilePath()) / ChapterDownloadItem::pageFileName(1);
    if (c.removed) {
      std::filesystem::remove(page);
    } else {
      writeText(page, "not an image");
    }
    move('n');  // to page 1, whose file went bad after the opening
    EXPECT_EQ(view->displayPageIndex(), 1);
    ASSERT_NE(UIAlertView::topVisibleAlert(), nullptr);
    EXPECT_EQ(UIAlertView::topVisibleAlert()->message(), c.message);
    UIAlertView::topVisibleAlert()->dismissWithClickedButtonIndex(-1, false);
    UIDriver::finishAnimations();
  }
  EXPECT_NE(NSLocalizedString(PageImageUnusableKey), PageImageUnusableKey) << "the text is in the bundle";
}

// ---- Autoplay ----

TEST_F(NavigationTest, AutoplayMovesEveryIntervalWhilePlayingOnly) {
  openChapter({0, 0, 0, 0, 0, 0, 0, 0}, 0);
  ASSERT_EQ(view->autoPlayMode(), 0);
  EXPECT_DOUBLE_EQ(view->intervalTime(), 3);
  UIDriver::wait(10);
  EXPECT_EQ(view->displayPageIndex(), 0) << "stopped";

  view->autoPlay();
  EXPECT_EQ(view->autoPlayMode(), 2);
  UIDriver::wait(2.9);
  EXPECT_EQ(view->displayPageIndex(), 0);
  UIDriver::wait(0.2);
  EXPECT_EQ(view->displayPageIndex(), 1) << "first move one interval after the play button";
  UIDriver::wait(3);
  EXPECT_EQ(view->displayPageIndex(), 2);

  view->pauseAutoPlay();
  UIDriver::wait(10);
  view->moveNext();
  EXPECT_EQ(view->displayPageIndex(), 2) << "paused: neither the timer nor a move goes on";

  view->stopAutoPlay();
  EXPECT_TRUE(recorder->has("revertPalyBtn"));
  view->setAutoPlayInterTime(5);
  EXPECT_EQ(view->autoPlayMode(), 0);
  UIDriver::wait(12);
  EXPECT_EQ(view->displayPageIndex(), 2) << "a new interval keeps autoplay stopped";

  view->autoPlay();
  UIDriver::wait(5.1);
  EXPECT_EQ(view->displayPageIndex(), 3);
  UIDriver::wait(4.8);
  EXPECT_EQ(view->displayPageIndex(), 3);
  UIDriver::wait(0.3);
  EXPECT_EQ(view->displayPageIndex(), 4) << "every 5 seconds";
}

TEST_F(NavigationTest, AutoplayIntervalComesFromTheUserDefault) {
  NSUserDefaults::standardUserDefaults().setDouble(8, "autoPlayInterval");
  openChapter({0, 0}, 0);
  EXPECT_DOUBLE_EQ(view->intervalTime(), 8);
  ASSERT_NE(view->autoPlayTimer(), nullptr);
  EXPECT_DOUBLE_EQ(view->autoPlayTimer()->timeInterval(), 8);
}

TEST_F(NavigationTest, ViewThatWentIsNeverCalledByItsTimerOrDelayedMove) {
  openChapter({0, 0, 0}, 0);
  view->autoPlay();
  std::weak_ptr<CartoonPlayView> weak = view;
  view->removeFromSuperview();
  view.reset();
  EXPECT_TRUE(weak.expired());
  UIDriver::wait(10);  // the timer and the delayed start find nothing to call
}

}  // namespace
