// The comment list's edit menu (Reply, Copy, Delete) on comments and
// replies, and the delete request.

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "community/comments/CommentRequests.h"
#include "community/comments/CommentViewController.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "ui/UIPasteboard.h"
#include "shell/AppContext.h"
#include "widgets/BottomStatusBar.h"

namespace {

std::string idOf(const Json& item) { return NSDictionaryAdditions::stringValueForKey(item, "comment_id", "0"); }

std::string currentUserId() { return AppContext::sharedContext()->userID().value_or(""); }

void showMenu(const std::vector<UIMenuItem>& items, CGRect rect, const std::shared_ptr<UIView>& in) {
  auto& menu = UIMenuController::sharedMenuController();
  menu.setMenuVisible(false);
  menu.setMenuItems(items);
  rect.origin.y += 8;
  rect.size.height -= 20;
  menu.setTargetRect(rect, in);
  menu.setMenuVisible(true, true);
}

}  // namespace

std::vector<UIMenuItem> CommentViewController::menuItemsFor(const Json& item, bool isReply, const std::string& userId,
                                                            const std::optional<std::string>& deletingCommentId) {
  const bool own = !userId.empty() && userId == NSDictionaryAdditions::stringValueForKey(item, "kolu_user_id", "0");
  // A reply's "is_delete" is not read.
  const bool closed = !isReply && NSDictionaryAdditions::intValueForKey(item, "is_delete", 0) != 0;
  std::vector<UIMenuItem> items;
  if (!isReply && !closed && deletingCommentId != idOf(item)) items.emplace_back(kReplyMenuTitle, kReplyAction);
  items.emplace_back(kCopyMenuTitle, kCopyAction);
  if (own && !closed) items.emplace_back(kDeleteMenuTitle, kDeleteAction);
  return items;
}

void CommentViewController::showMenuForCommentAtRow(long row) {
  if (row < 0 || static_cast<std::size_t>(row) >= comments_.size() || !commentListView_) return;
  const Json& comment = comments_[static_cast<std::size_t>(row)];
  isMenuForReply_ = false;
  selectedCommentItem_ = comment;
  selectedParentCommentId_ = idOf(comment);
  becomeFirstResponder();
  showMenu(menuItemsFor(comment, false, currentUserId(), deletingCommentId_),
           commentListView_->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)), commentListView_);
}

void CommentViewController::showMenuForReplyView(const std::shared_ptr<UIView>& replyView) {
  auto reply = replyView ? NSObjectRefTag::strongRefTagAs<Json>(replyView) : nullptr;
  auto container = replyView ? replyView->superview() : nullptr;
  if (!reply || !container || !container->superview()) return;
  isMenuForReply_ = true;
  selectedCommentItem_ = *reply;
  selectedParentCommentId_ = idOf(*reply);
  becomeFirstResponder();
  CGRect rect = replyView->frame();
  rect.origin.x += container->frame().origin.x;
  rect.origin.y += container->frame().origin.y;
  showMenu(menuItemsFor(*reply, true, currentUserId(), deletingCommentId_), rect, container->superview());
}

bool CommentViewController::canPerformAction(const std::string& action, const std::shared_ptr<UIResponder>&) {
  return action == kReplyAction || action == kCopyAction || action == kDeleteAction;
}

bool CommentViewController::performAction(const std::string& action, std::shared_ptr<UIResponder> sender) {
  if (action == kReplyAction) {
    onReplyMenuItemTap();
    return true;
  }
  if (action == kCopyAction) {
    onCopyMenuItemTap();
    return true;
  }
  if (action == kDeleteAction) {
    onDeleteMenuItemTap();
    return true;
  }
  return StatisticsViewController::performAction(action, std::move(sender));
}

void CommentViewController::onReplyMenuItemTap() {
  Analytics::sharedInstance().event("Click_Reply", "进入写书评");
  // The comment answered is the one whose menu this was, whatever is
  // selected by the time a login ends.
  const std::string parentId = selectedParentCommentId_;
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, parentId](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->showWriter(true, parentId);
  });
  UIMenuController::sharedMenuController().setMenuVisible(false, true);
}

void CommentViewController::onCopyMenuItemTap() {
  if (!selectedCommentItem_) return;
  UIPasteboard::generalPasteboard().setString(
      NSDictionaryAdditions::stringValueForKey(*selectedCommentItem_, "content", ""));
}

void CommentViewController::onDeleteMenuItemTap() {
  const std::string commentId = selectedParentCommentId_;
  const bool isReply = isMenuForReply_;
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, commentId, isReply](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->sendDelete(commentId, isReply);
  });
}

void CommentViewController::sendDelete(const std::string& commentId, bool isReply) {
  auto request = CommentRequests::deleteRequest(commentId);
  BottomStatusBar::shared()->showProgress(isReply ? kDeletingReplyText : kDeletingCommentText);
  if (isReply) {
    deletingCommentId_.reset();
  } else {
    deletingCommentId_ = commentId;
  }
  UIMenuController::sharedMenuController().setMenuVisible(false, true);
  auto weak = weakSelf();
  // The answer holds the comic's id by value: the list may be closed before
  // it comes, and the notice and the count still follow the answer.
  const std::string bookId = bookId_;
  request->setCompletionBlock([weak, commentId, isReply, bookId](const std::shared_ptr<HttpRequest>& done) {
    // Anything but a JSON object with a 2xx status reads as code 0: refused.
    const Json answer = CommentRequests::answerObject(*done).value_or(Json::object());
    const std::string message = NSDictionaryAdditions::stringValueForKey(answer, "message", "");
    const bool deleted = NSDictionaryAdditions::intValueForKey(answer, "code", 0) == 1;
    if (deleted) {
      BottomStatusBar::shared()->showSuccess(message.empty() ? kDeletedText : message);
      AppContext::sharedContext()->updateCommentCountByComicId(bookId, -1);
    } else {
      BottomStatusBar::shared()->showError(message.empty() ? kDeleteFailedText : message);
    }
    UIMenuController::sharedMenuController().setMenuVisible(false, true);
    auto self = weak.lock();
    if (!self) return;
    if (deleted) {
      if (!isReply) {
        // The comment with the id sent, not whatever is selected now.
        for (std::size_t i = 0; i < self->comments_.size(); ++i) {
          if (idOf(self->comments_[i]) == commentId) {
            self->comments_.erase(i);
            self->replyTops_.clear();
            break;
          }
        }
      }
      if (self->commentListView_) self->commentListView_->reloadData();
    }
    self->selectedCommentItem_.reset();
    self->deletingCommentId_.reset();
    self->requestCommentsData(true);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
    if (auto self = weak.lock()) self->deletingCommentId_.reset();
  });
  request->startAsynchronous();
}
