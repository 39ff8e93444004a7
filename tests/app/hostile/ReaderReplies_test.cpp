// Hostile replies through the reader's roast comments and the end-of-chapter
// page.

#include "../reader/EndPageTest.h"
#include "HostileReplyTable.h"
#include "HttpQueueIdle.h"

namespace {

class HostileReaderTest : public EndPageTest {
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

  CartoonViewController::Ptr reader;
};

TEST_F(HostileReaderTest, EveryMutatedRoastReplyLeavesTheReaderAnswering) {
  const HostileReplies::Screen screen{"/qz/get_tc",
                                      [this] {
                                        reader = openWithControls(1);
                                        ASSERT_NE(reader, nullptr);
                                      },
                                      [this] { leavesThroughBack(); }, [this] { closeReader(); }};
  const Json reply = HostileReplies::realReply(*service, screen);
  HostileReplies::runTable(*service, screen, ReplyMutations::make(reply, {.maxCases = 90}));
}

TEST_F(HostileReaderTest, EveryMutatedEndReplyLeavesTheEndPageAnswering) {
  const HostileReplies::Screen screen{"/qz/beginAndEnd",
                                      [this] {
                                        reader = openLastChapter();
                                        ASSERT_NE(reader, nullptr);
                                        slideIn(reader);
                                      },
                                      [this] { leavesThroughBack(); }, [this] { closeReader(); }};
  const Json reply = HostileReplies::realReply(*service, screen);
  HostileReplies::runTable(*service, screen, ReplyMutations::make(reply, {.maxCases = 90}),
                           {{"a 10 MB cover path on the end page",
                             [](const ReplyMutations::Mutation& m) {
                               return m.key() == "cover_base_path" && m.text.size() >= (10u << 20);
                             }}});
}

}  // namespace
