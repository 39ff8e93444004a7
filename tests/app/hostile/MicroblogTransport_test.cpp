// The boutique feed, a post's Dravo comment list and the Dravo comment
// screen against a reply served as a gzip bomb and one that trickles a byte
// a second: each request fails within its deadline, the screen says so,
// and its next try shows the real answer.

#include <tuple>

#include "../community/microblog/BoutiqueTestSupport.h"
#include "ExtremeReplies.h"
#include "TransportBounds.h"
#include "widgets/BottomStatusBar.h"

namespace {

using TransportBounds::Strain;

// Runs one test body over pairs of a screen and a strain. screen() turns the enum value into
// names, a request path and three callbacks: ask within a time limit, check that the failure
// shows, check that the real answer shows. The ask callback can be called again on the same
// fixture, because a retry must follow the failure: the feed is refreshed, the comment list is
// opened anew, and the writing screen sends its kept text again. The extremes tests reuse the same
// callbacks for the two lists.
enum class MicroblogScreen { Feed, DravoComments, DravoWriting };

// These strings become parts of generated test names, so they must be plain identifiers and differ
// from screen to screen. The return after the switch is reached only by a value outside the
// enumerators.
const char* screenName(MicroblogScreen screen) {
  switch (screen) {
    case MicroblogScreen::Feed: return "Feed";
    case MicroblogScreen::DravoComments: return "DravoComments";
    case MicroblogScreen::DravoWriting: return "DravoWriting";
  }
  return "";
}
// GoogleTest finds this by argument-dependent lookup and prints the parameter by name, not as a
// raw value. It must stay in the same namespace as the enum.
void PrintTo(MicroblogScreen screen, std::ostream* out) { *out << screenName(screen); }

class MicroblogTransportTest : public BoutiqueTest,
                               public ::testing::WithParamInterface<std::tuple<MicroblogScreen, Strain>> {
 protected:
  void TearDown() override {
    // The rewrite is taken off the service before the base class tears down. This also runs after
    // a test that stopped at a failed assertion.
    TransportBounds::clearRewrite(*service_);
    BoutiqueTest::TearDown();
  }
  void dismissAll() {
    host->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
  // Reads the shared status bar and not the writing screen, so waiting for a send does not depend
  // on that screen still being open.
  bool sending() const { return BottomStatusBar::shared()->state() == BottomStatusBarProgress; }

  // The ask callback returns once the request is over or its seconds have run out, and the two
  // checks then judge only what the screen shows. A new enumerator needs its own case here and in
  // screenName().
  TransportBounds::Screen screen(MicroblogScreen which) {
    using TransportBounds::failureNoticeShown;
    switch (which) {
      case MicroblogScreen::Feed:
        return {"the boutique feed", "/qz/get_mid_norepeat/", "boutique feed",
                [this](double seconds) {
                  // The first call presents the feed, which is expected to ask by itself; later
                  // calls press refresh on that same feed. The failure check therefore has to
                  // allow for a feed with no reply yet as well as one that has content.
                  if (!feed) {
                    feed = std::make_shared<DravoBoutiqueViewController>();
                    feedNav = UIBGNavigationController::initWithRootViewController(feed);
                    host->presentModalViewController(feedNav, false);
                    UIDriver::finishAnimations();
                  } else {
                    tap(feed->refreshBtn());
                  }
                  EXPECT_TRUE(clock.runUntil([&] { return !feed->isRequesting(); }, seconds));
                  settle();
                },
                [this] {
                  // The notice, and over a feed that never came its error picture.
                  return failureNoticeShown(clock) && (feed->hasReply() || !feed->loadErrorView()->isHidden());
                },
                [this] { return feed->hasReply() && !feed->feedItems().empty(); }};
      case MicroblogScreen::DravoComments:
        return {"a post's Dravo comments", "/2/comments/show.json", "Dravo comments",
                [this](double seconds) {
                  // On the first try list is null and there is nothing to dismiss. On a retry the
                  // failed list is still presented, so it goes before the host presents a new one.
                  if (list) dismissAll();
                  list = DravoCommentViewController::initWithDravoId(kPostWith25);
                  listNav = UIBGNavigationController::initWithRootViewController(list);
                  host->presentModalViewController(listNav, false);
                  UIDriver::finishAnimations();
                  EXPECT_TRUE(clock.runUntil([&] { return !list->isRequesting(); }, seconds));
                  settle();
                },
                [this] { return failureNoticeShown(clock) && list->commentListView()->numberOfRowsInSection(0) == 0; },
                [this] { return list->commentListView()->numberOfRowsInSection(0) > 0; }};
      case MicroblogScreen::DravoWriting:
        return {"the Dravo comment screen", "/2/comments/create.json", "Dravo comment",
                [this](double seconds) {
                  // The screen is opened and filled in once. A retry types nothing and relies on
                  // the text that the failed send left in place, which the failure check below
                  // demands.
                  if (!writer) {
                    present(DravoWriteCommentViewController::initWithDravoId(kPostWith2));
                    EXPECT_TRUE(UIDriver::typeText("一条评论"));
                  }
                  tap(writer->sendButton());
                  EXPECT_TRUE(clock.runUntil([&] { return !sending(); }, seconds));
                  idle();
                },
                [this] {
                  // The bar says the comment failed, and the text stays for another try.
                  return BottomStatusBar::shared()->state() == BottomStatusBarError &&
                         BottomStatusBar::shared()->text() == NSLocalizedString("DravoCommentFailed") &&
                         writerShown() && writer->textView()->text() == "一条评论";
                },
                [] { return BottomStatusBar::shared()->state() == BottomStatusBarSuccess; }};
    }
    return {};
  }
};

TEST_P(MicroblogTransportTest, FailsWithinItsDeadlineAndARetryShowsTheRealReply) {
  const auto [which, strain] = GetParam();
  logIn();
  TransportBounds::runStrained(*service_, screen(which), strain);
}

// Three screens times two strains give six tests, each named by the screen followed by the strain.
INSTANTIATE_TEST_SUITE_P(Screens, MicroblogTransportTest,
                         ::testing::Combine(::testing::Values(MicroblogScreen::Feed, MicroblogScreen::DravoComments,
                                                              MicroblogScreen::DravoWriting),
                                            ::testing::Values(Strain::GzipBomb, Strain::Trickle)),
                         [](const auto& info) {
                           return std::string(screenName(std::get<0>(info.param))) +
                                  TransportBounds::strainName(std::get<1>(info.param));
                         });

// Replies that go to extremes all through, for the lists.
class MicroblogExtremesTest : public MicroblogTransportTest {};

// Only the screen half of the parameter is used here; the strain has no effect on this test or the
// next.
TEST_P(MicroblogExtremesTest, KeepTheListWithinBoundsAndShowingWhatItCan) {
  logIn();
  ExtremeReplies::runTable(*service_, screen(std::get<0>(GetParam())), ExtremeReplies::Table::Content);
}

// A list near the data reply's limit: the main thread reads the reply and
// fills the list within the stretch bound.
TEST_P(MicroblogExtremesTest, ManyRecordsKeepTheListWithinBounds) {
  logIn();
  ExtremeReplies::runTable(*service_, screen(std::get<0>(GetParam())), ExtremeReplies::Table::ManyRecords);
}

// The writing screen is left out because it has no list to fill. The single strain is there only
// to complete the tuple that the base class fixes. Adding a second one would repeat the same work
// and also give two tests the same name, since the name comes from the screen alone.
INSTANTIATE_TEST_SUITE_P(Lists, MicroblogExtremesTest,
                         ::testing::Combine(::testing::Values(MicroblogScreen::Feed, MicroblogScreen::DravoComments),
                                            ::testing::Values(Strain::GzipBomb)),
                         [](const auto& info) { return std::string(screenName(std::get<0>(info.param))); });
}  // namespace
