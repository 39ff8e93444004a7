// Chapter changes against the demo service: forward and backward with a
// given chapter list, a completely downloaded next chapter, the slide to and
// from the end-of-chapter page, the comic's first page, the chapter list
// asked of "/qz/comic" or read from the detail cache, and slider jumps to
// pages not fetched yet.

#include <algorithm>

#include "ReaderServiceTest.h"
#include "catalogue/detail/SummaryCache.h"
#include "common/NetworkFailedNotice.h"
#include "common/StatusBarNotificationManager.h"
#include "common/Utils.h"
#include "library/download/DownloadRecords.h"
#include "widgets/ProgressHUD.h"

namespace {

// Drives a reader view through chapter changes against the demo service and checks what it tells
// the recorder, which HUD labels show, and which chapter and page it ends on. Each test opens a
// chapter online at a zero-based page index, and most then hand over the chapter list and clear
// the recorder, so that only calls from the move under test count. A move changes the chapter id
// and title at once when the list is known, while pages, replies and animations come later, so the
// tests wait for those before checking them.
class ChapterChangeTest : public ReaderServiceTest {
 protected:
  // The first match counts. A call that was not recorded gives calls.size(), so it ranks behind
  // every recorded one: with two calls logged, a missing name gives 2.
  std::ptrdiff_t indexOf(const std::string& call) const {
    const auto& calls = recorder->calls;
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  }
  // Tests compare the whole vector, so a match also proves that no second HUD is stacked on the
  // window.
  std::vector<std::string> hudTexts() {
    std::vector<std::string> out;
    for (const auto& hud : ProgressHUD::allHUDsForView(window)) out.push_back(hud->labelText());
    return out;
  }
};

TEST_F(ChapterChangeTest, ForwardChangeReportsTheOldChapterThenStartsTheNextAtItsFirstPage) {
  // Index 9 is the chapter's last page, so a single moveNext() already leaves the chapter.
  openOnline("100101", 9);
  view->setChapterArray(chaptersOf1001());
  // The cache must hold something first, or the later check for 0 would pass without anything
  // being removed.
  ASSERT_GT(cachedPagesOf("100101"), 0);
  recorder->clear();

  view->moveNext();
  EXPECT_LT(indexOf("sendRecentReadReq:100101"), indexOf("setParentChapId:100102"))
      << "the progress report goes before the id changes";
  EXPECT_EQ(recorder->named("addEndRecommentView").size(), 1u) << "the end page is built once per chapter";
  // The recorder sees 1-based page numbers while displayPageIndex() is 0-based: setCurrPage:1 here
  // and index 0 below are the same page.
  EXPECT_TRUE(recorder->has("setCurrPage:1"));
  EXPECT_TRUE(recorder->has("setTitle:第2话 废弃港口"));
  // Nothing has been waited for yet, so the id, the seen pages and the cache must all have changed
  // inside moveNext() itself.
  EXPECT_EQ(view->chapterId(), "100102");
  EXPECT_TRUE(view->readPageDic().empty()) << "pages seen belong to the chapter left";
  EXPECT_EQ(cachedPagesOf("100101"), 0) << "the page cache goes with the chapter";
  EXPECT_EQ(hudTexts(), std::vector<std::string>{"正在加载下一集..."});

  ASSERT_TRUE(waitForPage());
  EXPECT_EQ(view->displayPageIndex(), 0);
  EXPECT_EQ(view->readType(), ReadTypeOnline);
  EXPECT_TRUE(view->keyRightFlag());
  EXPECT_TRUE(hudTexts().empty());
  // The new chapter asks whether a tip shows at its end.
  ASSERT_TRUE(waitFor([&] { return !readerRequests("/qz/lastpagealert").empty(); }));
  const Json alert = readerRequests("/qz/lastpagealert").back();
  // The field set is compared as a whole, so an extra field fails too. No login provider is set in
  // this test, and the uid goes out as "0".
  EXPECT_EQ(alert["fields"], fields({{"phone_mark", Utils::getIphoneUDID()},
                                     {"uid", "0"},
                                     {"source", PostSourceTag},
                                     {"chapterId", "100102"},
                                     {"comicId", "1001"}}));
}

TEST_F(ChapterChangeTest, BackwardChangeOpensThePreviousChapterAtItsFirstPage) {
  // Index 0 makes the first movePrevious() leave the chapter. The previous one then opens at index
  // 0 as well, not at its last page.
  openOnline("100102", 0);
  view->setChapterArray(chaptersOf1001());
  recorder->clear();
  view->movePrevious();
  EXPECT_LT(indexOf("sendRecentReadReq:100102"), indexOf("setParentChapId:100101"));
  EXPECT_LT(indexOf("setTitle:第1话 出发"), indexOf("setCurrPage:1"));
  EXPECT_EQ(hudTexts(), std::vector<std::string>{"正在加载上一集..."});
  ASSERT_TRUE(waitForPage());
  EXPECT_EQ(view->chapterId(), "100101");
  EXPECT_EQ(view->displayPageIndex(), 0);
  EXPECT_TRUE(view->keyRightFlag()) << "a chapter change always starts moving forward";
}

TEST_F(ChapterChangeTest, CompletelyDownloadedNextChapterOpensFromItsFolder) {
  // The record is built from the top down: shelf item, then book, then chapter record, each made
  // from the one before. The folder path comes from the last.
  auto shelfItem = BookshelfManager::sharedManager()->generateItemWithJsonObj(
      Json{{"id", "s1001"}, {"comic_id", "1001"}, {"name", "星河旅人"}, {"chapter_num", 3}, {"create_time", 1000}},
      false);
  auto book = DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem);
  ASSERT_TRUE(book);
  auto record = DownloadRecords::queryAndGenerateChapterItemWithBookItem(book, 2, "100102", "第2话 废弃港口",
                                                                         descriptionUrl("1001", "100102"), 4);
  ASSERT_TRUE(record);
  const std::string folder = record.actualDownloadDirectoryPath();
  // The page count and the two page entries must agree with the two image files written below;
  // maxPage() is expected to give the same 2.
  writeText(std::filesystem::path(folder) / "info.bin",
            Json{{"header", {{"pageNum", 2}}},
                 {"page", Json::array({Json{{"mobileImgWidth", 160}, {"mobileImgHeight", 240}},
                                       Json{{"mobileImgWidth", 160}, {"mobileImgHeight", 240}}})}}
                .dump());
  for (int i = 0; i < 2; ++i) writeFile(std::filesystem::path(folder) / ChapterDownloadItem::pageFileName(i), pagePng(160, 240));

  // The chapter-read report's points notice would take the same bar.
  StatusBarNotificationManager::writeValue(false, StatusBarNotificationIntegralKey);
  openOnline("100101", 9);
  view->setChapterArray(chaptersOf1001());
  recorder->clear();
  view->moveNext();
  UIDriver::finishAnimations();
  EXPECT_EQ(recorder->named("addEndRecommentView").size(), 1u);
  EXPECT_EQ(view->readType(), ReadTypeDownloaded);
  EXPECT_EQ(view->locationFilePath(), folder);
  EXPECT_EQ(view->maxPage(), 2);
  ASSERT_NE(view->currtImage(), nullptr);
  EXPECT_EQ(BottomStatusBar::shared()->text(), "您现在观看的是:第2话 废弃港口");
  // With no page of the new chapter requested, the image shown can only have come from the folder.
  EXPECT_TRUE(pagesRequested("100102").empty());
}

TEST_F(ChapterChangeTest, PastTheLastChapterTheViewSlidesAsideAndABackwardMoveBringsItBack) {
  openOnline("100103", 9);
  view->setChapterArray(chaptersOf1001());
  // Autoplay is started so that the later check for mode 0 shows that the slide stopped it.
  view->autoPlay();
  view->moveNext();
  UIDriver::finishAnimations();
  EXPECT_EQ(view->frame().origin.x, 25 - 320) << "25 points stay in sight";
  EXPECT_TRUE(view->isEndRecommend());
  EXPECT_TRUE(recorder->has("pageEnd"));
  EXPECT_TRUE(recorder->has("showEndView:YES"));
  EXPECT_FALSE(view->endShadowView()->isHidden());
  EXPECT_EQ(view->autoPlayMode(), 0);
  EXPECT_EQ(view->chapterId(), "100103");

  // This move only undoes the slide, so the index stays 9 instead of going to 8.
  view->movePrevious();
  UIDriver::finishAnimations();
  EXPECT_EQ(view->frame().origin.x, 0);
  EXPECT_FALSE(view->isEndRecommend());
  EXPECT_TRUE(recorder->has("showEndView:NO"));
  EXPECT_TRUE(recorder->has("recommendViewBack"));
  EXPECT_TRUE(view->endShadowView()->isHidden());
  EXPECT_EQ(view->displayPageIndex(), 9) << "coming back is not a move";
  // The comment count is asked again on the way back.
  ASSERT_TRUE(waitFor([&] { return !readerRequests("/qz/comment_count/").empty(); }));
  const std::string path = readerRequests("/qz/comment_count/").back()["path"];
  // rfind with position 0 is a prefix test; whatever follows the last slash is left open.
  EXPECT_EQ(path.rfind("/qz/comment_count/1001/0/", 0), 0u) << path;
}

TEST_F(ChapterChangeTest, FirstPageOfTheFirstChapterShowsANoticeForOneSecondAndStopsAutoplay) {
  openOnline("100101", 0);
  // A page fetched ahead hides every overlay when it arrives: let them all come.
  settle();
  view->setChapterArray(chaptersOf1001());
  view->autoPlay();
  // Cleared after autoPlay(), so the recorded button reset can only come from the move.
  recorder->clear();
  view->movePrevious();
  EXPECT_EQ(hudTexts(), std::vector<std::string>{"这是第一页哦~"});
  EXPECT_EQ(view->autoPlayMode(), 0);
  EXPECT_TRUE(recorder->has("revertPalyBtn"));
  EXPECT_EQ(view->chapterId(), "100101");
  // The two waits bracket the one second: the notice is still up after 0.9 and gone after 1.1.
  // Finishing the animations each time keeps a running fade from blurring the count.
  UIDriver::wait(0.9);
  UIDriver::finishAnimations();
  EXPECT_EQ(hudTexts().size(), 1u);
  UIDriver::wait(0.2);
  UIDriver::finishAnimations();
  EXPECT_TRUE(hudTexts().empty());
}

// ---- The chapter list ----

TEST_F(ChapterChangeTest, WithoutAListTheReaderAsksForItWithTheIdAndTheUserOnly) {
  openOnline("100101", 9);
  view->moveNext();
  // The move cannot finish without a list, so it leaves a request in flight; the chapter id
  // changes only once the reply has arrived.
  ASSERT_NE(view->summaryReq(), nullptr);
  ASSERT_TRUE(waitFor([&] { return view->chapterId() == "100102"; }));
  ASSERT_EQ(comicRequests().size(), 1u);
  EXPECT_EQ(comicRequests()[0]["fields"], fields({{"id", "1001"}, {"uid", "0"}}));
  EXPECT_EQ(view->chapterArray().size(), 3u);
  EXPECT_EQ(view->chapterArray()[1].chapterName(), "第2话 废弃港口");
  ASSERT_TRUE(waitForPage());
}

TEST_F(ChapterChangeTest, ListsThatYieldNoChapterOrFailTakeTheirOwnWays) {
  struct Case {
    const char* name;
    const char* mode;    // the "/qz/comic" switch
    bool stored;         // a detail reply in the detail cache
    const char* chapter;  // the chapter afterwards
    bool notice;         // the network notice
  };
  const std::vector<Case> cases = {
      {"an answer without chapters asks nothing more", "empty", false, "100101", false},
      {"a reply that is not JSON uses the stored list", "garbage", true, "100102", false},
      {"a reply that is not JSON and no stored list: the notice", "garbage", false, "100101", true},
  };
  Data storedReply;
  {
    // The stored list needs just the chapter being left and the one after it.
    const std::string body = Json{{"chapter_data", {{"chapter_name", Json::array({
                                                        Json{{"chapter_id", "100101"}, {"chapter_name_q", "一"}},
                                                        Json{{"chapter_id", "100102"},
                                                             {"chapter_name_q", "二"},
                                                             {"JsonUrl", descriptionUrl("1001", "100102")}},
                                                    })}}}}
                                 .dump();
    storedReply.assign(body.begin(), body.end());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/catalogue_requests/clear").ok());
    setSwitch("comic_mode", c.mode);
    // Without this, the list stored for the second case would still be there in the third and the
    // chapter would change instead of the notice showing.
    SummaryCache::deleteSummaryCache(std::string("1001"));
    if (c.stored) SummaryCache::writeSummayData(std::string("1001"), storedReply);
    NetworkFailedNotice::shared().resetForTesting();
    openOnline("100101", 9);
    view->moveNext();
    // The request pointer goes back to null on every outcome, so this wait also ends for garbage
    // and empty replies.
    ASSERT_TRUE(waitFor([&] { return view->summaryReq() == nullptr; }));
    // Gives a late notice or a second request time to turn up before the checks that expect none.
    UIDriver::wait(0.6);
    EXPECT_EQ(view->chapterId(), c.chapter);
    EXPECT_EQ(NetworkFailedNotice::shared().isShowing(), c.notice);
    EXPECT_EQ(comicRequests().size(), 1u) << "no request of its own accord";
    // Checked only where the chapter stays, because a chapter change puts up a loading HUD of its
    // own.
    if (std::string(c.chapter) == "100101") {
      EXPECT_EQ(view->myHud(), nullptr) << "no waiting view left behind";
    }
    if (std::string(c.mode) == "empty") {
      // The next move past the end asks again.
      view->moveNext();
      ASSERT_TRUE(waitFor([&] { return view->summaryReq() == nullptr; }));
      EXPECT_EQ(comicRequests().size(), 2u);
    }
    view.reset();
  }
}

// ---- Slider ----

TEST_F(ChapterChangeTest, SliderJumpToAPageNotFetchedWaitsForItAndShowsIt) {
  openOnline("100101", 6);
  settle();
  // A page already on disk would not need the wait that this test is about.
  ASSERT_FALSE(view->pageFileOnDisk(2));
  // The slider counts from 1, so 3 means index 2, the same page as in the check above.
  view->jumpPage(3);
  EXPECT_TRUE(view->isPageJumpRequesting());
  ASSERT_NE(view->myHud(), nullptr) << "the waiting view";
  EXPECT_EQ(view->currtImage(), nullptr);
  view->moveNext();
  EXPECT_EQ(view->displayPageIndex(), 2) << "no move while the jump's page is fetched";
  ASSERT_TRUE(waitFor([&] { return !view->isPageJumpRequesting() && view->currtImage() != nullptr; }));
  EXPECT_EQ(view->displayPageIndex(), 2);
  EXPECT_EQ(view->myHud(), nullptr);
  // A page reached by a jump counts as seen; the keys are the 0-based indexes written as text.
  EXPECT_TRUE(view->readPageDic().contains("2"));
}

}  // namespace
