// The share screen's send against a reply served as a gzip bomb and one
// that trickles a byte a second: the send fails within its deadline, the
// screen says so and keeps the text, and a second send goes through.

#include "../community/share/ShareScreenTestSupport.h"
#include "TransportBounds.h"

namespace {

using TransportBounds::Strain;

class ShareTransportTest : public ShareScreenTest, public ::testing::WithParamInterface<Strain> {
 protected:
  void TearDown() override {
    TransportBounds::clearRewrite(*service_);
    ShareScreenTest::TearDown();
  }
  static constexpr char kText[] = "值得一看";

  TransportBounds::Screen sending() {
    return {"the share screen", "/qz/share", "share",
            [this](double seconds) {
              if (!screen) {
                openScreen();
                ASSERT_TRUE(UIDriver::typeText(kText));
              }
              UIDriver::tap(screen->sendButton());
              EXPECT_TRUE(clock.runUntil([&] { return !screen->isSending(); }, seconds));
              UIDriver::finishAnimations();
            },
            [this] {
              // The bar goes, the notice says the send failed, the text stays
              // for another try.
              return TransportBounds::failureNoticeShown(clock) &&
                     BottomStatusBar::shared()->state() == BottomStatusBarHidden && screenShown() &&
                     screen->textView()->text() == kText && screen->textView()->isEditable();
            },
            [this] {
              return BottomStatusBar::shared()->state() == BottomStatusBarSuccess && screen->textView()->text().empty();
            }};
  }
};

TEST_P(ShareTransportTest, FailsWithinItsDeadlineAndASecondSendGoesThrough) {
  logIn("2001000007");
  TransportBounds::runStrained(*service_, sending(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Strains, ShareTransportTest, ::testing::Values(Strain::GzipBomb, Strain::Trickle),
                         [](const auto& info) { return std::string(TransportBounds::strainName(info.param)); });

}  // namespace
