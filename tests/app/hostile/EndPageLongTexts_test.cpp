// Long names on the end-of-chapter page.

#include "../reader/EndPageTest.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"
#include "HttpQueueIdle.h"

namespace {

class LongTextEndPageTest : public EndPageTest {
 protected:
  // Back from the reader through its menu's back button.
  void leavesThroughBack() { EXPECT_TRUE(leave(reader)); }
  void closeReader() {
    reader.reset();
    closeEverything();
    clock.runUntil(httpQueueIdle);
    clock.drain();
    resetNavigation();
  }

  HostileReplies::Screen endScreen() {
    return {"/qz/beginAndEnd",
            [this] {
              reader = openLastChapter();
              ASSERT_NE(reader, nullptr);
              endPage = slideIn(reader);
              ASSERT_NE(endPage, nullptr);
              // The service has made its reply (it may still be on its way).
              EXPECT_TRUE(waitFor([&] { return !HostileReplies::serviceGet(*service, "/test/rewrite/original").empty(); }));
            },
            [this] {
              // Logged out, a vote opens the login gate.
              const int before = loginPagesShown;
              tap(tagged(endPage, EndRecommendViewController::kRedVoteTag));
              EXPECT_EQ(loginPagesShown, before + 1);
              auto context = AppContext::sharedContext();
              context->koludravoLogInDidCancel(*context->koludravo());
              UIDriver::wait(0.3);
            },
            [this] {
              endPage.reset();
              closeReader();
            }};
  }

  CartoonViewController::Ptr reader;
  EndRecommendViewController::Ptr endPage;
};

TEST_F(LongTextEndPageTest, LongNamesKeepTheEndPageWithinBounds) {
  const Json reply = HostileReplies::realReply(*service, endScreen());
  LongTexts::runBoundedTable(*service, endScreen(), LongTexts::cases(reply, {"name"}));
}

}  // namespace
