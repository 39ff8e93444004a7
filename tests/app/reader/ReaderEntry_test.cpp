// Opening and leaving the reader: the reading properties, the one-reader
// rule, the detail page under the reader, the delegate told on leaving, and
// imported images with their page kept by the library.

#include <filesystem>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "ReaderScreenTest.h"
#include "catalogue/detail/SummaryViewController.h"
#include "library/shelf/LocalBookManager.h"

namespace {

namespace fs = std::filesystem;

class ReaderEntryTest : public ReaderScreenTest {};

// Each case opens a reader, checks it, and takes it down completely before the next, because only
// one reader may exist at a time.
TEST_F(ReaderEntryTest, ReadingPropertiesGiveTheStartPageAndTheTitle) {
  struct Case {
    const char* name;
    Json changes;
    // Counted from 0 while "pageNo" counts from 1, so page 3 gives index 2. Page 0, a negative
    // page, a null and a word all give index 0.
    int index;
    // The chapter name when there is one; an empty or null name falls back to the book name.
    const char* title;
  };
  const Case cases[] = {
      {"page text", {{"pageNo", "3"}}, 2, "第1话 出发"},
      {"page number", {{"pageNo", 3}}, 2, "第1话 出发"},
      {"no page", Json::object(), 0, "第1话 出发"},
      {"null page", {{"pageNo", nullptr}}, 0, "第1话 出发"},
      {"page 0", {{"pageNo", "0"}}, 0, "第1话 出发"},
      {"page below 0", {{"pageNo", -4}}, 0, "第1话 出发"},
      {"page not a number", {{"pageNo", "three"}}, 0, "第1话 出发"},
      {"empty chapter name", {{"chapterName", ""}}, 0, "星河旅人"},
      {"no chapter name", {{"chapterName", nullptr}}, 0, "星河旅人"},
      {"recent yes", {{"recent", true}, {"pageNo", "2"}}, 1, "第1话 出发"},
      {"recent no", {{"recent", false}, {"pageNo", "2"}}, 1, "第1话 出发"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json changes = c.changes;
    // A null "pageNo" must reach the reader as a JSON null, not be removed.
    Json readerProps = props(changes.contains("pageNo") && changes["pageNo"].is_null() ? Json::object() : changes);
    // The null is set on the finished properties, after props has run without any changes.
    if (changes.contains("pageNo") && changes["pageNo"].is_null()) readerProps["pageNo"] = nullptr;
    auto reader = openOnline(readerProps);
    ASSERT_TRUE(reader);
    // Right after opening, currtPage equals the start index. After a page turn it counts from 1,
    // as the test with imported images shows.
    EXPECT_EQ(reader->currtPage(), c.index);
    EXPECT_EQ(reader->cartoonPlayView()->displayPageIndex(), c.index);
    EXPECT_EQ(reader->myTitleName()->text(), c.title);
    EXPECT_EQ(reader->bookId(), "1001");
    EXPECT_EQ(reader->chapterId(), "100101");
    EXPECT_EQ(nav->topViewController(), reader);
    // The test's own pointer has to go first. While it is held the reader stays alive, current()
    // is not null and the next case could open nothing.
    reader.reset();
    closeEverything();
    ASSERT_EQ(CartoonViewController::current(), nullptr);
    resetNavigation();
  }
}

// The rule follows the life of the reader object, not the navigation stack. The test tries a
// second opening while the reader shows, again when it is closed but still held, and last when it
// has been released.
TEST_F(ReaderEntryTest, ASecondEntryOpensNothingWhileAReaderExists) {
  auto first = openOnline(props());
  ASSERT_TRUE(first);
  EXPECT_EQ(CartoonViewController::create(), nullptr);
  CartoonViewController::showVCWithProps(props({{"chapterId", "100102"}}), true, {}, false, nav);
  UIDriver::finishAnimations();
  // The root screen and the first reader, with nothing pushed on top of them.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(CartoonViewController::current(), first);
  EXPECT_EQ(first->chapterId(), "100101");

  // Closed but still held: still nothing opens.
  UIDriver::tap(first->myDirBtn());
  UIDriver::finishAnimations();
  // The reader has left the stack here, but first still owns it, so the opening below must be
  // refused as well.
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  CartoonViewController::showVCWithProps(props({{"chapterId", "100102"}}), true, {}, false, nav);
  UIDriver::finishAnimations();
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  // Releasing the last pointer held here and then draining the clock ends the first reader, and
  // only then can another chapter open.
  first.reset();
  clock.drain();
  auto second = openOnline(props({{"chapterId", "100102"}}));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->chapterId(), "100102");
}

TEST_F(ReaderEntryTest, OverADetailPageTheReaderUsesItAndTellsItsDelegateWhenLeft) {
  struct Case {
    const char* name;
    bool withDelegate;
    bool fromStore;
    // How many times the delegate must be called. It takes both a delegate and an opening from the
    // store to get one call.
    int told;
  };
  const Case cases[] = {{"from the store with a delegate", true, true, 1},
                        {"from the store without a delegate", false, true, 0},
                        {"not from the store", true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The detail page has the same book id as the reader's properties, "1001", and lies directly
    // below the reader in the stack.
    auto summary = SummaryViewController::initWithBookName("星河旅人", "1001");
    resetNavigation(summary);
    // The reader receives a weak pointer only, so this local pointer has to keep the delegate
    // alive until the reader has been left.
    auto delegate = std::make_shared<CountingReaderDelegate>();
    // Gives the delegate the stack to look at, so it can note whether the reader is still on top
    // when it is called.
    delegate->navigation = nav;
    auto reader = openOnline(props(), c.withDelegate ? std::weak_ptr<CartoonViewCtlDelegate>(delegate)
                                                     : std::weak_ptr<CartoonViewCtlDelegate>(),
                             c.fromStore);
    ASSERT_TRUE(reader);
    // The reader must take up the very object that lies below it and not make a detail page of its
    // own.
    EXPECT_EQ(reader->cartoonPlayView()->summaryVC(), summary);
    // The page below fetches its reply silently, for the reader's chapter list.
    EXPECT_TRUE(waitFor([&] { return summary->manager() && !summary->manager()->chaptersArray().empty(); }));
    ASSERT_TRUE(waitForContent(reader));

    ASSERT_TRUE(leave(reader));
    EXPECT_EQ(delegate->calls, c.told);
    if (c.told) {
      EXPECT_TRUE(delegate->readerOnTopWhenCalled) << "told before the reader goes";
    }
    EXPECT_EQ(nav->topViewController(), summary) << "the detail page stays";
    EXPECT_FALSE(reader->myDirBtn()->isEnabled()) << "the back button cannot be tapped twice";
    reader.reset();
    closeEverything();
    ASSERT_EQ(CartoonViewController::current(), nullptr);
  }
  // Within the loop the next case replaces the stack with its own detail page; after the last case
  // the stack has to be reset here.
  resetNavigation();
}

// With no online address and a folder on disk, the pages must be there when the opening ends, with
// no loading screen in between.
TEST_F(ReaderEntryTest, ADownloadedChapterOpensFromItsFolderWithoutWaiting) {
  Json pages = Json::array();
  std::vector<Data> images;
  for (int i = 0; i < 4; ++i) {
    // The sizes in the description match those of the images written beside it.
    pages.push_back({{"width", 320}, {"height", 460}});
    images.push_back(pagePng(320, 460));
  }
  const std::string folder = writeChapterFolder(pages, images);
  CartoonViewController::showVCWithProps(props({{"jsonUrl", nullptr}, {"downloadUrl", folder}, {"pageNo", 2}}), false, {},
                                         false, nav);
  UIDriver::finishAnimations();
  auto reader = CartoonViewController::current();
  ASSERT_TRUE(reader);
  EXPECT_EQ(nav->topViewController(), reader);
  EXPECT_EQ(reader->cartoonPlayView()->readType(), ReadTypeDownloaded);
  EXPECT_EQ(reader->comicViewCtrl(), nullptr) << "the folder's description is read at once";
  EXPECT_TRUE(reader->myTCMenuControlView()->isHidden() && reader->myTCMenuView()->isHidden());
  // The label counts from 1, so "pageNo" 2 shows as 2. The 4 comes from the folder's description.
  EXPECT_EQ(reader->myPageLabel()->text(), "2/4");
  EXPECT_TRUE(reader->myLockScreenBtn()->isEnabled());
  ASSERT_TRUE(leave(reader));
  // A downloaded chapter still sends its report when the reader is left, unlike an imported comic.
  // The request goes out later, hence the wait.
  ASSERT_TRUE(waitFor([&] { return !readerRequests("/index.php/phclient/index").empty(); }));
}

TEST_F(ReaderEntryTest, ImportedImagesOpenModallyAndTheLibraryKeepsTheirPage) {
  // An imported comic of three pages, as the import leaves it.
  const std::string relative = "Tale.zip";
  const fs::path unpacked = fs::path(NSStringAdditions::decompressionRootPath()) / "G1";
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    writeFile(unpacked / (std::to_string(i) + ".png"), pagePng(320, 460));
    paths.push_back((unpacked / (std::to_string(i) + ".png")).string());
  }
  // The archive is one letter of text and no real zip: the pages come from the images already
  // written to the unpacked folder.
  writeText(fs::path(NSStringAdditions::documentsPath()) / relative, "x");
  auto context = BookshelfManager::sharedManager()->mainThreadMOC();
  ASSERT_TRUE(LocalBookManager::sharedManager().queryAndGenerateLocalBookWithOriginPath(relative, "0.png", "G1/", 3,
                                                                                        context, nullptr));
  // Saved before any reader opens, because the record is looked up again by its id at the end of
  // each round.
  ASSERT_TRUE(context->save().ok());
  // The id is made from the relative path, so it has to be the same path the record was generated
  // with. The reader gets this id to find the record.
  const std::string comicId = LocalBookManager::generateLocalBookIdByFilePath(relative);

  // Page 0 and page 2 start at index 0 and index 1. One turn forward then leads to page 2 and page
  // 3, the latter being the last of the three.
  for (int pageNo : {0, 2}) {
    SCOPED_TRACE(pageNo);
    auto reader = CartoonViewController::create();
    ASSERT_TRUE(reader);
    reader->setBookId(comicId);
    reader->setBookName("Tale");
    reader->showImportComic(paths, pageNo);
    UIDriver::finishAnimations();
    EXPECT_TRUE(reader->isPresentModal());
    // The reader is presented inside a navigation controller of its own, so the stack in nav does
    // not change.
    EXPECT_EQ(nav->presentedViewController(), reader->navigationController());
    EXPECT_EQ(reader->cartoonPlayView()->readType(), ReadTypeImported);
    EXPECT_EQ(reader->cartoonPlayView()->displayPageIndex(), std::max(pageNo - 1, 0));
    EXPECT_TRUE(reader->myShareBtn()->isEnabled() == false && reader->myCommentBtn()->isEnabled() == false)
        << "imported pages cannot be shared or commented";
    // The turn below must start from a page that is already showing its image.
    ASSERT_TRUE(waitFor([&] { return reader->cartoonPlayView()->currtImage() != nullptr; }));
    reader->cartoonPlayView()->moveNext();
    UIDriver::finishAnimations();
    EXPECT_EQ(reader->currtPage(), std::max(pageNo - 1, 0) + 2);

    // The back button sits in the bars, so they have to be showing before it can be tapped.
    reader->showMenu(true);
    UIDriver::finishAnimations();
    UIDriver::tap(reader->myDirBtn());
    UIDriver::finishAnimations();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    auto stored = BookshelfManager::sharedManager()->queryItemByComicId(
        comicId, BookshelfManager::sharedManager()->threadSafetyMOC());
    ASSERT_TRUE(stored);
    // The library keeps the page counted from 1, the same number as currtPage: starting at 0 and
    // turning once stores 2.
    EXPECT_EQ(stored.localBookItem().lastReadIndex(), std::max(pageNo - 1, 0) + 2);
    reader.reset();
    clock.drain();
    ASSERT_EQ(CartoonViewController::current(), nullptr);
  }
  // Checked after both rounds, so neither leaving the reader nor turning a page has stored or sent
  // a report.
  EXPECT_TRUE(storedReports().empty());
  EXPECT_TRUE(readerRequests("/index.php/phclient/index").empty()) << "imported comics send no report";
}

}  // namespace
