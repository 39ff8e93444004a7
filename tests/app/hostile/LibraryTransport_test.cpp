// The Recently Read page against a reply served as a gzip bomb and one that
// trickles a byte a second: the history fails within its deadline, the page
// says so, and its next ask shows the real history.

#include "../library/shelf/RecentlyReadTestSupport.h"
#include "ExtremeReplies.h"
#include "TransportBounds.h"

namespace {

using TransportBounds::Strain;

class LibraryTransportTest : public RecentlyReadTest, public ::testing::WithParamInterface<Strain> {
 protected:
  void SetUp() override {
    RecentlyReadTest::SetUp();
    logIn("2001000001");
    addNumberedHistory("2001000001", 1, 25);
  }
  void TearDown() override {
    TransportBounds::clearRewrite(*service_);
    RecentlyReadTest::TearDown();
  }

  TransportBounds::Screen history() {
    return {"the Recently Read page", "/data_api/my/history/", "reading history",
            [this](double seconds) {
              showRecentlyRead();
              EXPECT_TRUE(clock.runUntil([&] { return !recent->isRequesting(); }, seconds));
              UIDriver::finishAnimations();
            },
            [this] {
              // The notice, and over a page with no history its error picture.
              const bool errorPicture =
                  recent->emptyHintImageName() == "data_loading_error" && !recent->emptyHintImgVw()->isHidden();
              return TransportBounds::failureNoticeShown(clock) && (!recent->lists().empty() || errorPicture);
            },
            [this] {
              const auto shown = static_cast<long>(recent->lists().size());
              return shown > 0 && recent->tableView()->numberOfRowsInSection(0) == shown;
            }};
  }
};

TEST_P(LibraryTransportTest, FailsWithinItsDeadlineAndTheNextAskShowsTheRealHistory) {
  TransportBounds::runStrained(*service_, history(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Strains, LibraryTransportTest, ::testing::Values(Strain::GzipBomb, Strain::Trickle),
                         [](const auto& info) { return std::string(TransportBounds::strainName(info.param)); });

// Replies that go to extremes all through.
TEST_F(LibraryTransportTest, ExtremeRepliesKeepThePageWithinBoundsAndShowingWhatItCan) {
  ExtremeReplies::runTable(*service_, history(), ExtremeReplies::Table::Content);
}

// A list near the data reply's limit: the main thread reads the reply and
// fills the list within the stretch bound.
TEST_F(LibraryTransportTest, ManyRecordsKeepThePageWithinBounds) {
  ExtremeReplies::runTable(*service_, history(), ExtremeReplies::Table::ManyRecords);
}

}  // namespace
