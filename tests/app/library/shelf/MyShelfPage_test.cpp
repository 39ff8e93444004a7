// The My Shelf page: opening comics, the search by name, author and pinyin,
// and, in the launched program, the sync notices (only while My Shelf is
// what the user sees), a server comic's detail page and a screenshot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "../../ScreenshotSupport.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "ShelfGridTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "library/shelf/LocalBookPictureItem.h"
#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/MainViewController.h"

namespace {

// The page is tested in two ways. These tests build it alone, with a recording reader and channel,
// and often call its delegate methods directly; the launched tests further down run it inside the
// whole program, where the bottom bar, the sync and the presented screens take part.
class MyShelfPageTest : public ShelfGridTest {};

// Relative luminance of a drawn pixel (sRGB).
double shelfPixelLuminance(const RGBA8& c) {
  auto channel = [](int v) {
    // Undoes the sRGB curve: the low end is linear, the rest a power of 2.4. 0 gives 0 and 255
    // gives 1, so the weighted sum below also runs from 0 to 1.
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The contrast of the text drawn in `rect` (window points) of `shot`: the
// pixel at its left edge is the background, the pixel farthest from it in
// luminance is the text.
double shelfTextContrast(const CGImageRef& shot, CGRect rect) {
  const int x0 = static_cast<int>(rect.origin.x * 2), y0 = static_cast<int>(rect.origin.y * 2);
  // Shots have two pixels per point. The right and bottom edges are clipped to the image; the
  // rect's origin must lie inside it.
  const int x1 = std::min(shot->width(), static_cast<int>(CGRectGetMaxX(rect) * 2));
  const int y1 = std::min(shot->height(), static_cast<int>(CGRectGetMaxY(rect) * 2));
  const double background = shelfPixelLuminance(shot->pixelAt(x0, (y0 + y1) / 2));
  // Starting at the background means that a rect without visible text ends with a ratio of 1,
  // which fails a minimum of 4.5.
  double text = background;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double l = shelfPixelLuminance(shot->pixelAt(x, y));
      // Distance counts in both directions, so dark text on light and light text on dark are both
      // found.
      if (std::abs(l - background) > std::abs(text - background)) text = l;
    }
  // The WCAG contrast ratio: black on white gives 1.05 / 0.05 = 21.
  return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

TEST_F(MyShelfPageTest, TapOpensALocalComicAtItsStoredPageWithoutRefusedPages) {
  addLocal("read.zip", 3);
  addLocal("fresh.zip", 2);
  auto read = shelf()->queryItemByComicId("local_read.zip");
  read.localBookItem().setLastReadIndex(3);
  // A damaged page record: its path would leave the unpack folder.
  read.localBookItem().localPictureItems()[1].setOriginFilePathName("../../escape.jpg");
  showPage();
  // The covers come newest first, so fresh.zip, added last, is the first one opened.
  for (const auto& cover : grid()->bookCovers()) UIDriver::tap(cover->coverButton());
  ASSERT_EQ(reader->opened.size(), 2u);
  const auto& fresh = reader->opened[0];
  EXPECT_EQ(fresh.bookId, "local_fresh.zip");
  EXPECT_EQ(fresh.pageNo, 0) << "no stored page: the reader starts at the first";
  EXPECT_EQ(fresh.pages.size(), 2u);
  const auto& resumed = reader->opened[1];
  EXPECT_EQ(resumed.bookId, "local_read.zip");
  EXPECT_EQ(resumed.pageNo, 3);
  ASSERT_EQ(resumed.pages.size(), 2u) << "the refused page is left out";
  for (const auto& path : resumed.pages) EXPECT_EQ(path.find(".."), std::string::npos) << path;
  // The import guide opens through the same reader.
  grid()->importHelpButtonAction();
  ASSERT_EQ(reader->opened.size(), 3u);
  EXPECT_EQ(reader->opened[2].bookId, "guide_local_resource");
  EXPECT_EQ(reader->opened[2].pages.size(), 3u);
}

TEST_F(MyShelfPageTest, PlaceholderCoversOfServerAndImportedComicsFollowTheTheme) {
  // Neither has a picture: an imported comic without its cover file and a
  // server comic without a cover address both show the loading placeholder.
  addLocal("nocover.zip", 1);
  addServer("951", "无封面", "").bookItem().setCoverUrl("");
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  showPage();
  UIDriver::finishAnimations();
  ASSERT_EQ(grid()->bookCovers().size(), 2u);
  // A point of each cover's own background, inside its edge line.
  auto sample = [&](const CGImageRef& shot, const BookCoverControl::Ptr& cover) {
    // Converting to a null view gives window points, and the shot covers the window at two pixels
    // per point.
    const CGPoint p = cover->coverButton()->convertPointToView(CGPointMake(6, 6), nullptr);
    return shot->pixelAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
  };
  const auto folder = screenshotFolder(home());
  std::filesystem::create_directories(folder);
  auto day = renderKeyWindowShot(folder, "shelf-placeholders-day");
  ASSERT_NE(day, nullptr);
  for (const auto& cover : grid()->bookCovers()) {
    // The three channels add up to at most 765. Above 600 means an average over 200 by day; below
    // 200 means one under 67 at night.
    const RGBA8 c = sample(day, cover);
    EXPECT_GT(c.r + c.g + c.b, 600) << comicIdOf(cover->bookshelfItem()) << ": light by day";
  }
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  UIDriver::finishAnimations();
  auto night = renderKeyWindowShot(folder, "shelf-placeholders-night");
  ASSERT_NE(night, nullptr);
  for (const auto& cover : grid()->bookCovers()) {
    const RGBA8 c = sample(night, cover);
    EXPECT_LT(c.r + c.g + c.b, 200) << comicIdOf(cover->bookshelfItem()) << ": dark at night";
  }
  // The theme manager is shared by the whole process, so Day is put back for the tests that
  // follow.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

TEST_F(MyShelfPageTest, SearchFindsByCaseNamePinyinInitialsAndAuthorWithNameAndAuthorRows) {
  addServer("5001", "Star Walker", "", "Abby", "Abby Lee");
  addServer("5002", "星河旅人", "", "周墨", "周墨");
  addServer("5003", "茶馆物语", "", "", "");
  showPage();
  struct Case {
    const char* query;
    std::vector<std::string> rows;
  };
  // Rows show the name followed by the author in parentheses, or the name alone. 5003 has no
  // author to match, so "cg" can only hit its name; an empty query gives no rows instead of the
  // whole shelf.
  const Case cases[] = {
      {"star", {"Star Walker(Abby Lee)"}},        // letter case ignored
      {"xinghe", {"星河旅人(周墨)"}},             // pinyin of the name
      {"cg", {"茶馆物语"}},                       // initials; no author, no parentheses
      {"abby", {"Star Walker(Abby Lee)"}},        // author nickname
      {"zm", {"星河旅人(周墨)"}},                 // initials of the nickname
      {"", {}},
      {"zzz", {}},
  };
  auto table = page->searchController()->searchResultsTableView();
  for (const auto& c : cases) {
    // The query goes straight to the search bar's callback and the rows are read from the page's
    // data source, so neither the keyboard nor a laid-out table is involved.
    page->textDidChange(*page->searchBar(), c.query);
    std::vector<std::string> rows;
    for (long r = 0; r < page->numberOfRowsInSection(*table, 0); ++r)
      rows.push_back(page->cellForRowAtIndexPath(*table, NSIndexPath{0, r})->textLabel()->text());
    EXPECT_EQ(rows, c.rows) << "query " << c.query;
  }
}

TEST_F(MyShelfPageTest, SearchResultRowsAreReadableByDayAndByNight) {
  addServer("5011", "Star Walker", "", "Abby", "Abby Lee");
  addServer("5012", "Star Sea", "");
  const auto folder = screenshotFolder(home());
  std::filesystem::create_directories(folder);
  for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    showPage();
    // The search bar sits in a 44 point band that is scrolled out of sight at rest; offset 0
    // brings it into view for the tap.
    grid()->bookCoverContainerVw()->setContentOffset(CGPointZero, false);
    UIDriver::tap(page->searchBar());
    UIDriver::finishAnimations();
    ASSERT_TRUE(UIDriver::typeText("star"));
    UIDriver::finishAnimations();
    auto table = page->searchController()->searchResultsTableView();
    ASSERT_TRUE(page->searchController()->isShowingSearchResults());
    // Cells must be laid out before they can be asked for by index path; a missing one comes back
    // null.
    table->layoutIfNeeded();
    const std::string name = style == ThemeManager::Day ? "shelf-search-day" : "shelf-search-night";
    auto shot = renderKeyWindowShot(folder, name);
    ASSERT_NE(shot, nullptr);
    for (long row = 0; row < 2; ++row) {
      auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, row});
      ASSERT_TRUE(cell) << name;
      auto label = cell->textLabel();
      const CGRect rect = label->convertRectToView(label->bounds(), nullptr);
      // 4.5 is the WCAG AA minimum for text of normal size.
      EXPECT_GE(shelfTextContrast(shot, rect), 4.5) << name << " row " << row;
    }
    // The list's empty part below the rows matches the rows by night.
    const CGRect below = table->convertRectToView(CGRectMake(0, table->bounds().size.height - 20, 40, 10), nullptr);
    // The sample lies 4 pixels inside a strip near the table's lower end, where the two rows do
    // not reach.
    const double empty = shelfPixelLuminance(shot->pixelAt(static_cast<int>(below.origin.x * 2) + 4,
                                                           static_cast<int>(below.origin.y * 2) + 4));
    if (style == ThemeManager::Night) {
      EXPECT_LT(empty, 0.2) << "no white sheet at night";
    }
    // The search is ended before the page is released, and the release lets the next round build a
    // page under the other theme.
    UIDriver::tap(page->searchBar()->cancelButton());
    UIDriver::finishAnimations();
    page.reset();
  }
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

TEST_F(MyShelfPageTest, StartingASearchEndsEditingAndEndingItRebuildsTheGrid) {
  logIn("66");
  addServer("5101", "A", "");
  showPage();
  grid()->beginEditingMode();
  // Set by hand, so the false below can only come from the page telling its channel that editing
  // ended.
  channel->editSelected = true;
  page->searchDisplayControllerWillBeginSearch(*page->searchController());
  EXPECT_FALSE(grid()->isEditingMode());
  EXPECT_FALSE(channel->editSelected);
  // A second comic arrives during the search, so two covers afterwards show a grid rebuilt since
  // the first.
  addServer("5102", "B", "");
  const int checks = channel->visibilityChecks;
  page->searchDisplayControllerWillEndSearch(*page->searchController());
  UIDriver::wait(1);
  EXPECT_EQ(grid()->bookCovers().size(), 2u);
  EXPECT_GT(channel->visibilityChecks, checks);
  EXPECT_DOUBLE_EQ(grid()->bookCoverContainerVw()->contentOffset().y, 44) << "search band hidden again";
}

// ---- in the launched program ----

class MyShelfLaunchedTest : public ShelfGridTest {
 protected:
  // The application lets go of the delegate before the test does, and the base class clears up
  // last, once the launched program is gone.
  void TearDown() override {
    UIDriver::finishAnimations();
    if (delegate) UIApplication::sharedApplication()->setDelegate(nullptr);
    delegate.reset();
    ShelfGridTest::TearDown();
  }
  // The delegate is set before the application launches so that it receives the launch. The wait
  // for the start-up sync has a limit of 5 and its result is not checked, so a test that needs an
  // idle shelf has to assert that itself.
  void launch() {
    delegate = AppDelegate::create();
    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    ASSERT_TRUE(app->launch(Json::object()));
    UIDriver::finishAnimations();
    clock.runUntil([&] { return !shelf()->isSyncing(); }, 5);
  }
  // The My Shelf page inside the launched shelf channel.
  void showShelfChannel() {
    auto root = delegate->viewController();
    root->bottomNavBarVC()->setSelectedIndex(0);
    UIDriver::finishAnimations();
    auto channelScreen = root->channelScreen<BookshelfViewController>(MainViewController::Bookshelf);
    ASSERT_TRUE(channelScreen);
    // A second page is built on the channel's screen and laid over the one it already has, so that
    // the fixture's page and grid() work on it. It is a plain subview without a container to
    // announce it, hence the appearance calls by hand.
    page = MyBookshelfViewController::initWithParentVC(channelScreen);
    page->view()->setFrame(channelScreen->view()->bounds());
    channelScreen->view()->addSubview(page->view());
    page->viewWillAppear(false);
    page->viewDidAppear(false);
    window = UIApplicationAdditions::mainWindow();
  }
  AppDelegate::Ptr delegate;
};

TEST_F(MyShelfLaunchedTest, SearchAndCancelLeaveEveryFrameAsItWas) {
  launch();
  addServer("5201", "星河旅人", "");
  auto root = delegate->viewController();
  root->bottomNavBarVC()->setSelectedIndex(0);
  UIDriver::finishAnimations();
  auto channelScreen = root->channelScreen<BookshelfViewController>(MainViewController::Bookshelf);
  ASSERT_TRUE(channelScreen);
  auto shelfPage = channelScreen->myBookshelfVC();
  auto shelfGrid = shelfPage->bookshelfView();
  ASSERT_TRUE(shelfGrid);
  auto bar = shelfPage->searchBar();
  // Window frames of the views between the window and the shelf grid.
  const std::vector<UIView::Ptr> views = {root->view(), channelScreen->navigationController()->view(),
                                          channelScreen->view(), shelfPage->view(), shelfGrid,
                                          root->bottomNavBarVC()->view()};
  // Frames are taken in window coordinates, so a shift of an outer view shows up in the views
  // inside it too.
  auto frames = [&] {
    std::vector<CGRect> out;
    for (const auto& v : views) out.push_back(v->convertRectToView(v->bounds(), nullptr));
    return out;
  };
  const auto before = frames();
  // Three rounds catch a shift that adds up or appears only when a search starts from the state an
  // earlier one left.
  for (int round = 0; round < 3; ++round) {
    // Pull the band down, tap the bar, type, cancel.
    auto container = shelfGrid->bookCoverContainerVw();
    UIDriver::drag(container, {CGPointMake(160, 100)}, {CGPointMake(160, 200)});
    UIDriver::finishAnimations();
    UIDriver::tap(bar);
    UIDriver::finishAnimations();
    // The hidden bottom bar proves that the search really took over the screen; without that the
    // equal frames below would prove little.
    ASSERT_TRUE(root->bottomNavBarVC()->view()->isHidden()) << "round " << round;
    ASSERT_TRUE(UIDriver::typeText("xh"));
    ASSERT_TRUE(shelfPage->searchController()->isShowingSearchResults());
    ASSERT_TRUE(bar->cancelButton());
    UIDriver::tap(bar->cancelButton());
    UIDriver::finishAnimations();
    // The wait runs delayed work, and the second finish ends animations that this work may have
    // started.
    UIDriver::wait(1);
    UIDriver::finishAnimations();
    ASSERT_FALSE(root->bottomNavBarVC()->view()->isHidden());
    const auto after = frames();
    for (std::size_t i = 0; i < views.size(); ++i)
      EXPECT_TRUE(after[i] == before[i])
          << "round " << round << " view " << i << ": " << after[i].origin.y << "+" << after[i].size.height
          << " was " << before[i].origin.y << "+" << before[i].size.height;
  }
}

TEST_F(MyShelfLaunchedTest, SyncNoticesOnlyWhileMyShelfIsShownAndServerComicsOpenTheirDetailPage) {
  launch();
  logIn("67");
  ShelfScreenHooks::setStatusNotices(notices);  // the launched program installed its own bar
  // The comics are put on the account at the service, so that the covers counted later can only
  // have come through a sync.
  for (const char* comic : {"1001", "1002", "1003"}) {
    ASSERT_TRUE(service_->get(DemoRole::Api, std::string("/qz/bookshelf_action/67/") + comic + "/0/appiphone/" +
                                                 Utils::getIphoneUDID()).ok());
  }
  showShelfChannel();
  ASSERT_TRUE(page->isViewActived());
  // The channel screen syncs by itself when it loads logged in.
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));

  notices->notices.clear();
  shelf()->requestRemoteData();
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  ASSERT_GE(notices->notices.size(), 2u);
  EXPECT_EQ(notices->notices.front().text, NSLocalizedString("BookshelfSyncing"));
  EXPECT_EQ(notices->notices.back().text, NSLocalizedString("BookshelfSyncComplete"));
  EXPECT_EQ(grid()->bookCovers().size(), 3u);

  // Another channel shown: a sync shows nothing.
  delegate->viewController()->bottomNavBarVC()->setSelectedIndex(2);
  UIDriver::finishAnimations();
  EXPECT_FALSE(page->isViewActived());
  notices->notices.clear();
  shelf()->requestRemoteData();
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  // The sync itself ran to its end; only its notices were held back, because the page was no
  // longer active.
  EXPECT_TRUE(notices->notices.empty());
  delegate->viewController()->bottomNavBarVC()->setSelectedIndex(0);
  UIDriver::finishAnimations();

  // A sync that ends while another channel shows still takes its progress
  // notice off the live bar.
  ShelfScreenHooks::setStatusNotices({});
  shelf()->requestRemoteData();
  // The sync starts while the shelf is shown, so the live bar is already in its progress state
  // when the channel changes. Without this check the final hidden state could mean that nothing
  // had been shown.
  ASSERT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
  ASSERT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("BookshelfSyncing"));
  delegate->viewController()->bottomNavBarVC()->setSelectedIndex(2);
  UIDriver::finishAnimations();
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  UIDriver::finishAnimations();
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
  delegate->viewController()->bottomNavBarVC()->setSelectedIndex(0);
  UIDriver::finishAnimations();
  ShelfScreenHooks::setStatusNotices(notices);

  // An imported comic next to the synchronised ones, then the screenshot.
  addLocal("本地漫画.zip", 2);
  // Covers load their pictures on their own, so the shot waits until none is still requesting one.
  ASSERT_TRUE(clock.runUntil([&] {
    for (const auto& cover : grid()->bookCovers())
      if (cover->isCoverImageRequesting()) return false;
    return true;
  }));
  UIDriver::wait(2);
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "my-shelf");

  // A server comic opens its detail page, presented over the root screen.
  auto server = std::find_if(grid()->bookCovers().begin(), grid()->bookCovers().end(),
                             [](const auto& c) { return !c->bookshelfItem().isLocalBook(); });
  // The imported comic shares the grid, so the first cover that is not local is taken; the check
  // keeps the end iterator from being dereferenced.
  ASSERT_NE(server, grid()->bookCovers().end());
  const std::string id = comicIdOf((*server)->bookshelfItem());
  page->performOpenBook((*server)->bookshelfItem());
  UIDriver::finishAnimations();
  auto presented = delegate->viewController()->presentedViewController();
  ASSERT_TRUE(presented);
  // The detail page is presented inside a navigation controller, so it is reached as that
  // controller's top screen.
  auto nav = std::dynamic_pointer_cast<UINavigationController>(presented);
  ASSERT_TRUE(nav);
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(nav->topViewController());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), id);
  EXPECT_TRUE(reader->opened.empty()) << "a server comic never opens the reader from the shelf";
}

}  // namespace
