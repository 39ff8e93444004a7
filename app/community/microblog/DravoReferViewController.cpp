/*
 * Fills the shared writing screen for a repost and sends it as a single request. The values given
 * at creation are only stored; didLoadWritingView puts them into the controls once the view has
 * loaded.
 */
#include "community/microblog/DravoReferViewController.h"

#include "ui/UIControl.h"

DravoReferViewController::Ptr DravoReferViewController::initWithDravoId(const std::string& dravoId,
                                                                        const std::string& author,
                                                                        const std::string& text) {
  auto screen = std::make_shared<DravoReferViewController>();
  screen->dravoId_ = dravoId;
  screen->dravoAuthor_ = author;
  screen->dravoContent_ = text;
  return screen;
}

DravoReferViewController::DravoReferViewController() : DravoWritingViewController("DravoReferViewController") {}

void DravoReferViewController::didLoadWritingView() {
  if (selectBtn_ && !dravoAuthor_.empty()) {
    const std::string title = selectBtn_->currentTitle() + dravoAuthor_;
    // Set for all three states, so that the author's name stays in the title when the box is
    // checked or pressed.
    for (unsigned state : {UIControlStateNormal, UIControlStateSelected, UIControlStateHighlighted})
      selectBtn_->setTitle(title, state);
  }
  if (textView_ && !dravoContent_.empty()) {
    textView_->setText(dravoContent_);
    // The count is written here for the prefilled text; later edits go through updateCounter.
    if (countBtn_) countBtn_->setTitle(std::to_string(kMaxLength - textLength(dravoContent_)), UIControlStateNormal);
    textView_->setSelectedRange(UITextRange16{0, 0});
  }
}

void DravoReferViewController::sendText(const std::string& text) {
  KoluDravoParams params;
  params.setString(dravoId_, "id");
  params.setString(text, "status");
  params.setString(selectBtn_ && selectBtn_->isSelected() ? "1" : "0", "is_comment");
  // Earlier requests are let go first, so that a late answer to one cannot be taken for the answer
  // to this one.
  clearRequestDelegates();
  dravoReq_ = send(kRepostPath, params);
}
