#pragma once
// Tracks the drag of a picked-up cover. It never cancels the touches of its
// view, so the cover button still gets its taps; a second tap of a double
// tap, more than one finger, or a move before the cover is picked up make it
// fail.

#include <memory>

#include "ui/UIGestureRecognizer.h"

class BookCoverControl;

class BookCoverGestureRecognizer : public UIGestureRecognizer {
 public:
  using Ptr = std::shared_ptr<BookCoverGestureRecognizer>;
  static Ptr initWithBookCoverCntrol(const std::shared_ptr<BookCoverControl>& cover);
  BookCoverGestureRecognizer();

  std::shared_ptr<BookCoverControl> bookCoverControl() const { return bookCoverControl_.lock(); }
  void setBookCoverControl(std::weak_ptr<BookCoverControl> cover) { bookCoverControl_ = std::move(cover); }
  CGPoint startTouchPosition() const { return startTouchPosition_; }
  CGPoint startCenter() const { return startCenter_; }

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

 private:
  void recordStart(const UITouchSet& touches);
  void finish(bool cancelled);

  std::weak_ptr<BookCoverControl> bookCoverControl_;
  CGPoint startTouchPosition_{0, 0};
  CGPoint startCenter_{0, 0};
};
