/*
 * Sends a comment and, when the box is checked, a second request that reposts the same text. The
 * comment alone decides the outcome shown, because only its path matches mainPath.
 */
#include "community/microblog/DravoWriteCommentViewController.h"

#include "foundation/NSNotificationCenter.h"

DravoWriteCommentViewController::Ptr DravoWriteCommentViewController::initWithDravoId(const std::string& dravoId) {
  auto screen = std::make_shared<DravoWriteCommentViewController>();
  screen->dravoId_ = dravoId;
  return screen;
}

DravoWriteCommentViewController::DravoWriteCommentViewController()
    : DravoWritingViewController("DravoWriteCommentViewController") {}

DravoWriteCommentViewController::~DravoWriteCommentViewController() {
  if (referReq_) referReq_->setDelegate({});
}

void DravoWriteCommentViewController::didLoadWritingView() {
  // The screen opens without text, so sending stays off until an edit reaches updateCounter.
  if (sendButton_) sendButton_->setEnabled(false);
}

void DravoWriteCommentViewController::clearRequestDelegates() {
  DravoWritingViewController::clearRequestDelegates();
  if (referReq_) referReq_->setDelegate({});
}

void DravoWriteCommentViewController::sendText(const std::string& text) {
  clearRequestDelegates();
  KoluDravoParams comment;
  comment.setString(dravoId_, "id");
  comment.setString(text, "comment");
  dravoReq_ = send(kCommentPath, comment);
  // Cleared before the check, so that a send without a repost does not leave the previous one in
  // referReq_.
  referReq_.reset();
  if (selectBtn_ && selectBtn_->isSelected()) {
    KoluDravoParams repost;
    repost.setString(dravoId_, "id");
    repost.setString(text, "status");
    referReq_ = send(kRepostPath, repost);
  }
}
