// The boutique feed against the demo service: the page requests on the
// wire, paging to the end, failed pages and refreshes, the new-post check
// on the virtual clock with its badge, the step buttons, the root screen's
// re-tapped tab, and the pruning of the picture folder.

#include <fstream>
#include <map>

#include "BoutiqueTestSupport.h"
#include "foundation/NSURL.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "ui/CALayer.h"
#include "ui/UIApplication.h"
#include "widgets/BadgeView.h"

namespace {

// Adds two probes for state that shows only in the view tree: whether the refresh button turns,
// and whether a new-post badge can be seen.
class BoutiqueFeedTest : public BoutiqueTest {
 protected:
  // Read from the animation on the button's layer, so a refresh that ends without removing the
  // animation still counts as spinning.
  bool spinning() const { return feed->refreshBtn()->layer()->animationForKey(DravoBoutiqueViewController::kSpinKey) != nullptr; }
  // Null when there is no badge, when it is of another type and when it is hidden, so one null
  // check covers all three.
  std::shared_ptr<BadgeView> shownBadge() const {
    auto badge = std::dynamic_pointer_cast<BadgeView>(feed->badge());
    return badge && !badge->isHidden() ? badge : nullptr;
  }
};

TEST_F(BoutiqueFeedTest, PagesAskTheirOffsetWithTheUserAndTheLastHeldIdAsEscapedSegments) {
  openFeed();
  // A page holds 10 items and the service has 32, so three full pages are followed by a short one
  // of 2.
  ASSERT_EQ(feed->feedItems().size(), 10u);
  EXPECT_EQ(feed->totalItemsCount(), 32);
  EXPECT_EQ(feed->pageOffset(), 0);
  ASSERT_TRUE(scrollToNextPage());
  ASSERT_TRUE(scrollToNextPage());
  // A drag still going on when the third page answers may ask the last one.
  ASSERT_GE(feed->feedItems().size(), 30u);
  // Taken as a snapshot: a fourth request may already be in it, and the later checks measure
  // against its size instead of a fixed 3.
  const auto requests = feedRequests();
  ASSERT_GE(requests.size(), 3u);
  // Logged out: "0" in the user's place; the first page has no anchor.
  EXPECT_EQ(feedTail(requests[0]), "10/0/0/" + udid() + "/appiphone");
  // The tail reads item count, item offset, user, device id, source and last held id. Ids fall by
  // one per post from 880100, so the first ten end at 880091 and the first twenty at 880081.
  EXPECT_EQ(feedTail(requests[1]), "10/10/0/" + udid() + "/appiphone/880091");
  EXPECT_EQ(feedTail(requests[2]), "10/20/0/" + udid() + "/appiphone/880081");
  EXPECT_EQ(requests[0].value("method", ""), "GET");
  EXPECT_EQ(header(requests[0], "app-platform"), "iPhone");
  EXPECT_EQ(header(requests[0], "client-uid"), "<missing>");
  // Pages follow on without gap or repeat.
  EXPECT_EQ(feed->feedItems().at(29)->value("id", ""), "880071");
  // Three requests leave 30 items; a fourth adds the last 2, giving 32. The page offset counts
  // pages from 0, so it is one less than the number of requests: 2 or 3.
  EXPECT_EQ(feed->feedItems().size(), requests.size() == 3 ? 30u : 32u);
  EXPECT_EQ(feed->pageOffset(), static_cast<int>(requests.size()) - 1);

  // A user id from outside travels as one escaped segment.
  auto dravo = AppContext::sharedContext()->koludravo();
  // The slashes would split the path into further segments if sent raw. Escaped, they become %2F
  // and the space %20, while the dots stay as they are.
  dravo->setUserID("12/../x y");
  dravo->setAccessToken("tok");
  dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  feed->performRefreshContent();
  waitForFeed();
  const auto after = feedRequests();
  ASSERT_GE(after.size(), requests.size() + 1);
  // The request log was not cleared, so the refresh is the first entry past the snapshot. It
  // starts at offset 0 again and carries no last id.
  EXPECT_EQ(feedTail(after[requests.size()]), "10/0/12%2F..%2Fx%20y/" + udid() + "/appiphone");
}

TEST_F(BoutiqueFeedTest, ItemsThatAreNotObjectsAreDroppedFromEveryPageAndTheRestShowAndPage) {
  // Each page also carries a text, a number, a bool, an array and a null.
  setApiSwitch("boutique_mode", "nonobjects");
  openFeed();
  ASSERT_EQ(feed->feedItems().size(), 10u);
  EXPECT_EQ(feed->feedItems().front()->value("id", ""), "880100");
  // Scrolling to each row makes the table build its cell, so a leftover entry that is not an
  // object would be met here. A visible name button shows that the row was filled from a post.
  for (long row = 0; row < 10; ++row) {
    auto cell = shownRow(row, UITableViewScrollPositionBottom);
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_FALSE(cell->viewWithTag(DravoBoutiqueViewController::kNameTag)->isHidden()) << row;
  }
  ASSERT_TRUE(scrollToNextPage());
  ASSERT_EQ(feed->feedItems().size(), 20u);
  for (const auto& item : feed->feedItems()) EXPECT_TRUE(item->is_object());
  const auto requests = feedRequests();
  ASSERT_EQ(requests.size(), 2u);
  // The offset is 10 although the first answer carried 15 entries: dropped ones do not count, and
  // the last id comes from the last object kept.
  EXPECT_EQ(feedTail(requests[1]), "10/10/0/" + udid() + "/appiphone/880091");
  EXPECT_EQ(feed->feedItems().back()->value("id", ""), "880081");
  // The feed still answers: a refresh is asked and taken.
  feed->performRefreshContent();
  waitForFeed();
  EXPECT_EQ(feed->feedItems().size(), 10u);
}

TEST_F(BoutiqueFeedTest, WithAllItemsHeldScrollingToTheEndSendsNothing) {
  // A total of 30 is an exact multiple of the page size, so no short page marks the end. Only the
  // comparison of held items with the total can stop the paging.
  setApiSwitch("boutique_limit", "30");
  openFeed();
  ASSERT_TRUE(scrollToNextPage());
  ASSERT_TRUE(scrollToNextPage());
  ASSERT_EQ(feed->feedItems().size(), 30u);
  ASSERT_EQ(feed->totalItemsCount(), 30);
  EXPECT_FALSE(scrollToNextPage());
  auto table = feed->tableView();
  // The helper also returns false when the list merely stops moving, so this confirms that the
  // real end was reached, with one point of tolerance.
  EXPECT_GE(table->contentOffset().y + table->bounds().size.height, table->contentSize().height - 1) << "at the end";
  EXPECT_EQ(feedRequests().size(), 3u);
  EXPECT_EQ(feed->pageOffset(), 2);
}

TEST_F(BoutiqueFeedTest, AFailedNextPageKeepsTheOffsetAndTheSamePageIsAskedAgain) {
  // Three kinds of failed page must have the same effect. Each round opens a new feed on an
  // emptied request log.
  for (const char* mode : {"error", "garbage", "nodata"}) {
    SCOPED_TRACE(mode);
    apiGet("/test/boutique/reset");
    setApiSwitch("boutique_mode", "");
    openFeed();
    // Switched only after the feed has opened, so the first page succeeds and just the second one
    // fails.
    setApiSwitch("boutique_mode", mode);
    ASSERT_TRUE(scrollToNextPage());
    EXPECT_EQ(feed->pageOffset(), 0);
    EXPECT_EQ(feed->feedItems().size(), 10u) << "the held feed stays";
    EXPECT_FALSE(feed->isRequesting());
    // The list moving by itself asks nothing until the user drags again.
    const auto sent = feedRequests().size();
    feed->tableView()->setContentOffset(CGPointMake(0, feed->tableView()->contentOffset().y - 1));
    EXPECT_EQ(feedRequests().size(), sent);
    setApiSwitch("boutique_mode", "");
    ASSERT_TRUE(scrollToNextPage());
    // The failed attempt is in the log too, with the same tail, so the retry has to be read from
    // the back.
    EXPECT_EQ(feedTail(feedRequests().back()), "10/10/0/" + udid() + "/appiphone/880091") << "the same page again";
    EXPECT_EQ(feed->feedItems().size(), 20u);
    EXPECT_EQ(feed->pageOffset(), 1);
    // The feed must leave the host before the next round presents another one over it.
    host->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
}

TEST_F(BoutiqueFeedTest, ARefreshAnswerWithoutADataArrayKeepsTheFeedAndItsOffset) {
  openFeed();
  ASSERT_TRUE(scrollToNextPage());
  ASSERT_EQ(feed->pageOffset(), 1);
  // Sets the count directly, without a check on the wire, so that there is a badge for the refresh
  // to clear.
  feed->setNotityNewCount(4);
  ASSERT_NE(shownBadge(), nullptr);

  setApiSwitch("boutique_mode", "nodata");
  feed->onRefreshButtonTap();
  // These states are read before any waiting: the spin, the disabled button and the cancelled
  // check take effect within the tap itself, not with the answer.
  EXPECT_TRUE(spinning());
  EXPECT_FALSE(feed->refreshBtn()->isEnabled());
  EXPECT_FALSE(feed->isNewPostCheckPending()) << "a refresh cancels the check";
  waitForFeed();
  EXPECT_EQ(feed->feedItems().size(), 20u);
  EXPECT_EQ(feed->pageOffset(), 1) << "the next page is still the third";
  EXPECT_FALSE(spinning());
  EXPECT_TRUE(feed->refreshBtn()->isEnabled());
  EXPECT_EQ(shownBadge(), nullptr);
  EXPECT_TRUE(feed->isNewPostCheckPending());

  // A failed refresh: the same, but no check is scheduled.
  setApiSwitch("boutique_mode", "error");
  feed->onRefreshButtonTap();
  waitForFeed();
  EXPECT_EQ(feed->feedItems().size(), 20u);
  EXPECT_EQ(feed->pageOffset(), 1);
  EXPECT_FALSE(spinning());
  // This is where the two cases differ: an answer without data still starts the 60-second cycle
  // again, a failed request leaves it stopped.
  EXPECT_FALSE(feed->isNewPostCheckPending());
  EXPECT_TRUE(feed->loadErrorView()->superview() == nullptr) << "a held feed shows no error picture";
  EXPECT_FALSE(feed->prevBtn()->isHidden());
}

TEST_F(BoutiqueFeedTest, WithoutAnyAnswerTheErrorPictureShowsAndTheStepButtonsHide) {
  setApiSwitch("boutique_mode", "error");
  // Works for a failing service as well, since the helper waits only for the request to end, not
  // for items to arrive.
  openFeed();
  EXPECT_FALSE(feed->hasReply());
  EXPECT_EQ(feed->loadErrorView()->superview(), feed->tableView());
  EXPECT_FALSE(feed->loadErrorView()->isHidden());
  EXPECT_TRUE(feed->prevBtn()->isHidden());
  EXPECT_TRUE(feed->nextBtn()->isHidden());
  setApiSwitch("boutique_mode", "");
  feed->performRefreshContent();
  waitForFeed();
  EXPECT_EQ(feed->loadErrorView()->superview(), nullptr);
  EXPECT_FALSE(feed->nextBtn()->isHidden());
}

TEST_F(BoutiqueFeedTest, NewPostCheckRunsEverySixtySecondsAfterTheFirstAnswerAndDrivesTheBadge) {
  // No check before the first answer, nor after a failed first request.
  setApiSwitch("boutique_mode", "error");
  // The steps of openFeed() are written out because that helper waits for the answer, and the
  // state before the answer is what gets checked here.
  feed = std::make_shared<DravoBoutiqueViewController>();
  feedNav = UIBGNavigationController::initWithRootViewController(feed);
  host->presentModalViewController(feedNav, false);
  EXPECT_TRUE(feed->isRequesting());
  EXPECT_FALSE(feed->isNewPostCheckPending());
  waitForFeed();
  // Two full periods pass, so a check scheduled by mistake would have fired by now.
  clock.advance(120);
  idle();
  EXPECT_FALSE(feed->isNewPostCheckPending());
  EXPECT_TRUE(checkRequests().empty());
  setApiSwitch("boutique_mode", "");
  feed->performRefreshContent();
  // Virtual time stands still while the answer comes.
  ASSERT_TRUE(until([&] { return !feed->isRequesting(); }));
  ASSERT_TRUE(feed->isNewPostCheckPending());

  apiGet("/test/boutique/add_newer?count=3");
  // 59.9 s and then 0.2 s more make 60.1 s, which brackets the 60-second delay from both sides.
  clock.advance(59.9);
  idle();
  EXPECT_TRUE(checkRequests().empty());
  clock.advance(0.2);
  // The service logs the check before the feed has handled the reply, so the feed's own request
  // must also be gone before the badge is read.
  ASSERT_TRUE(until([&] { return checkRequests().size() == 1 && !feed->dravoDataRequest(); }));
  const Json check = checkRequests()[0];
  EXPECT_EQ(check.value("method", ""), "POST");
  // The check sends the id of the first held item. The three newer posts exist only on the
  // service, so it counts them as new and the feed still names 880100.
  EXPECT_EQ(field(check, "id"), "880100");
  EXPECT_EQ(field(check, "uid"), "0");
  EXPECT_EQ(field(check, "source"), "appiphone");
  EXPECT_EQ(header(check, "referer"), service_->host(DemoRole::Api));
  auto badge = shownBadge();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->badgeText(), "3");
  EXPECT_TRUE(badge->badgeShining());
  EXPECT_DOUBLE_EQ(badge->frame().origin.x, feed->refreshBtn()->frame().size.width * 0.5 + 15);
  EXPECT_EQ(badge->superview(), feed->refreshBtn()->superview());
  EXPECT_TRUE(feed->isNewPostCheckPending()) << "scheduled again";

  // A count of 0 hides it; the next check runs 60 s after the answer.
  apiGet("/test/boutique/reset");
  // The reset also emptied the request log, so the size of 1 awaited below is the second check
  // alone.
  clock.advance(60);
  ASSERT_TRUE(until([&] { return checkRequests().size() == 1 && !feed->dravoDataRequest(); }));
  EXPECT_EQ(shownBadge(), nullptr);

  // A refresh cancels the cycle; its answer starts it again.
  feed->performRefreshContent();
  EXPECT_FALSE(feed->isNewPostCheckPending());
  waitForFeed();
  EXPECT_TRUE(feed->isNewPostCheckPending());
}

TEST_F(BoutiqueFeedTest, WithoutAnIdOnTheFirstItemTheCheckOnlySchedulesItselfAgain) {
  // An empty page is still a valid answer, so the check gets scheduled, but when it fires there is
  // no first item to take an id from.
  setApiSwitch("boutique_limit", "0");
  openFeed();
  ASSERT_TRUE(feed->feedItems().empty());
  clock.advance(60);
  idle();
  EXPECT_TRUE(checkRequests().empty());
  EXPECT_TRUE(feed->isNewPostCheckPending());
}

TEST_F(BoutiqueFeedTest, StepButtonsMoveByOnePostAndThePreviousAtTheTopRefreshes) {
  openFeed();
  auto table = feed->tableView();
  // Top edge of a row in table coordinates. Row heights differ by post, so the expected offsets
  // are asked of the table, not computed from a fixed step.
  const auto row = [&](long r) { return table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)).origin.y; };
  tap(feed->nextBtn());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, row(1));
  tap(feed->nextBtn());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, row(2));
  tap(feed->prevBtn());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, row(1));
  tap(feed->prevBtn());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, row(0));
  // Stepping among held rows asks nothing of the service; the one request is from opening the
  // feed.
  EXPECT_EQ(feedRequests().size(), 1u);
  tap(feed->prevBtn());
  EXPECT_TRUE(feed->isRequesting()) << "at the top the previous button refreshes";
  waitForFeed();
  ASSERT_EQ(feedRequests().size(), 2u);
  EXPECT_EQ(feedTail(feedRequests()[1]), "10/0/0/" + udid() + "/appiphone");
  // Next from near the end goes to the end of the list.
  table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(8, 0), UITableViewScrollPositionTop, false);
  // The largest offset the list can have: content height less visible height. A step that would
  // pass it stops there instead of aligning the next row to the top.
  const double end = table->contentSize().height - table->bounds().size.height;
  tap(feed->nextBtn());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, end);
}

TEST_F(BoutiqueFeedTest, PruningKeepsExactlyTheHeldPicturesAndTouchesNoLinkOrFolder) {
  namespace fs = std::filesystem;
  const fs::path folder = DravoContentImageView::dravoImageCachePath();
  // Lies outside the picture folder and later serves as the target of a symbolic link inside it.
  const fs::path outside = home() / "outside.bin";
  auto write = [](const fs::path& path) { std::ofstream(path, std::ios::binary) << "bytes"; };
  write(outside);
  write(folder / "stale");
  // Before the first answer nothing is pruned.
  setApiSwitch("boutique_mode", "error");
  openFeed();
  // Waits for background work to finish, so that the file's survival means more than that pruning
  // had not run yet.
  Dispatch::waitGlobalIdle();
  EXPECT_TRUE(fs::exists(folder / "stale"));
  setApiSwitch("boutique_mode", "");
  feed->performRefreshContent();
  waitForFeed();

  // Rebuilds from the feed's items which pictures must survive, independently of what the pruning
  // itself collected.
  std::map<std::string, std::string> held;  // key -> path on the Dravo role
  for (const auto& item : feed->feedItems()) {
    const Json& post = (*item)["content"];
    // Each item can hold two pictures, the post's own and the reposted post's. The key is tested
    // first because reading a missing key from a const Json is undefined.
    for (const Json* record : {&post, post.contains("retweeted_status") ? &post["retweeted_status"] : nullptr}) {
      if (record && record->contains("user") && !record->value("bmiddle_pic", "").empty()) {
        const std::string url = (*record)["bmiddle_pic"].get<std::string>();
        // Keeps the path from "/pic/" on, for example "/pic/bmiddle/anim.gif", so the picture can
        // be fetched through the service helper.
        held[DravoContentImageView::pictureKey(url)] = url.substr(url.find("/pic/"));
      }
    }
  }
  // Guards against a feed with hardly any pictures, where the comparison at the end would prove
  // little.
  ASSERT_GE(held.size(), 3u);
  idle();
  Dispatch::waitGlobalIdle();
  // Held pictures get their real bytes: the rows on screen show them.
  for (const auto& [key, path] : held) {
    auto bytes = service_->get(DemoRole::DravoOpenApi, path);
    ASSERT_TRUE(bytes.ok());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // refresh starts.
    std::ofstream(folder / key, std::ios::binary) << bytes->body;
    write(folder / (key + ".cache"));
  }
  // Named just like a held picture but belonging to no post, so its removal depends on what the
  // feed holds and not on the form of the name.
  const std::string gone = DravoContentImageView::pictureKey("http://elsewhere/old.jpg");
  write(folder / gone);
  write(folder / (gone + ".cache"));
  fs::create_directories(folder / "sub");
  write(folder / "sub" / "inner");
  fs::create_symlink(outside, folder / "link");

  feed->performRefreshContent();
  // Waited for both before and after the answer, so background work started by either the refresh
  // or its answer is done before the folder is listed.
  Dispatch::waitGlobalIdle();
  waitForFeed();
  Dispatch::waitGlobalIdle();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  std::set<std::string> expected = {"sub", "link"};
  for (const auto& [key, path] : held) {
    expected.insert(key);
    expected.insert(key + ".cache");
  }
  // Equality checks both directions: nothing held was lost, and "stale" and the unheld pair are
  // gone.
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(fs::exists(outside));
  // The listing above does not descend into folders, so the inner file needs its own check.
  EXPECT_TRUE(fs::exists(folder / "sub" / "inner"));
}

// The root screen's channel 1 is the feed; its tab tapped again reloads it
// from the start.
TEST_F(BoutiqueFeedTest, ReTappingTheSelectedBoutiqueTabReloadsFromTheStart) {
  auto delegate = AppDelegate::create();
  auto app = UIApplication::sharedApplication();
  app->setDelegate(delegate);
  ASSERT_TRUE(app->launch(Json::object()));
  UIDriver::finishAnimations();
  auto root = delegate->viewController();
  auto bar = root->bottomNavBarVC();
  tap(bar->buttonAtIndex(MainViewController::DravoBoutique));
  auto shown = root->template channelScreen<DravoBoutiqueViewController>(MainViewController::DravoBoutique);
  ASSERT_NE(shown, nullptr);
  // A screen that has not begun its request is not requesting either, so the logged request is
  // awaited as well.
  ASSERT_TRUE(until([&] { return !shown->isRequesting() && feedRequests().size() == 1; }));
  idle();
  tap(bar->buttonAtIndex(MainViewController::DravoBoutique));
  EXPECT_TRUE(shown->isRequesting());
  // The fixture's feed is never set here because the root screen owns its own, so waitForFeed()
  // cannot be used.
  ASSERT_TRUE(until([&] { return !shown->isRequesting(); }));
  ASSERT_EQ(feedRequests().size(), 2u);
  EXPECT_EQ(feedTail(feedRequests()[1]), "10/0/0/" + udid() + "/appiphone");
  idle();
  // The application object is shared between tests, so it must not keep this test's delegate.
  app->setDelegate(nullptr);
}

}  // namespace
