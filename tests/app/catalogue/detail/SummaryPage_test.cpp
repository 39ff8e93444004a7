// The detail page against the demo service, through the window: the first
// fetch (failed, cached, fetched), the cache file's rules on disk, the
// table's sections and heights, the chapter order, the comment count and
// the read button with the exact properties handed to the reader.

#include <set>

#include "SummaryPageSupport.h"
#include "graphics/NSStringDrawing.h"
#include "library/shelf/ReadingRecord.h"

namespace {

// Drives the detail page in a test window and compares what it shows and stores with the demo
// service's replies. A test sets the account, the service switches and the cache file first, since
// the page picks these up as it opens, then taps or posts notifications and reads the page, its
// manager and the recorded reader openings. The helpers here report the two signs of a failed
// fetch and build replies that stand in for cached ones.
class SummaryPageFetchTest : public SummaryPageTest {
 protected:
  bool errorBackgroundShown() const { return page->view()->viewWithTag(SummaryViewController::kErrorBackgroundTag) != nullptr; }
  bool noticeShown() {
    // Asking moves the test clock past the notice's show delay, so a call here also lets other
    // timed work on the page go ahead.
    clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
    const bool shown = NetworkFailedNotice::shared().isShowing();
    return shown;
  }
  // Turns a reply into the byte form the cache stores, so a test can plant it as if an earlier
  // fetch had written it.
  static Data bytes(const Json& reply) {
    const std::string text = reply.dump();
    return Data(text.begin(), text.end());
  }
  // A short reply of another time, as a cache file would hold it.
  static Json cachedReply(const std::string& comicId) {
    // The name and the single chapter differ from what the service sends for 2001, a different
    // name and 40 chapters, so a check can tell which of the two replies is on screen.
    return Json{{"comic", {{"comic_id", comicId}, {"name", "缓存里的名字"}}},
                {"chapter_data", {{"chapter_name", Json::array({{{"chapter_id", "c1"}, {"chapter_name_q", "旧的一话"}}})}}}};
  }
};

TEST_F(SummaryPageFetchTest, AFailedFirstFetchShowsTheErrorBackgroundUntilARetryAnswers) {
  setSwitch("comic_mode", "garbage");  // a body that is no JSON object fails the fetch
  openPage("2001");
  EXPECT_FALSE(page->isHaveData());
  // With neither a cached nor a fetched reply the table has no sections at all, rather than five
  // empty ones.
  EXPECT_EQ(page->tableView()->numberOfSections(), 0);
  EXPECT_TRUE(errorBackgroundShown());
  EXPECT_TRUE(noticeShown());
  EXPECT_FALSE(page->summaryData().has_value());
  EXPECT_FALSE(SummaryCache::readSummaryData("2001").has_value());
  EXPECT_TRUE(page->bottomBarContainer()->isHidden());
  EXPECT_FALSE(page->infoButton()->isEnabled());  // a comment count may show it, but off

  // The pull-to-refresh header works again for a retry.
  setSwitch("comic_mode", "");
  UIDriver::drag(page->tableView(), {CGPointMake(160, 40)}, {CGPointMake(160, 160)}, 10, 0.3, 0.05);
  // The release of the drag does not start the fetch at once. The header first needs its loading
  // delay to pass, so the clock has to move before isRequesting() can be true.
  clock.advance(RefreshTableHeaderView::kEnterLoadingSeconds + 0.05);
  EXPECT_TRUE(page->isRequesting());
  waitForFetch();
  EXPECT_TRUE(page->isHaveData());
  EXPECT_FALSE(errorBackgroundShown());
  EXPECT_EQ(page->tableView()->numberOfSections(), 5);
  EXPECT_EQ(page->manager()->chaptersArray().size(), 40u);
  EXPECT_FALSE(page->bottomBarContainer()->isHidden());
  EXPECT_EQ(page->refreshHeader()->state(), RefreshTableHeaderView::Normal);
  EXPECT_EQ(page->tableView()->contentOffset().y, 0);  // the header went with its inset

  // A later fetch that fails, or answers an object without the comic,
  // leaves what is shown and held alone and shows the notice.
  const Data held = *page->summaryData();
  for (const char* mode : {"garbage", "empty"}) {
    clock.advance(5);  // an earlier notice has come and gone
    setSwitch("comic_mode", mode);
    page->requestSummarytData(true, true);
    waitForFetch();
    EXPECT_EQ(page->manager()->chaptersArray().size(), 40u) << mode;
    EXPECT_EQ(page->manager()->bookId(), "2001") << mode;
    EXPECT_EQ(page->summaryData(), held) << mode;
    EXPECT_FALSE(errorBackgroundShown()) << mode;
    EXPECT_TRUE(noticeShown()) << mode;
  }
}

TEST_F(SummaryPageFetchTest, ACachedReplyShowsAtOnceAndTheFetchedOneReplacesIt) {
  // The file has to be in place before the page is created, because the page is expected to show
  // it without waiting for the service.
  ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes(cachedReply("2001"))));
  // The page is built by hand because openPage() returns with the first fetch already finished, as
  // the failure test relies on. Here the state before the answer is what counts.
  page = SummaryViewController::initWithBookName("名字", "2001");
  nav = UIBGNavigationController::initWithRootViewController(page);
  window->setRootViewController(nav);
  // Shown before any answer could arrive.
  EXPECT_TRUE(page->isHaveData());
  // Having data and requesting hold at the same time: a cached reply does not spare the page its
  // fetch.
  EXPECT_TRUE(page->isRequesting());
  EXPECT_EQ(page->bookName(), "缓存里的名字");
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(SummaryViewController::kChapterSection), 1);
  waitForFetch();
  EXPECT_EQ(page->bookName(), "剑与远方");
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(SummaryViewController::kChapterSection), 40);
  EXPECT_EQ(chapterTitleOf(row(SummaryViewController::kChapterSection, 0)), page->manager()->chaptersArray()[0]->chapterName());
}

TEST_F(SummaryPageFetchTest, TheCacheFileFollowsTheShelfStateAndItsRemoval) {
  // Rule 1: a comic on the user's shelf keeps each fetched reply on disk.
  logIn("u31");
  // The comic goes on the shelf before the page opens, so that the fetched reply already reports
  // it there and the page decides to keep the file.
  serviceGet("/qz/bookshelf_action/u31/2002/0/appiphone/x");
  openPage("2002");
  // Confirms the shelf state first. Without it a missing file below could mean either a wrong
  // shelf state or a failed write.
  ASSERT_TRUE(page->shelfShowsRemove());
  auto cached = SummaryCache::readSummaryData("2002");
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(*cached, *page->summaryData());
  // Rule 4: the shelf store's removal notice deletes it.
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyDeleteSummaryCacheKey);
  EXPECT_FALSE(SummaryCache::readSummaryData("2002").has_value());

  // Rule 2: off the shelf nothing is written by a fetch, but the held reply
  // is before a download action.
  logOut();
  openPage("2005");
  EXPECT_FALSE(page->shelfShowsRemove());
  EXPECT_FALSE(SummaryCache::readSummaryData("2005").has_value());
  // Tapped while logged out, so the tap leads to a login, which is cancelled. The held reply must
  // be on disk all the same: the write does not depend on the download going through.
  tap(in<UIButton>(shownRow(SummaryViewController::kSortSection, 0), SummaryViewController::kDownloadAllTag));
  cancelLogin();
  cached = SummaryCache::readSummaryData("2005");
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(*cached, *page->summaryData());
}

// ---------------------------------------------------------------- sections and heights

class SummaryTableTest : public SummaryPageFetchTest {
 protected:
  // A text of `lines` lines at the description's width.
  static std::string textOfLines(int lines) {
    // Finds the text by trial: it grows a run of one character and measures it with the font and
    // width the tests below use for the description. The result is empty if no length gives the
    // wanted count, which callers with a varying count assert against.
    auto font = UIFont::systemFontOfSize(14);
    std::string text;
    for (int n = 1; n < 400; ++n) {
      std::string candidate;
      for (int i = 0; i < n; ++i) candidate += "字";
      // The height limit of 1e6 keeps the measurement from being cut off, so dividing by the line
      // height gives the number of wrapped lines.
      const int count = static_cast<int>(
          NSStringDrawing::sizeWithFont(candidate, font, CGSizeMake(290, 1e6), NSLineBreakByCharWrapping).height /
          font->lineHeight());
      // Later matches overwrite earlier ones, so the longest text with this count wins. If a
      // character were 14 wide, 20 would fit in 290 (280) and a 21st (294) would wrap, so two
      // lines would give 40 characters.
      if (count == lines) text = candidate;
      if (count > lines) break;
    }
    return text;
  }
};

TEST_F(SummaryTableTest, SectionsAndRowHeightsFollowTheHistoryAndTheDescription) {
  struct Case {
    bool history;
    int lines;
    bool unfold;  // tap the description row once
  };
  // Two lines is the limit for folding, so it is tried with and without a tap, and five lines in
  // both states. One line covers the plain case, and the history flag varies along the way.
  const Case cases[] = {{true, 1, false}, {false, 2, false}, {false, 2, true}, {true, 5, false}, {false, 5, true}};
  auto font = UIFont::systemFontOfSize(14);
  setSwitch("comic_mode", "garbage");  // the cached reply stays on screen
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines" + (c.history ? ", history" : "") + (c.unfold ? ", unfolded" : ""));
    const std::string text = textOfLines(c.lines);
    ASSERT_FALSE(text.empty());
    Json reply{{"comic", {{"comic_id", "2001"}, {"name", "表"}, {"description", text}}},
               {"chapter_data", {{"chapter_name", Json::array({{{"chapter_id", "c1"}}, {{"chapter_id", "c2"}}, {{"chapter_id", "c3"}}})}}}};
    // The history names the second of the three chapters. Left out, its section still exists,
    // which is why five sections are expected in all cases.
    if (c.history) reply["history"] = {{"chapter_id", "c2"}, {"chapter_name", "第二话"}};
    ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes(reply)));
    openPage("2001");
    auto table = page->tableView();
    ASSERT_EQ(table->numberOfSections(), 5);
    EXPECT_EQ(table->numberOfRowsInSection(SummaryViewController::kChapterSection), 3);
    // Asks the page itself for the height instead of reading a cell's frame, so a row of height 0
    // can be checked too.
    auto height = [&](long section) {
      return page->heightForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(0, section));
    };
    // The tap lands on the row, not on the triangle, and comes before the heights are read, since
    // it may change them.
    if (c.unfold) tap(row(SummaryViewController::kBriefSection, 0));
    const double measured =
        NSStringDrawing::sizeWithFont(text, font, CGSizeMake(290, 1e6), NSLineBreakByCharWrapping).height;
    // With a line height of L, two lines give 2L + 14 whether tapped or not. A text measuring 5L
    // gives 2L + 24 folded and 5L + 24 unfolded, so the padding grows by 10 as soon as the text
    // can fold.
    double brief = measured + 14;
    if (c.lines > 2) brief = c.unfold ? measured + 24 : 2 * font->lineHeight() + 24;
    EXPECT_DOUBLE_EQ(height(SummaryViewController::kBasicSection), 196);
    EXPECT_DOUBLE_EQ(height(SummaryViewController::kBriefSection), brief);
    // A missing history is expressed by a height of 0, not by a missing section, so the section
    // numbers of the rows below stay the same.
    EXPECT_DOUBLE_EQ(height(SummaryViewController::kHistorySection), c.history ? 41 : 0);
    EXPECT_DOUBLE_EQ(height(SummaryViewController::kSortSection), 44);
    EXPECT_DOUBLE_EQ(height(SummaryViewController::kChapterSection), 42);
    // Folding exists only above two lines; shorter texts ignore taps.
    auto fold = in<UIButton>(row(SummaryViewController::kBriefSection, 0), SummaryViewController::kBriefFoldTag);
    ASSERT_NE(fold, nullptr);
    // The triangle is part of the cell even for short texts and is merely hidden there, hence the
    // null check before this one.
    EXPECT_EQ(fold->isHidden(), c.lines <= 2);
    EXPECT_EQ(page->isOpenDropDown(), c.unfold && c.lines > 2);
    if (c.lines > 2) {
      EXPECT_EQ(fold->backgroundImageForState(UIControlStateNormal),
                theme(c.unfold ? "summary_up_arrow" : "summary_down_arrow"));
    }
    auto sortLine = row(SummaryViewController::kSortSection, 0)->viewWithTag(SummaryViewController::kSortSeparatorTag);
    // The line above the sort row separates it from the history row, so it is transparent when
    // there is no history.
    EXPECT_DOUBLE_EQ(sortLine->alpha(), c.history ? 1 : 0);
    if (c.history) {
      EXPECT_EQ(chapterTitleOf(row(SummaryViewController::kHistorySection, 0)), "上次看到：第二话");
    }
  }
}

// Unfolding and folding a long description by its triangle: the row, its
// label and the rows below move together, the text standing in its row.
TEST_F(SummaryTableTest, TheTriangleResizesTheRowAndItsTextTogether) {
  setSwitch("comic_mode", "garbage");  // the cached reply stays on screen
  const std::string text = textOfLines(6);
  Json reply{{"comic", {{"comic_id", "2001"}, {"name", "表"}, {"description", text}}},
             {"history", {{"chapter_id", "c2"}, {"chapter_name", "第二话"}}},
             {"chapter_data", {{"chapter_name", Json::array({{{"chapter_id", "c1"}}, {{"chapter_id", "c2"}}})}}}};
  ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes(reply)));
  openPage("2001");
  auto font = UIFont::systemFontOfSize(14);
  const double measured =
      NSStringDrawing::sizeWithFont(text, font, CGSizeMake(290, 1e6), NSLineBreakByCharWrapping).height;
  // Each round taps first and then expects the named state. The page starts folded, so the values
  // must alternate beginning with true; the third round shows that unfolding works again after a
  // fold.
  for (bool open : {true, false, true}) {
    SCOPED_TRACE(open ? "unfolded" : "folded");
    auto brief = row(SummaryViewController::kBriefSection, 0);
    tap(in<UIButton>(brief, SummaryViewController::kBriefFoldTag));
    ASSERT_EQ(page->isOpenDropDown(), open);
    // Looked up again because the tap may have made the table lay out or replace the cell, and the
    // old pointer could then show an outdated frame.
    brief = row(SummaryViewController::kBriefSection, 0);
    const double rowHeight = open ? measured + 24 : 2 * font->lineHeight() + 24;
    EXPECT_DOUBLE_EQ(brief->frame().size.height, rowHeight);
    auto label = in<UILabel>(brief, SummaryViewController::kBriefTextTag);
    ASSERT_NE(label, nullptr);
    // The label follows the same choice as the row, without the 24 points of padding. A label left
    // at its old height would spill over the history row or cut the text.
    EXPECT_DOUBLE_EQ(label->frame().size.height, open ? measured : 2 * font->lineHeight());
    EXPECT_LE(CGRectGetMaxY(label->frame()), rowHeight);
    // The history row and the sort row start where the description ends.
    auto history = row(SummaryViewController::kHistorySection, 0);
    ASSERT_NE(history, nullptr);
    // The rows form a chain: history starts at the bottom of the description and sort at the
    // bottom of history. A row that kept its old position after the resize would break one of
    // these equalities.
    EXPECT_DOUBLE_EQ(history->frame().origin.y, CGRectGetMaxY(brief->frame()));
    auto sort = row(SummaryViewController::kSortSection, 0);
    ASSERT_NE(sort, nullptr);
    EXPECT_DOUBLE_EQ(sort->frame().origin.y, CGRectGetMaxY(history->frame()));
    // A short drag and release keeps it so.
    UIDriver::drag(page->tableView(), {CGPointMake(160, 300)}, {CGPointMake(160, 280)}, 6, 0.3, 0.2);
    settle();
    EXPECT_LE(CGRectGetMaxY(in<UILabel>(row(SummaryViewController::kBriefSection, 0),
                                        SummaryViewController::kBriefTextTag)->frame()),
              rowHeight);
  }
}

TEST_F(SummaryTableTest, TheOrderOfPushesAndTheOrderButtons) {
  struct Case {
    std::optional<int> order;
    int status;
  };
  // Order 1 gives status 0 and order 2 gives status 1. The case without an order comes last, so it
  // also shows that the reversed order of the page before is not carried over.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{std::nullopt, 0}}) {
    SCOPED_TRACE(c.order ? std::to_string(*c.order) : "none");
    openPage("2001", c.order);
    EXPECT_EQ(page->status(), c.status);
    const auto& chapters = page->manager()->chaptersArray();
    // The manager's array keeps the service's order in both states; just the mapping from rows
    // changes. With 40 chapters, row 0 stands for index 0 in status 0 and for index 39 in status
    // 1.
    EXPECT_EQ(chapterTitleOf(row(SummaryViewController::kChapterSection, 0)),
              (c.status ? chapters.back() : chapters.front())->chapterName());
    auto sort = row(SummaryViewController::kSortSection, 0);
    auto reversed = in<UIButton>(sort, SummaryViewController::kReversedOrderTag);
    EXPECT_EQ(reversed->backgroundImageForState(UIControlStateNormal),
              theme(c.status ? "summary_sort_btn_selected" : "summary_sort_btn_normal"));
  }
  // The button of the order in force does nothing; the other one switches.
  auto sort = row(SummaryViewController::kSortSection, 0);
  // The page left by the loop was opened without an order and is in status 0, which makes this the
  // button of the order in force.
  tap(in<UIButton>(sort, SummaryViewController::kServerOrderTag));
  EXPECT_EQ(page->status(), 0);
  tap(in<UIButton>(sort, SummaryViewController::kReversedOrderTag));
  EXPECT_EQ(page->status(), 1);
  EXPECT_EQ(chapterTitleOf(shownRow(SummaryViewController::kChapterSection, 0)),
            page->manager()->chaptersArray().back()->chapterName());
  EXPECT_EQ(in<UIButton>(shownRow(SummaryViewController::kSortSection, 0), SummaryViewController::kServerOrderTag)
                ->backgroundImageForState(UIControlStateNormal),
            theme("summary_sort_btn_normal"));
}

TEST_F(SummaryPageFetchTest, CommentCountsOfOtherComicsChangeNothing) {
  openPage("2001");
  const std::string before = titleOf(page->infoButton());
  EXPECT_FALSE(page->infoButton()->isHidden());
  // The notice carries the id of the comic it concerns, and the page must compare it with its own
  // before taking the count. The same count of 77 is then sent for 2001, so the id is the one
  // difference between the two posts.
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                              Json{{"bookId", "2002"}, {"newCount", 77}});
  EXPECT_EQ(titleOf(page->infoButton()), before);
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                              Json{{"bookId", "2001"}, {"newCount", 77}});
  EXPECT_EQ(titleOf(page->infoButton()), "77书评");
  // A count of 0 is not written as a number but brings back the title for a comic without
  // comments.
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                              Json{{"bookId", "2001"}, {"newCount", 0}});
  EXPECT_EQ(titleOf(page->infoButton()), NSLocalizedString("CommentButtonEmptyTitle"));
}

TEST_F(SummaryPageFetchTest, RefreshNoticesAndThePreRequestFetchOnlyWhenTheyShould) {
  // Counts the detail requests the service has received since the test began, adding 1 for each
  // path that matches. The total keeps growing, so later checks compare it with a value taken
  // beforehand.
  auto detailFetches = [&] {
    std::size_t count = 0;
    for (const auto& request : receivedRequests()) count += request["path"] == "/qz/comic";
    return count;
  };
  // The reader's pre-request: a second fetch while the first runs, none after an answer.
  page = SummaryViewController::initWithBookName("名字", "2001");
  nav = UIBGNavigationController::initWithRootViewController(page);
  window->setRootViewController(nav);
  // The first fetch is still running here and does not hold this one back, which makes two
  // requests in all. After the answer the same call sends nothing, so the count stays at 2.
  page->preRequestIfNeeded();
  waitForFetch();
  // The count means something only once outstanding work has finished; a late request could
  // otherwise slip past the check.
  ASSERT_TRUE(idle());
  EXPECT_EQ(detailFetches(), 2u);
  page->preRequestIfNeeded();
  ASSERT_TRUE(idle());
  EXPECT_EQ(detailFetches(), 2u);

  struct Case {
    const char* name;
    bool loggedIn;
    const char* notification;
    Json info;
    bool fetches;
  };
  // The refresh notice needs both a logged-in user and this comic's id, and the second and third
  // cases each take one of them away. The login notice carries no id and fetches by itself, even
  // though the case has no user logged in.
  const Case cases[] = {
      {"refresh of this comic, logged in", true, NotifyViewRefresh, Json{{"bookId", "2001"}}, true},
      {"refresh of another comic", true, NotifyViewRefresh, Json{{"bookId", "2002"}}, false},
      {"refresh logged out", false, NotifyViewRefresh, Json{{"bookId", "2001"}}, false},
      {"a login", false, UserLoginNotificationKey, Json::object(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.loggedIn) {
      logIn("f1");
    } else {
      logOut();
    }
    // Taken after the account change and right before the post, so requests the service received
    // earlier do not count towards this case.
    const std::size_t before = detailFetches();
    NSNotificationCenter::defaultCenter().postNotificationName(c.notification, nullptr, c.info);
    // This also holds in the cases that do fetch, so the flag cannot tell when such a fetch ends
    // and idle() serves as the wait.
    EXPECT_FALSE(page->isRequesting());  // never user-visible
    ASSERT_TRUE(idle());
    EXPECT_EQ(detailFetches(), before + (c.fetches ? 1 : 0));
  }
}

// ---------------------------------------------------------------- the read button

class SummaryReadTest : public SummaryPageTest {
 protected:
  // Reduces the properties to their names, so that comparing two sets fails on an extra key as
  // well as on a missing one.
  static std::set<std::string> keysOf(const Json& props) {
    std::set<std::string> keys;
    for (const auto& [key, value] : props.items()) keys.insert(key);
    return keys;
  }
  std::string overlayText() {
    auto hud = ProgressHUD::HUDForView(window);
    // An absent overlay reads as an empty text, which lets the checks compare strings without a
    // null test of their own.
    return hud ? hud->labelText() : "";
  }
};

TEST_F(SummaryReadTest, TheReadButtonOpensTheRightChapterAtTheRightPage) {
  // An online opening carries jsonUrl and chapterArray. An offline one has downloadUrl in their
  // place, and the other ten keys are common to both.
  const std::set<std::string> online = {"bookId",       "bookName", "chapterId",    "authorId", "shareImgUrl",
                                        "commentCount", "jsonUrl",  "chapterArray", "chapterName", "recent",
                                        "pageNo",       "description"};
  const std::set<std::string> offline = {"bookId",       "bookName",    "chapterId", "authorId", "shareImgUrl",
                                         "commentCount", "downloadUrl", "chapterName", "recent", "pageNo",
                                         "description"};
  struct Case {
    const char* name;
    const char* comic;
    const char* historyChapter;  // "" for none
    int historyPage;
    bool complete;  // the chapter's download is complete
    const char* opened;  // "" when nothing opens
    int pageNo;
  };
  // A history page of 0 opens at page 1, the lowest page handed over. A history chapter missing
  // from the list opens nothing and does not fall back to the first chapter, which is used only
  // when there is no history.
  const Case cases[] = {
      {"history found", "2001", "200103", 5, false, "200103", 5},
      {"history page 0", "2001", "200104", 0, false, "200104", 1},
      {"history not in the list", "2001", "999999", 3, false, "", 0},
      {"no history", "2001", "", 0, false, "200101", 1},
      {"complete download", "2001", "200102", 2, true, "200102", 2},
      {"empty list", "2003", "", 0, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Openings and overlays outlast a case, so both are cleared. A leftover opening would spoil
    // the count of one, and a leftover overlay could pass for the text expected when nothing
    // opens.
    reader->openings.clear();
    ProgressHUD::hideAllHUDsForView(window, false);
    // The index comes from the distance to the start of the array, giving r0 to r5, which works
    // because c is a reference into it. A user of its own per case keeps the histories on the
    // service apart.
    const std::string uid = std::string("r") + std::to_string(&c - cases);
    logIn(uid);
    if (*c.historyChapter) setHistory(uid, c.comic, c.historyChapter, c.historyPage);
    // The download entry is made for the history chapter, so a complete case needs one. Like the
    // history, it must exist before the page opens.
    if (c.complete) makeEntry(c.comic, c.historyChapter, ChapterDownloadStateComplete);
    openPage(c.comic);
    tap(basicButton(SummaryViewController::kReadTag));
    if (!*c.opened) {
      EXPECT_TRUE(reader->openings.empty());
      EXPECT_EQ(overlayText(), SummaryViewController::kNoChapterText);
      continue;
    }
    ASSERT_EQ(reader->openings.size(), 1u);
    const auto& opening = reader->openings[0];
    EXPECT_EQ(opening.isOnline, !c.complete);
    EXPECT_FALSE(opening.hasDelegate);
    EXPECT_FALSE(opening.isFromStore);
    EXPECT_EQ(opening.navCtl, nav);
    // The key set depends on whether the chapter is downloaded, not on how it was chosen, so
    // history and first-chapter openings share the online set.
    EXPECT_EQ(keysOf(opening.props), c.complete ? offline : online);
    EXPECT_EQ(opening.props["chapterId"], c.opened);
    EXPECT_EQ(opening.props["pageNo"], c.pageNo);
    EXPECT_EQ(opening.props["recent"], true);
    EXPECT_EQ(opening.props["bookId"], c.comic);
    EXPECT_EQ(opening.props["bookName"], page->manager()->bookName());
    if (c.complete) {
      EXPECT_EQ(opening.props["downloadUrl"], ChapterDownloadItem::downloadDirectoryPathWithChapterId(c.opened));
    } else {
      EXPECT_EQ(opening.props["jsonUrl"],
                service_->url(DemoRole::Web, std::string("/comic/desc/") + c.comic + "/" + c.opened + ".json"));
      ASSERT_EQ(opening.props["chapterArray"].size(), page->manager()->chaptersArray().size());
      // Reads an entry back through the chapter's own parser, which shows that the array is in a
      // form the parser accepts and in list order: ids start at 200101, so index 2 is 200103.
      EXPECT_EQ(SummaryChapterItem::fromJson(opening.props["chapterArray"][2], 2).chapterId(), "200103");
    }
  }
}

TEST_F(SummaryReadTest, AHistoryRowWithoutItsChapterActsOnNothing) {
  logIn("h1");
  setHistory("h1", "2001", "999999", 3);
  openPage("2001");
  auto history = row(SummaryViewController::kHistorySection, 0);
  // The row is there although its chapter is not in the list, so both of its buttons can be tapped
  // and have to cope with the missing chapter.
  ASSERT_NE(history, nullptr);
  tap(in<UIButton>(history, SummaryViewController::kRowTitleTag));
  EXPECT_TRUE(reader->openings.empty());
  EXPECT_EQ(overlayText(), SummaryViewController::kNoChapterText);
  // Removes the overlay of the first tap, so the text checked next can come only from the download
  // button.
  ProgressHUD::hideAllHUDsForView(window, false);
  tap(in<UIButton>(history, SummaryViewController::kRowDownloadTag));
  EXPECT_EQ(overlayText(), SummaryViewController::kNoChapterText);
  EXPECT_TRUE(DownloadRecords::queryAllChapterItems().value_or(std::vector<ChapterDownloadItem>{}).empty());
  EXPECT_TRUE(detailRequests().empty());
}

TEST_F(SummaryReadTest, AChapterRowOpensItsChapterWithoutRecentOrDescription) {
  logIn("h2");
  setHistory("h2", "2001", "200105", 7);
  openPage("2001");
  // Rows count from 0, so row 4 is 200105, the history chapter, and row 5 the one after it. The
  // history's page 7 applies to the first alone; the second opens at page 1.
  tap(in<UIButton>(shownRow(SummaryViewController::kChapterSection, 4), SummaryViewController::kRowTitleTag));
  tap(in<UIButton>(shownRow(SummaryViewController::kChapterSection, 5), SummaryViewController::kRowTitleTag));
  ASSERT_EQ(reader->openings.size(), 2u);
  EXPECT_EQ(reader->openings[0].props["chapterId"], "200105");
  EXPECT_EQ(reader->openings[0].props["pageNo"], 7);  // the history chapter opens at its page
  EXPECT_EQ(reader->openings[1].props["pageNo"], 1);
  for (const auto& opening : reader->openings) {
    EXPECT_FALSE(opening.props.contains("recent"));
    EXPECT_FALSE(opening.props.contains("description"));
    EXPECT_TRUE(opening.props.contains("chapterArray"));
  }
}

}  // namespace
