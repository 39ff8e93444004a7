// The last-page alert and the chapter-end tip view, and the chapter-read
// report, against the demo service.

#include "ReaderServiceTest.h"
#include "common/StatusBarNotificationManager.h"
#include "common/Utils.h"
#include "host/HostRenderer.h"

namespace {

// Checks what a move past a chapter's last page does: show the tip view, change the chapter at
// once, or slide to the end page and send the chapter-read report. The first fixture opens the
// last page with the last-page alert already answered, because that answer picks between the tip
// view and the change. The second adds a downloaded chapter that is the comic's only one, so
// moving past its end has no chapter to go to. For both requests the view holds a pointer that is
// null again once the request is over, and the tests wait on that.
class LoggedInUser : public LoginStateProvider {
 public:
  std::string userID() const override { return "77"; }
  std::string userToken() const override { return "tok"; }
};

class ChapterEndTest : public ReaderServiceTest {
 protected:
  // Opens the last page of the first chapter with the chapter list, after
  // the last-page alert has been answered.
  void openLastPageAfterAlert() {
    openOnline("100101", 9);
    view->setChapterArray(chaptersOf1001());
    view->sendChapEndTipRequest();
    ASSERT_NE(view->chapEndTipReq(), nullptr);
    // needEndChapTips() is settled only once the reply is handled, so a move made earlier could
    // not be judged by it.
    ASSERT_TRUE(waitFor([&] { return view->chapEndTipReq() == nullptr; }));
  }
  // Counts the direct subviews that hold a tip panel instead of trusting endChapTipView(), which
  // can point to one view only and would not reveal a second.
  int tipViews() const {
    int count = 0;
    for (const auto& sub : view->subviews()) count += sub->viewWithTag(CartoonPlayView::kTipPanelTag) ? 1 : 0;
    return count;
  }
  // Needs a tip view on screen. The tests also use it to find the panel, not just the buttons.
  UIView::Ptr tipButton(int tag) { return view->endChapTipView()->viewWithTag(tag); }
};

TEST_F(ChapterEndTest, LastPageAlertDecidesBetweenTheTipViewAndAnImmediateChange) {
  struct Case {
    const char* mode;
    bool tip;
  };
  // Only an answer of "0" turns the tip off; a missing, unreadable or failed answer counts as yes.
  for (const Case& c : std::vector<Case>{{"0", false}, {"1", true}, {"missing", true}, {"garbage", true},
                                          {"error", true}}) {
    SCOPED_TRACE(c.mode);
    // Set before the helper runs, since the helper is what sends the alert request.
    setSwitch("lastpage_mode", c.mode);
    openLastPageAfterAlert();
    EXPECT_EQ(view->needEndChapTips(), c.tip);
    view->autoPlay();
    recorder->clear();
    view->moveNext();
    if (!c.tip) {
      EXPECT_EQ(view->endChapTipView(), nullptr);
      EXPECT_EQ(view->chapterId(), "100102");
    } else {
      ASSERT_NE(view->endChapTipView(), nullptr);
      EXPECT_EQ(view->chapterId(), "100101");
      EXPECT_EQ(view->autoPlayMode(), 0);
      EXPECT_TRUE(recorder->has("setTCControlBtnEnable:NO"));
      // The panel keeps its size, centred in the page view.
      const CGRect panel = tipButton(CartoonPlayView::kTipPanelTag)->frame();
      // 160 and 230 are the middle of a page view of 320 x 460 points.
      EXPECT_DOUBLE_EQ(panel.origin.x + panel.size.width / 2, 160);
      EXPECT_DOUBLE_EQ(panel.origin.y + panel.size.height / 2, 230);
      const auto shown = view->endChapTipView();
      view->moveNext();
      EXPECT_EQ(view->endChapTipView(), shown);
      EXPECT_EQ(tipViews(), 1) << "a second move past the end adds no second tip view";
    }
    view.reset();
  }
}

TEST_F(ChapterEndTest, TipViewButtonsCloseShareCommentAndPlayTheNextChapter) {
  setSwitch("lastpage_mode", "1");
  openLastPageAfterAlert();
  view->moveNext();
  ASSERT_NE(view->endChapTipView(), nullptr);
  UIDriver::finishAnimations();
  {
    // A headless shot: the white panel over the dimmed page.
    const std::string path = std::string(KL_BINARY_DIR) + "/screens/reader/end-chapter-tip.png";
    ASSERT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
    auto shot = UIImage::imageWithContentsOfFile(path);
    ASSERT_NE(shot, nullptr);
    // The shot has two pixels per point and the page view starts 20 points down, so point (50,
    // 230) of the view is pixel (100, 500).
    const RGBA8 panel = shot->CGImage()->pixelAt(2 * 50, 2 * (20 + 230));
    // The channel sum must exceed 720 out of 765, which only a nearly white pixel reaches.
    EXPECT_GT(panel.r + panel.g + panel.b, 3 * 240);
  }

  UIDriver::tap(tipButton(CartoonPlayView::kTipShareTag));
  UIDriver::tap(tipButton(CartoonPlayView::kTipCommentTag));
  UIDriver::wait(0.5);
  EXPECT_TRUE(recorder->has("myShareBtnPress"));
  EXPECT_TRUE(recorder->has("myCommentBtnPress"));
  EXPECT_EQ(view->displayPageIndex(), 9) << "the page view took none of these taps";

  // Turned to landscape, the tip view follows with its panel centred.
  view->viewRotationFromInterfaceOrientation(3);
  UIDriver::finishAnimations();
  EXPECT_EQ(view->endChapTipView()->frame(), view->bounds());
  const CGRect panel = tipButton(CartoonPlayView::kTipPanelTag)->frame();
  EXPECT_DOUBLE_EQ(panel.origin.x + panel.size.width / 2, view->bounds().size.width / 2);
  EXPECT_DOUBLE_EQ(panel.origin.y + panel.size.height / 2, view->bounds().size.height / 2);
  // The tip view must still be frontmost after the turn, or the page view could cover its buttons.
  EXPECT_EQ(view->subviews().back(), view->endChapTipView());
  view->viewRotationFromInterfaceOrientation(1);
  UIDriver::finishAnimations();

  UIDriver::tap(tipButton(CartoonPlayView::kTipCloseTag));
  EXPECT_EQ(view->endChapTipView(), nullptr);
  EXPECT_TRUE(recorder->has("setTCControlBtnEnable:YES"));
  EXPECT_EQ(tipViews(), 0);

  // Closing the tip leaves the chapter and the alert's answer as they were, so the next move past
  // the end brings the tip back.
  view->moveNext();
  ASSERT_NE(view->endChapTipView(), nullptr);
  UIDriver::tap(tipButton(CartoonPlayView::kTipNextChapterTag));
  EXPECT_EQ(view->endChapTipView(), nullptr);
  EXPECT_EQ(view->chapterId(), "100102");
  ASSERT_TRUE(waitForPage());
}

// ---- Chapter-read report ----

class ChapterReadReportTest : public ChapterEndTest {
 protected:
  // A downloaded chapter "c20" of twenty pages, the comic's only chapter.
  void openTwentyPages(int startPage) {
    Json pages = Json::array();
    std::vector<Data> images;
    for (int i = 0; i < 20; ++i) {
      pages.push_back(Json{{"mobileImgWidth", 64}, {"mobileImgHeight", 96}});
      images.push_back(pagePng(64, 96));
    }
    // The counter gives each opening a folder of its own, "twenty1", "twenty2" and so on, so no
    // case reads pages written for another.
    const std::string folder = writeChapterFolder(pages, images, "twenty" + std::to_string(++opened_));
    makeView(startPage);
    view->setBookId("b9");
    view->setChapterId("c20");
    SummaryChapterItem only;
    only.setChapterId("c20");
    // With a single entry there is no next chapter, and moving on from page 20 leads to the end
    // page.
    view->setChapterArray({only});
    view->showLocalComicContent(folder);
    ASSERT_TRUE(waitForShownOrAlert());
  }
  int opened_ = 0;
};

TEST_F(ChapterReadReportTest, ReportIsSentWhenEveryPageFromTheOpeningOneWasSeen) {
  struct Case {
    const char* name;
    int startPage;
    int jumpTo;  // a slider jump (1-based) after the first move, 0: none
    bool loggedIn;
    bool pointsSwitch;
    bool sent;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"opened at page 5 of 20 and read to the end", 4, 0, false, true, true, "完整阅读一个漫画章节，积分+5"},
      {"a page skipped by the slider", 0, 4, false, true, false, ""},
      {"logged in, the points notice switched off", 4, 0, true, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/reader_requests/clear").ok());
    BottomStatusBar::shared()->resetForTesting();
    LoginState::setProvider(c.loggedIn ? std::make_shared<LoggedInUser>() : nullptr);
    StatusBarNotificationManager::writeValue(c.pointsSwitch, StatusBarNotificationIntegralKey);
    openTwentyPages(c.startPage);
    // Only pages from the opening one onwards have to be seen: opened at index 4, that is 20 - 4 =
    // 16.
    EXPECT_EQ(view->shouldReadPageNo(), 20 - c.startPage);
    // Each page is shown (decoded on a worker) before the next move.
    auto next = [&] {
      view->moveNext();
      EXPECT_TRUE(waitForDecodedPage());
    };
    next();
    // In the skipping case the first move goes from index 0 to 1 and the jump to page 4 lands on
    // index 3. Index 2 is never shown, so no report may go out.
    if (c.jumpTo) {
      view->jumpPage(c.jumpTo);
      ASSERT_TRUE(waitForDecodedPage());
    }
    while (view->displayPageIndex() < 19) next();
    view->moveNext();
    EXPECT_TRUE(view->isEndRecommend());
    if (!c.sent) {
      // The request is created within the move itself, so its absence can be checked without
      // waiting.
      EXPECT_EQ(view->compleReadReq(), nullptr);
    } else {
      ASSERT_NE(view->compleReadReq(), nullptr);
      ASSERT_TRUE(waitFor([&] { return view->compleReadReq() == nullptr; }));
      const auto reports = readerRequests("/phclient/chapterend");
      ASSERT_EQ(reports.size(), 1u);
      // Without a login this report sends an empty userid and status "0".
      const std::string uid = c.loggedIn ? "77" : "";
      EXPECT_EQ(reports[0]["fields"], fields({{"userid", uid},
                                              {"chapterid", "c20"},
                                              {"status", c.loggedIn ? "1" : "0"},
                                              {"phone_mark", Utils::getIphoneUDID()}}));
    }
    // An empty text has two causes here: no report was sent, or it was sent with the points notice
    // switched off.
    EXPECT_EQ(BottomStatusBar::shared()->text(), c.notice);
    view.reset();
  }
}

TEST_F(ChapterReadReportTest, ReportIsSentOnEveryMovePastTheEnd) {
  // Opened at index 18, one move shows the last page and completes the reading.
  openTwentyPages(18);
  view->setChapterArray({});
  view->moveNext();
  ASSERT_TRUE(waitForDecodedPage());
  for (int i = 0; i < 2; ++i) {
    view->moveNext();
    ASSERT_NE(view->compleReadReq(), nullptr) << i;
    // With the list emptied, a move past the end may ask for it as well. Both requests must be
    // over before the next move, so that the pointer checked there belongs to a new report.
    ASSERT_TRUE(waitFor([&] { return view->compleReadReq() == nullptr && view->summaryReq() == nullptr; }));
  }
  EXPECT_EQ(readerRequests("/phclient/chapterend").size(), 2u);
}

}  // namespace
