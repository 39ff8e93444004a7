// Long nicknames in a comic's comment list and the replies under a comment.

#include "../community/comments/CommentTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

class LongTextCommentsTest : public CommentTest {
 protected:
  HostileReplies::Screen screen() {
    // The path names the request whose reply is altered; the steps after it open the list, leave
    // it by its back button and clean up.
    return {"/qz/getComicCommentListHtml/", [this] { openList(kComicWith25); },
            [this] {
              UIDriver::tap(list->backButton());
              UIDriver::finishAnimations();
              EXPECT_EQ(host->presentedViewController(), nullptr);
            },
            [this] {
              // Dismissing comes before the references are dropped, and idle comes last, so no
              // request of this list runs into the next case.
              host->dismissViewControllerAnimated(false);
              UIDriver::finishAnimations();
              list.reset();
              listNav.reset();
              idle();
            }};
  }
};

TEST_F(LongTextCommentsTest, LongNicknamesKeepTheListWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"nickname"}));
  // A reply's nickname under a comment.
  for (const auto& at : ReplyMutations::pointersOf(reply, "nickname")) {
    // Nicknames of the comments themselves are passed over, as the table above covers them; only
    // the first one inside a reply_list gets the 10,485,760-character word.
    if (at.find("/reply_list/") == std::string::npos) continue;
    LongTexts::runBounded(*service_, screen(), {"value", at, ReplyMutations::longWord(10u << 20), 0, at + " = 10 MB word"});
    break;
  }
}

}  // namespace
