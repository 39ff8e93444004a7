// The fetch of the shown page image's roast comments, checked at the demo
// service: the fields on the wire, groups of ten, and when nothing is asked
// or nothing changes.

#include "RoastTestSupport.h"

namespace {

// Checks when the page view asks for roast comments and how an answer changes its state. Opening a
// page online starts a fetch by itself, nextGroupTC steps through the groups, moveNext starts over
// for the next image, and getTCRequest asks directly. After waitForFetch the tests compare the
// service's request log with the view's counters and text array, and the recorder shows whether
// the label was told of a new total.
class RoastFetchTest : public RoastPageTest {};

TEST_F(RoastFetchTest, TheShownPageAsksForItsGroupsOfTen) {
  openOnline("100101", 0);
  ASSERT_TRUE(waitForFetch());
  auto fetches = roastRequests("/qz/get_tc");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0]["method"], "POST");
  EXPECT_EQ(fetches[0]["referer"], service->host(DemoRole::Api));
  EXPECT_EQ(fieldNames(fetches[0]), (std::vector<std::string>{"phone_mark", "uid", "source", "count", "group", "imgId"}));
  EXPECT_EQ(field(fetches[0], "uid"), "0");
  EXPECT_EQ(field(fetches[0], "count"), "10");
  EXPECT_EQ(field(fetches[0], "group"), "0");
  EXPECT_EQ(field(fetches[0], "imgId"), "101001");
  EXPECT_EQ(view->totalTcCount(), 25);
  // 25 comments in tens make three groups, numbered 0 to 2, the last holding five.
  EXPECT_EQ(view->TCGroupNum(), 3);
  EXPECT_EQ(view->textArray().size(), 10u);
  EXPECT_TRUE(recorder->has("setTCLabel:25"));

  // Previous on the first group does nothing.
  view->nextGroupTC(false);
  EXPECT_EQ(view->currGroupNum(), 0);
  // No request object exists right after the call, so there is nothing to wait for.
  EXPECT_EQ(view->tcReq(), nullptr);
  for (int group = 1; group <= 2; ++group) {
    view->nextGroupTC(true);
    ASSERT_TRUE(waitForFetch());
    fetches = roastRequests("/qz/get_tc");
    // Groups count from 0, so asking for group 1 makes the second request and group 2 the third.
    ASSERT_EQ(fetches.size(), static_cast<std::size_t>(group + 1));
    EXPECT_EQ(field(fetches.back(), "group"), std::to_string(group));
  }
  EXPECT_EQ(view->textArray().size(), 5u);  // the last group holds the rest
  // Next on the last group does nothing.
  view->nextGroupTC(true);
  EXPECT_EQ(view->currGroupNum(), 2);
  EXPECT_EQ(view->tcReq(), nullptr);
  EXPECT_EQ(roastRequests("/qz/get_tc").size(), 3u);

  // Another page starts again at group 0.
  view->moveNext();
  ASSERT_TRUE(waitForPage());
  ASSERT_TRUE(waitForFetch());
  EXPECT_EQ(view->currGroupNum(), 0);
  EXPECT_EQ(field(roastRequests("/qz/get_tc").back(), "imgId"), "101002");
  EXPECT_EQ(field(roastRequests("/qz/get_tc").back(), "group"), "0");
  EXPECT_EQ(view->totalTcCount(), 3);
}

TEST_F(RoastFetchTest, NothingIsAskedOfflineNorForImportedComics) {
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  openOnline("100101", 0);
  // Called directly as well, so the offline check is tested in the request method itself and not
  // just on opening.
  view->getTCRequest();
  EXPECT_EQ(view->tcReq(), nullptr);
  view.reset();

  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  const auto image = home() / "imported" / "1.png";
  writeFile(image, pagePng(300, 400));
  makeView();
  view->showImportComic({image.string()});
  ASSERT_TRUE(waitForPage());
  view->getTCRequest();
  EXPECT_EQ(view->tcReq(), nullptr);
  // The condition is never true, so the clock runs the full 0.3 s and a stray request has time to
  // reach the service before the log is checked.
  clock.runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(roastRequests("/qz/get_tc").empty());
}

TEST_F(RoastFetchTest, NoDataChangesNothing) {
  openOnline("100101", 9);
  ASSERT_TRUE(waitForFetch());
  ASSERT_EQ(roastRequests("/qz/get_tc").size(), 1u);
  // A total the service never gave: if the empty answer were applied, the 7 would be lost. The
  // recorder is cleared only afterwards, so it holds nothing but calls from the second fetch.
  view->setTCTotalCount(7);
  recorder->clear();
  view->getTCRequest();
  ASSERT_TRUE(waitForFetch());
  EXPECT_EQ(roastRequests("/qz/get_tc").size(), 2u);
  EXPECT_EQ(view->totalTcCount(), 7);
  EXPECT_TRUE(view->textArray().empty());
  EXPECT_TRUE(recorder->named("setTCLabel").empty());
}

TEST_F(RoastFetchTest, OwnCommentsOnlyWhenLoggedIn) {
  openOnline("100101", 1);
  ASSERT_TRUE(waitForFetch());
  ASSERT_EQ(view->textArray().size(), 3u);
  for (const auto& item : view->textArray()) EXPECT_FALSE(item->isMyTC);

  logIn();
  // Switching the overlay on fetches again, this time with the account's uid. The same three
  // comments come back, and now the first is marked as the user's own.
  view->showTCView(true);
  ASSERT_TRUE(waitForFetch());
  EXPECT_EQ(field(roastRequests("/qz/get_tc").back(), "uid"), kDemoAccount);
  ASSERT_EQ(view->textArray().size(), 3u);
  EXPECT_TRUE(view->textArray()[0]->isMyTC);
  EXPECT_TRUE(view->textArray()[1]->isFriend);
  EXPECT_FALSE(view->textArray()[1]->isMyTC);
  EXPECT_FALSE(view->textArray()[2]->isFriend);
}

TEST_F(RoastFetchTest, AnErrorAnswerIsDroppedLikeAFailure) {
  // Set before opening, because opening the page already sends the fetch.
  setSwitch("tc_get_mode", "error");
  openOnline("100101", 0);
  ASSERT_TRUE(waitForFetch());
  EXPECT_EQ(roastRequests("/qz/get_tc").size(), 1u);
  EXPECT_EQ(view->totalTcCount(), 0);
  EXPECT_TRUE(recorder->named("setTCLabel").size() <= 1u);  // only the page change's 0
}

}  // namespace
