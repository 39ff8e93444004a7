// Hostile replies through a comic's comment list and the replies under a
// comment.

#include "../community/comments/CommentTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

using ReplyMutations::Mutation;

class HostileComicCommentsTest : public CommentTest {
 protected:
  // The middle step is the proof that the list still answers: its back button must dismiss it. The
  // last step dismisses without animation, drops the controllers and waits for requests to end.
  HostileReplies::Screen screen() {
    return {"/qz/getComicCommentListHtml/", [this] { openList(kComicWith25); },
            [this] {
              UIDriver::tap(list->backButton());
              UIDriver::finishAnimations();
              EXPECT_EQ(host->presentedViewController(), nullptr);
            },
            [this] {
              host->dismissViewControllerAnimated(false);
              UIDriver::finishAnimations();
              list.reset();
              listNav.reset();
              idle();
            }};
  }
  std::vector<Mutation> cases() {
    const Json reply = HostileReplies::realReply(*service_, screen());
    auto table = ReplyMutations::make(reply, {.maxCases = 130, .keys = {"create_time"}});
    // 5,000 replies on one comment.
    const Json comments = reply.value("comment", Json::array());
    // Stops at the first comment that has replies: if that is the third one, the mutation points
    // at "/comment/2/reply_list". A reply without "comment" gives an empty array, and the check
    // after the loop reports it.
    bool replies = false;
    for (std::size_t i = 0; i < comments.size() && !replies; ++i) {
      if ((replies = comments[i].contains("reply_list"))) {
        const std::string at = "/comment/" + std::to_string(i) + "/reply_list";
        // Added after make has built its table, so this case isn't subject to the limit of 130.
        ReplyMutations::addOnce(table, {"repeat", at, "", 5000, at + " = first reply 5,000 times"});
      }
    }
    // Doesn't end the function, so the other mutations still run when no replies were found.
    EXPECT_TRUE(replies) << "no comment with replies on the first page";
    return table;
  }
};

TEST_F(HostileComicCommentsTest, EveryMutatedReplyLeavesTheListAnswering) {
  const auto table = cases();
  HostileReplies::runTable(*service_, screen(), table);
}

TEST_F(HostileComicCommentsTest, LongNicknamesKeepTheListWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"nickname"}));
  // A reply's nickname under a comment.
  for (const auto& at : ReplyMutations::pointersOf(reply, "nickname")) {
    if (at.find("/reply_list/") == std::string::npos) continue;
    // 10u << 20 is 10,485,760 characters. The break below keeps this costly case to the first
    // nickname found under a reply_list.
    LongTexts::runBounded(*service_, screen(), {"value", at, ReplyMutations::longWord(10u << 20), 0, at + " = 10 MB word"});
    break;
  }
}

}  // namespace
