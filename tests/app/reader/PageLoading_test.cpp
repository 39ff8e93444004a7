// Opening a chapter online (checked at the demo service), from a download
// folder and from imported images; the page cache and its names.

#include <set>

#include "ReaderTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "library/download/ChapterDownloadItem.h"

namespace fs = std::filesystem;

namespace {

// Read from the bundle as the app's own text, so a change of its wording does not break the tests.
std::string netFailedText() { return NSBundle::mainBundle().localizedString("NetFailed"); }

std::string cacheFolder() { return (fs::path(NSStringAdditions::cachePath()) / "ComicImgCache").string(); }

// Book, chapter and zero-based page index joined by underscores, as in 1001_100101_5. The tests
// use it both to look for pages and to plant pages before a chapter is opened.
std::string cacheFile(const std::string& book, const std::string& chapter, int index) {
  return cacheFolder() + "/" + book + "_" + chapter + "_" + std::to_string(index);
}

// A fixed user, whose ID has to turn up as the uid field of the description request.
class LoggedIn : public LoginStateProvider {
 public:
  std::string userID() const override { return "77"; }
  std::string userToken() const override { return "tok"; }
};

// Runs against the local demo service, whose log tells which requests the view really made. Query
// parameters on the description URL make the service misbehave in a chosen way.
class OnlineLoadingTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    startService();
  }
  void TearDown() override {
    // The provider is shared by the whole process; left in place, it would make later tests run as
    // a logged-in user.
    LoginState::setProvider(nullptr);
    ReaderTest::TearDown();
  }
  // The IDs are set before the content is asked for, because the names of cached pages are built
  // from them. startPage counts from zero.
  void open(const std::string& chapterId, int startPage, const std::string& query = "",
            const std::string& comicId = "1001") {
    makeView(startPage);
    view->setBookId(comicId);
    view->setChapterId(chapterId);
    view->showComicContent(descriptionUrl(comicId, chapterId, query), false);
  }
  bool waitForAlert() {
    return waitFor([] { return UIAlertView::topVisibleAlert() != nullptr; });
  }
};

TEST_F(OnlineLoadingTest, ChapterLoadsFromTheStartPageOnwardOnePageAtATimeSkippingCachedPages) {
  LoginState::setProvider(std::make_shared<LoggedIn>());
  // Pages 5 and 6 are in the page cache already.
  const Data cached = pageJpeg(160, 240);
  writeFile(cacheFile("1001", "100101", 5), cached);
  writeFile(cacheFile("1001", "100101", 6), cached);

  open("100101", 3);
  EXPECT_TRUE(view->isLoading());
  // Both conditions are needed: the index reaches 9, the last of ten pages, while the request for
  // that page may still be running.
  ASSERT_TRUE(waitFor([&] { return view->downloadPageIndex() == 9 && !view->imageDLoadReq(); }));
  settle();

  // The order matters too: the page on display comes first, then the ones after it. 5 and 6 are
  // passed over as cached, and 0 to 2, before the start page, are not asked for.
  EXPECT_EQ(pagesRequested("100101"), (std::vector<int>{3, 4, 7, 8, 9}));
  const Json log = serviceLog();
  ASSERT_EQ(log["descriptions"].size(), 1u);
  const Json& request = log["descriptions"][0];
  EXPECT_EQ(request["method"], "POST");
  // The whole list is compared, so an added, missing or reordered field fails.
  EXPECT_EQ(request["fields"], (Json::array({{"phone_mark", Utils::getIphoneUDID()}, {"uid", "77"}, {"source", "appiphone"}})));
  bool referer = false;
  for (const auto& header : request["headers"]) {
    if (header[0] == "referer") referer = header[1] == NSBundle::mainBundle().buildSetting("KLApiHost");
  }
  EXPECT_TRUE(referer);

  for (int i = 3; i < 10; ++i) EXPECT_TRUE(fs::exists(cacheFile("1001", "100101", i))) << i;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(cacheFile("1001", "100101", i))) << i;
  // Still 160 wide: had the page been fetched again, the header would say 1600.
  EXPECT_EQ(ImageCodec::readHeader(*NSFileManager::defaultManager().contentsAtPath(cacheFile("1001", "100101", 5)))->width,
            160);  // a cached page is not fetched again

  // The page on display arrived and is shown.
  EXPECT_FALSE(view->isLoading());
  ASSERT_NE(view->currtImage(), nullptr);
  EXPECT_EQ(view->currtImage()->size(), (CGSize{1600, 2400}));
  // Just the page on display counts as read, not the six others that are in the cache by now.
  EXPECT_EQ(view->readPageDic(), (Json{{"3", "yes"}}));
  EXPECT_EQ(recorder->calls.front(), "setHidePageLabel:YES");
  EXPECT_TRUE(recorder->has("setSliderMaxPage:10"));
  EXPECT_TRUE(recorder->has("setHidePageLabel:NO"));
  // The number reported is one higher than the page index: 4 for the start page at index 3, 10 for
  // the last page.
  EXPECT_TRUE(recorder->has("downloadCachePage:4"));
  EXPECT_TRUE(recorder->has("downloadCachePage:10"));
  EXPECT_EQ(UIAlertView::topVisibleAlert(), nullptr);
}

TEST_F(OnlineLoadingTest, BrokenPageOnDisplayIsAskedThreeMoreTimesThenTheQuitAlertLeavesTheReader) {
  open("100102", 0, "?brokenPage=0");
  ASSERT_TRUE(waitForAlert());
  // The log holds 9999 for a request for the broken page: the first try and three more.
  EXPECT_EQ(pagesRequested("100102"), (std::vector<int>{9999, 9999, 9999, 9999}));
  auto alert = UIAlertView::topVisibleAlert();
  EXPECT_EQ(alert->message(), netFailedText());
  EXPECT_EQ(alert->tag(), CartoonPlayView::kQuitAlertTag);
  EXPECT_TRUE(recorder->has("showTCControlView:NO"));
  EXPECT_TRUE(recorder->has("setTCControlBtnEnable:NO"));
  // The count of tries is back at zero once the view has given up.
  EXPECT_EQ(view->imgReqCount(), 0);
  // The 404 body never lands in the cache.
  EXPECT_FALSE(fs::exists(cacheFile("1001", "100102", 0)));
  EXPECT_EQ(view->currtImage(), nullptr);

  // The alert alone must not leave the reader; that takes the press on its button.
  EXPECT_FALSE(recorder->has("myDirBtnPress"));
  ASSERT_TRUE(UIDriver::pressAlertButton(0));
  EXPECT_TRUE(recorder->has("myDirBtnPress"));
}

TEST_F(OnlineLoadingTest, FailureWhileFetchingAheadStopsSilently) {
  open("100103", 0, "?brokenPage=5");
  // Nine requests are five good pages and four tries for page 5. Settling afterwards gives a tenth
  // request the time to appear, which the exact list would then reject.
  ASSERT_TRUE(waitFor([&] { return pagesRequested("100103").size() >= 9; }));
  settle();
  EXPECT_EQ(pagesRequested("100103"), (std::vector<int>{0, 1, 2, 3, 4, 9999, 9999, 9999, 9999}));
  EXPECT_EQ(UIAlertView::topVisibleAlert(), nullptr);
  EXPECT_FALSE(fs::exists(cacheFile("1001", "100103", 5)));
  ASSERT_NE(view->currtImage(), nullptr);  // the page on display stays
  EXPECT_EQ(view->displayPageIndex(), 0);
}

// Whatever is wrong with the description, the outcome has to be the same: an alert, controls set
// back to a chapter of one page, and no request for a page image.
TEST_F(OnlineLoadingTest, DescriptionsThatCannotBeShownTakeTheFailurePath) {
  struct Case {
    const char* name;
    std::string chapterId;
    std::string query;
    int startPage;
  };
  const std::vector<Case> cases = {
      {"error status with a description body", "100101", "?status=500", 0},
      {"not JSON", "100101", "?notJson=1", 0},
      {"no such chapter (404)", "999999", "", 0},
      {"page on display without an image URL", "100102", "?noUrlPage=2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder outlives a case, so old calls are cleared before the next one is judged.
    recorder->calls.clear();
    // The service log grows over all cases; comparing with the count taken here shows that this
    // case fetched no page.
    const std::size_t pagesBefore = serviceLog()["pages"].size();
    open(c.chapterId, c.startPage, c.query);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(UIAlertView::topVisibleAlert()->message(), netFailedText());
    EXPECT_FALSE(view->isLoading());
    // The last six calls, in order: the loading view goes first, then the labels and the slider
    // are reset, and the controls are shown last.
    const std::vector<std::string> tail(recorder->calls.end() - 6, recorder->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"disappearLoadingView", "setTCLabel:0", "setCurrPage:1", "setSliderMaxPage:1",
                                              "downloadCachePage:0", "showTCControlView:NO"}));
    EXPECT_EQ(serviceLog()["pages"].size(), pagesBefore);
    // An alert left standing would end the next case's wait before its own failure has happened.
    UIAlertView::topVisibleAlert()->dismissAnimated(false);
    view->removeFromSuperview();
  }
}

// The page on display is good at first, so opening succeeds and the missing URL matters only once
// the reader gets to that page.
TEST_F(OnlineLoadingTest, APageWithoutAnImageUrlReachedLaterTakesTheFailurePath) {
  // Page index 2 of the chapter has a number where its image URL belongs.
  struct Case {
    const char* name;
    int startPage;
    std::function<void(CartoonPlayView&)> reach;
  };
  // All three ways end on index 2: two moves from 0, one move back from 3, and a jump to 3, since
  // jumpPage counts from one.
  const std::vector<Case> cases = {
      {"forward moves", 0,
       [](CartoonPlayView& v) {
         for (int i = 0; i < 2; ++i) v.moveNext();
       }},
      {"a backward move", 3, [](CartoonPlayView& v) { v.movePrevious(); }},
      {"a slider jump", 0, [](CartoonPlayView& v) { v.jumpPage(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open("100102", c.startPage, "?noUrlPage=2");
    ASSERT_TRUE(waitFor([&] { return view->currtImage() != nullptr && !view->isLoading(); }));
    settle();
    view->setReadMode(0);  // one move, one page
    c.reach(*view);
    EXPECT_EQ(view->displayPageIndex(), 2);
    // Read without waiting: the alert has to be up by the time the move returns.
    auto alert = UIAlertView::topVisibleAlert();
    ASSERT_NE(alert, nullptr) << "no waiting on a page that never comes";
    EXPECT_EQ(alert->message(), netFailedText());
    EXPECT_EQ(view->myHud(), nullptr);
    EXPECT_FALSE(view->isPageJumpRequesting());
    EXPECT_FALSE(view->isLoading());
    alert->dismissAnimated(false);
    view->removeFromSuperview();
  }
}

// 25 is past the end of eight pages, so the start is pulled back to index 7. Nothing follows that
// page, which is why it is the one page requested.
TEST_F(OnlineLoadingTest, StartPagePastTheEndShowsTheLastPage) {
  open("100201", 25, "", "1002");  // eight pages
  ASSERT_TRUE(waitFor([&] { return view->currtImage() != nullptr; }));
  settle();
  EXPECT_EQ(view->displayPageIndex(), 7);
  EXPECT_EQ(view->shouldReadPageNo(), 1);
  EXPECT_EQ(pagesRequested("100201"), std::vector<int>{7});
}

TEST_F(OnlineLoadingTest, PagesTheDownloadQueueHoldsAreReadFromItsFolder) {
  const std::string folder = ChapterDownloadItem::downloadDirectoryPathWithChapterId("100101");
  // Files for pages 2 and 4 are in the download folder before the chapter is opened online, so the
  // requests must leave out both the opening page and one reached while fetching ahead.
  writeFile(fs::path(folder) / ChapterDownloadItem::pageFileName(2), pageJpeg(160, 240));
  writeFile(fs::path(folder) / ChapterDownloadItem::pageFileName(4), pageJpeg(160, 240));
  open("100101", 2);
  ASSERT_TRUE(waitFor([&] { return view->downloadPageIndex() == 9 && !view->imageDLoadReq(); }));
  settle();
  EXPECT_EQ(pagesRequested("100101"), (std::vector<int>{3, 5, 6, 7, 8, 9}));
  ASSERT_NE(view->currtImage(), nullptr);
  // The small size shows that the page came from the folder and not from the service.
  EXPECT_EQ(view->currtImage()->size(), (CGSize{160, 240}));
  // A page read from the download folder is not copied into the page cache.
  EXPECT_FALSE(fs::exists(cacheFile("1001", "100101", 2)));
}

// ---- Download folders ----

class FolderLoadingTest : public ReaderTest {};

TEST_F(FolderLoadingTest, FoldersThatCannotBeShownGiveTheChapterMissingAlert) {
  const Json onePage = Json::array({Json{{"frameNum", 0}}});
  struct Case {
    const char* name;
    // A function, so that a folder is written when its own case runs and not while the table is
    // built.
    std::function<std::string()> folder;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"no info.bin", [&] { return (home() / "empty").string(); }, true},
      {"info.bin not JSON",
       [&] {
         const auto f = home() / "notjson";
         writeText(f / "info.bin", "<html>");
         return f.string();
       },
       true},
      {"no page in info.bin", [&] { return writeChapterFolder(Json::array(), {}, "nopage"); }, true},
      {"page file missing", [&] { return writeChapterFolder(onePage, {}, "missing"); }, true},
      {"page file not an image", [&] { return writeChapterFolder(onePage, {Data{'n', 'o', 'p', 'e'}}, "garbage"); }, true},
      {"whole chapter", [&] { return writeChapterFolder(onePage, {pagePng(64, 96)}, "good"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls.clear();
    makeView();
    // Runs in every round; a folder that exists already is no error.
    fs::create_directories(home() / "empty");
    view->showLocalComicContent(c.folder());
    ASSERT_TRUE(waitForShownOrAlert());
    auto alert = UIAlertView::topVisibleAlert();
    // Checks both directions: a lost chapter must raise the alert, and the whole one must not.
    ASSERT_EQ(alert != nullptr, c.lost);
    EXPECT_EQ(recorder->calls.front(), "addEndRecommentView");
    if (c.lost) {
      // The text says that the downloaded chapter is lost.
      EXPECT_EQ(alert->message(), "下载的章节丢失");
      EXPECT_EQ(view->currtImage(), nullptr);
      alert->dismissAnimated(false);
    } else {
      ASSERT_NE(view->currtImage(), nullptr);
      EXPECT_EQ(view->readType(), ReadTypeDownloaded);
      // The full list is compared, so a second report for this one-page chapter would fail as
      // well.
      EXPECT_EQ(recorder->named("downloadCachePage"), std::vector<std::string>{"downloadCachePage:1"});
      EXPECT_TRUE(recorder->has("disappearLoadingView"));
      // With no IDs set, book and chapter both become "local" in a cache name, so this is where a
      // copy of page 0 would be.
      EXPECT_FALSE(fs::exists(cacheFolder() + "/local_local_0"));  // nothing copied
    }
    view->removeFromSuperview();
  }
}

// The folder describes three pages but holds the file of the opening page alone, so the chapter
// opens and the gap shows up on the first move.
TEST_F(FolderLoadingTest, APageFileMissingPastTheOpeningPageGivesTheChapterMissingAlert) {
  const Json pages = Json::array({Json{{"frameNum", 0}}, Json{{"frameNum", 0}}, Json{{"frameNum", 0}}});
  struct Case {
    const char* name;
    int startPage;
    int presentPage;  // the one page file the folder holds
    std::function<void(CartoonPlayView&)> reach;
  };
  // Each way ends on index 1, whose file is missing; the jump asks for 2 because it counts from
  // one.
  const std::vector<Case> cases = {
      {"a forward move", 0, 0, [](CartoonPlayView& v) { v.moveNext(); }},
      {"a backward move", 2, 2, [](CartoonPlayView& v) { v.movePrevious(); }},
      {"a slider jump", 0, 0, [](CartoonPlayView& v) { v.jumpPage(2); }},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls.clear();
    // No page images are passed, so the folder starts with the description alone and the one
    // present page is added by hand under its proper name.
    const std::string folder = writeChapterFolder(pages, {}, "gap" + std::to_string(++made));
    writeFile(fs::path(folder) / ChapterDownloadItem::pageFileName(c.presentPage), pagePng(64, 96));
    makeView(c.startPage);
    view->showLocalComicContent(folder);
    ASSERT_TRUE(waitForShownOrAlert());
    ASSERT_NE(view->currtImage(), nullptr);
    ASSERT_EQ(UIAlertView::topVisibleAlert(), nullptr);
    view->setReadMode(0);
    c.reach(*view);
    EXPECT_EQ(view->displayPageIndex(), 1);
    auto alert = UIAlertView::topVisibleAlert();
    ASSERT_NE(alert, nullptr) << "no waiting on a page that never comes";
    EXPECT_EQ(alert->message(), "下载的章节丢失");
    EXPECT_EQ(view->myHud(), nullptr) << "the waiting view would take every touch";
    EXPECT_FALSE(view->isPageJumpRequesting());
    // Its button leaves the reader.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(recorder->has("myDirBtnPress"));
    view->removeFromSuperview();
  }
}

// ---- Imported images and the page cache ----

class ImportLoadingTest : public ReaderTest {};

TEST_F(ImportLoadingTest, ImagesAreCopiedIntoTheCacheOneAfterAnotherAndGoWithTheView) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    const auto path = home() / "Documents" / "comic" / (std::to_string(i) + ".png");
    // The widths 40 to 44 make the files differ, so the comparison of contents below would notice
    // copies that were swapped.
    writeFile(path, pagePng(40 + i, 60));
    paths.push_back(path.string());
  }
  makeView(0);
  // The chapter ID is left unset, which is why the cached files carry "local" in its place.
  view->setBookId("local_comic.zip");
  view->showImportComic(paths);

  // The page on display first, then one more page after another, each
  // copied on a worker between turns of the run loop.
  std::vector<int> cachedCounts;
  auto countCached = [&] {
    int n = 0;
    for (int i = 0; i < 5; ++i) n += fs::exists(cacheFile("local_comic.zip", "local", i)) ? 1 : 0;
    return n;
  };
  // Taken before the run loop has turned, so the series starts at 0: showImportComic itself copies
  // nothing.
  cachedCounts.push_back(countCached());
  // The condition doubles as a probe: at every check it notes a changed count. Two copies landing
  // between checks would leave a gap in the series 0 to 5 that is expected below.
  EXPECT_TRUE(waitFor([&] {
    if (countCached() != cachedCounts.back()) cachedCounts.push_back(countCached());
    return cachedCounts.back() == 5;
  }));
  EXPECT_EQ(cachedCounts, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(cacheFile("local_comic.zip", "local", i)),
              NSFileManager::defaultManager().contentsAtPath(paths[static_cast<std::size_t>(i)]));
  }
  ASSERT_NE(view->currtImage(), nullptr);
  EXPECT_EQ(view->currtImage()->size(), (CGSize{40, 60}));
  EXPECT_EQ(recorder->calls.front(), "setSliderMaxPage:5");
  EXPECT_TRUE(recorder->has("downloadCachePage:5"));
  EXPECT_TRUE(recorder->has("setCurrPage:1"));
  EXPECT_TRUE(recorder->has("performHideMenu"));
  EXPECT_FALSE(view->hideMenu());

  // The page cache goes with the page view.
  ASSERT_TRUE(fs::exists(cacheFolder()));
  view->removeFromSuperview();
  // Removal from the superview is not enough while the test still holds the view; with this
  // reference gone too, the cache folder must be gone.
  view.reset();
  EXPECT_FALSE(fs::exists(cacheFolder()));
}

// An ID that could lead out of the folder, because it is ".." or contains a slash or backslash, is
// replaced as a whole by "local", and so is an empty chapter ID. Dots inside a name are fine:
// local_a.zip stays as it is.
TEST_F(ImportLoadingTest, PageCacheNamesKeepOutsideIdsInsideTheFolder) {
  struct Case {
    const char* book;
    const char* chapter;
    ReadType type;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"1001", "100101", ReadTypeOnline, "1001_100101_4"},
      {"local_a.zip", "", ReadTypeImported, "local_a.zip_local_4"},
      {"..", "100101", ReadTypeOnline, "local_100101_4"},
      {"1001", "../../x", ReadTypeOnline, "1001_local_4"},
      {"a/b", "c\\d", ReadTypeOnline, "local_local_4"},
      {"1001", "", ReadTypeOnline, "1001_local_4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeView();
    view->setBookId(c.book);
    view->setChapterId(c.chapter);
    // The show call settles the read type, which is all that is wanted here. An empty list imports
    // nothing, and the name is asked for at once, so it does not matter that the online address
    // has no chapter to give.
    if (c.type == ReadTypeImported) view->showImportComic({});
    else view->showComicContent("http://127.0.0.1:1/none", false);
    EXPECT_EQ(view->imageFileName(4), cacheFolder() + "/" + c.name);
    view->removeFromSuperview();
  }
}

}  // namespace
