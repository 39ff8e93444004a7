// Continue reading from the Recently Read page in the launched program: a
// chapter downloaded completely opens from its folder, anything else online
// from its description URL, and an entry with neither opens the detail page
// alone. Also the screenshots of the page with the demo account's history.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../../ScreenshotSupport.h"
#include "RecentlyReadTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "library/download/DownloadManager.h"

namespace {

class RecentlyReadContinueTest : public ShelfChannelTest {
 protected:
  // A chapter record in `state` (4 complete, 1 paused) for a shelf comic.
  void addChapterRecord(const std::string& comicId, const std::string& chapterId, int state) {
    auto item = addServer(comicId, "Comic " + comicId, "");
    auto book = DownloadManager::sharedManager()->queryAndGenerateBookItemWithBookshelfItem(item);
    ASSERT_TRUE(book);
    ASSERT_TRUE(DownloadManager::sharedManager()->queryAndGenerateChapterItemWithBookItem(
        book, 0, chapterId, "Chapter " + chapterId, "http://example.invalid/" + chapterId + ".json", state));
  }
  // Taps the continue button of the entry's row.
  void tapContinue(const std::string& comicId) {
    auto table = recent->tableView();
    for (std::size_t row = 0; row < recent->lists().size(); ++row) {
      if (RecentlyReadEntry::comicId(recent->lists()[row]) != comicId) continue;
      const NSIndexPath path{0, static_cast<long>(row)};
      table->scrollToRowAtIndexPath(path, UITableViewScrollPositionTop, false);
      table->layoutIfNeeded();
      auto cell = table->cellForRowAtIndexPath(path);
      ASSERT_TRUE(cell) << comicId;
      UIDriver::tap(cell->viewWithTag(RecentlyReadViewController::kContinueButtonTag));
      UIDriver::finishAnimations();
      UIDriver::wait(1);
      return;
    }
    FAIL() << "no row for " << comicId;
  }
};

TEST_F(RecentlyReadContinueTest, ByTableOfEntriesDownloadedOrOnline) {
  Json entries = Json::array();
  auto add = [&](const std::string& comicId, const std::string& chapterId, const Json& changes) {
    Json e = entry(comicId, chapterId);
    for (const auto& [key, value] : changes.items()) {
      if (value.is_null() && key != "JsonUrl") e.erase(key);
      else e[key] = value;
    }
    entries.push_back(e);
  };
  const Json dict = {{"kolu_user_id", "a-dict"}};
  const Json array = Json::array({{{"kolu_user_id", "a-first"}}, {{"kolu_user_id", "a-second"}}});
  add("1001", "100101", {{"last_page", 7}, {"author", dict}, {"cover", "/c/1001.jpg"}});
  add("1002", "100201", {{"last_page", 0}, {"author", array}});
  add("1003", "100301", {{"last_page", nullptr}, {"author", "Anonymous"}});
  add("2001", "200101", {{"author", array}});
  add("2002", "999999", {{"JsonUrl", nullptr}});
  addHistory("3003", entries);

  launch();
  RecentlyReadTest::loginThroughContext("3003");
  UIDriver::finishAnimations();
  addChapterRecord("1001", "100101", 4);
  addChapterRecord("1002", "100201", 1);
  addChapterRecord("2001", "200101", 4);
  openRecentlyRead();
  ASSERT_EQ(screen->navType(), 1);
  ASSERT_TRUE(waitForAnswer());
  ASSERT_EQ(recent->lists().size(), 5u);

  const std::string folder1001 = ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId("100101");
  const std::string folder2001 = ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId("200101");
  struct Case {
    const char* comicId;
    bool online;
    const char* source;  // "downloadUrl" value or "jsonUrl" suffix
    int pageNo;
    const char* authorId;
  };
  const std::vector<Case> cases = {
      {"1001", false, folder1001.c_str(), 7, "a-dict"},              // complete download, even online
      {"1002", true, "/comic/desc/1002/100201.json", 1, "a-first"},  // paused: online; page 0 reads 1
      {"1003", true, "/comic/desc/1003/100301.json", 1, ""},         // no record, no page, author as text
      {"2001", false, folder2001.c_str(), 1, ""},                    // offline: only a dictionary names the author
  };
  for (const auto& c : cases) {
    propsReader->openings.clear();
    tapContinue(c.comicId);
    ASSERT_EQ(propsReader->openings.size(), 1u) << c.comicId;
    const auto& opened = propsReader->openings[0];
    const Json& props = opened.props;
    EXPECT_EQ(opened.isOnline, c.online) << c.comicId;
    EXPECT_TRUE(opened.isFromStore) << c.comicId;
    EXPECT_TRUE(opened.hasDelegate) << c.comicId;
    EXPECT_EQ(props["bookId"], c.comicId);
    EXPECT_EQ(props["bookName"], std::string("Comic ") + c.comicId);
    EXPECT_EQ(props["pageNo"], c.pageNo) << c.comicId;
    EXPECT_EQ(props["authorId"], c.authorId) << c.comicId;
    EXPECT_EQ(props["recent"], true);
    if (std::string(c.comicId) == "1001") {
      EXPECT_EQ(props["shareImgUrl"], "/c/1001.jpg");
    }
    if (c.online) {
      EXPECT_FALSE(props.contains("downloadUrl")) << c.comicId;
      const std::string url = props.value("jsonUrl", "");
      EXPECT_TRUE(url.size() > std::strlen(c.source) && url.ends_with(c.source)) << url;
    } else {
      EXPECT_FALSE(props.contains("jsonUrl")) << c.comicId;
      EXPECT_EQ(props["downloadUrl"], c.source);
    }
    // The reader goes onto the detail page's new navigation controller,
    // presented over the root screen.
    auto nav = std::dynamic_pointer_cast<UINavigationController>(presented());
    ASSERT_TRUE(nav) << c.comicId;
    EXPECT_EQ(nav, opened.navCtl);
    auto summary = std::dynamic_pointer_cast<SummaryViewController>(nav->viewControllers().front());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->bookId(), c.comicId);
    dismissPresented();
  }

  // Neither downloaded nor readable online: the detail page alone.
  propsReader->openings.clear();
  tapContinue("2002");
  EXPECT_TRUE(propsReader->openings.empty());
  auto nav = std::dynamic_pointer_cast<UINavigationController>(presented());
  ASSERT_TRUE(nav);
  EXPECT_EQ(std::dynamic_pointer_cast<SummaryViewController>(nav->topViewController())->bookId(), "2002");
}

TEST_F(RecentlyReadContinueTest, TheDemoAccountsHistoryDayAndNight) {
  launch();
  RecentlyReadTest::loginThroughContext("2001000001");
  UIDriver::finishAnimations();
  openRecentlyRead();
  ASSERT_TRUE(waitForAnswer());
  ASSERT_FALSE(recent->lists().empty());
  EXPECT_TRUE(screen->editBtn()->isEnabled());
  // Covers arrive from the service.
  ASSERT_TRUE(clock.runUntil([&] { return coverRequests().size() >= recent->lists().size(); }));
  UIDriver::wait(1);
  clock.runUntil([&] { return false; }, 0.5);
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "recently-read");
}

}  // namespace
