// A comic's comment list and the comment writer against a reply served as
// a gzip bomb and one that trickles a byte a second: each request fails
// within its deadline, the screen says so, and its next try shows the real
// answer.

#include <tuple>

#include "../community/comments/CommentTestSupport.h"
#include "ExtremeReplies.h"
#include "TransportBounds.h"

namespace {

using TransportBounds::Strain;

enum class CommentScreen { List, Writer };
void PrintTo(CommentScreen screen, std::ostream* out) { *out << (screen == CommentScreen::List ? "List" : "Writer"); }

class CommentTransportTest : public CommentTest,
                             public ::testing::WithParamInterface<std::tuple<CommentScreen, Strain>> {
 protected:
  void TearDown() override {
    TransportBounds::clearRewrite(*service_);
    CommentTest::TearDown();
  }
  void waitForList(double seconds) {
    EXPECT_TRUE(clock.runUntil([&] { return !list->isRequesting(); }, seconds));
    settle();
  }
  static constexpr char kText[] = "一条书评";

  TransportBounds::Screen screen(CommentScreen which) {
    using TransportBounds::failureNoticeShown;
    if (which == CommentScreen::List) {
      return {"a comic's comments", "/qz/getComicCommentListHtml/", "comic comments",
              [this](double seconds) {
                if (list) {
                  host->dismissViewControllerAnimated(false);
                  UIDriver::finishAnimations();
                }
                presentList(kComicWith25);
                waitForList(seconds);
              },
              [this] { return failureNoticeShown(clock) && list->comments().empty(); },
              [this] { return !list->comments().empty(); }};
    }
    return {"the comment writer", "/qz/sendComment", "comment",
            [this](double seconds) {
              if (!list) {
                openList(kComicWith25);
                UIDriver::tap(list->writeCommentBtn());
                UIDriver::finishAnimations();
                type(kText);
              } else {
                UIDriver::tap(list->writeCommentBtn());
                UIDriver::finishAnimations();
              }
              tapSend();
              EXPECT_TRUE(clock.runUntil(
                  [&] { return BottomStatusBar::shared()->state() != BottomStatusBarProgress; }, seconds));
              waitForList(10);
              idle();
            },
            [this] {
              // The bar goes, the notice says the send failed, the text stays.
              return failureNoticeShown(clock) && BottomStatusBar::shared()->state() == BottomStatusBarHidden &&
                     writer()->contentTextView()->text() == kText;
            },
            [this] {
              return BottomStatusBar::shared()->state() == BottomStatusBarSuccess &&
                     writer()->contentTextView()->text().empty();
            }};
  }
};

TEST_P(CommentTransportTest, FailsWithinItsDeadlineAndARetryShowsTheRealReply) {
  const auto [which, strain] = GetParam();
  logIn();
  TransportBounds::runStrained(*service_, screen(which), strain);
}

INSTANTIATE_TEST_SUITE_P(Screens, CommentTransportTest,
                         ::testing::Combine(::testing::Values(CommentScreen::List, CommentScreen::Writer),
                                            ::testing::Values(Strain::GzipBomb, Strain::Trickle)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == CommentScreen::List ? "List" : "Writer") +
                                  TransportBounds::strainName(std::get<1>(info.param));
                         });

// Replies that go to extremes all through, for the list.
TEST_F(CommentTransportTest, ExtremeRepliesKeepTheListWithinBoundsAndShowingWhatItCan) {
  ExtremeReplies::runTable(*service_, screen(CommentScreen::List), ExtremeReplies::Table::Content);
}

// A list near the data reply's limit: the main thread reads the reply and
// fills the list within the stretch bound.
TEST_F(CommentTransportTest, ManyRecordsKeepTheListWithinBounds) {
  ExtremeReplies::runTable(*service_, screen(CommentScreen::List), ExtremeReplies::Table::ManyRecords);
}
}  // namespace
