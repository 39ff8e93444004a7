/*
 * Turns one touch into movement of a cover and reports its end. The first touch stores the finger
 * position and the cover's centre, and later moves are measured against that pair. A move counts
 * only while the cover is selected, which happens at once in editing mode and otherwise through
 * the cover's long press. The end of the touch clears the selection and hands the cover back to
 * the grid.
 */
#include "library/shelf/BookCoverGestureRecognizer.h"

#include "library/shelf/BookCoverControl.h"
#include "library/shelf/BookshelfView.h"
#include "ui/UITouch.h"

BookCoverGestureRecognizer::BookCoverGestureRecognizer() { setCancelsTouchesInView(false); }

BookCoverGestureRecognizer::Ptr BookCoverGestureRecognizer::initWithBookCoverCntrol(
    const std::shared_ptr<BookCoverControl>& cover) {
  auto recognizer = std::make_shared<BookCoverGestureRecognizer>();
  recognizer->bookCoverControl_ = cover;
  return recognizer;
}

void BookCoverGestureRecognizer::recordStart(const UITouchSet& touches) {
  auto cover = bookCoverControl();
  if (!cover || touches.empty()) return;
  // Measured in the superview because the cover itself moves; its own coordinates would shift
  // along with the finger.
  startTouchPosition_ = touches.front()->locationInView(cover->superview());
  startCenter_ = cover->center();
}

void BookCoverGestureRecognizer::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  UIGestureRecognizer::touchesBegan(touches, event);
  auto cover = bookCoverControl();
  if (!cover) return;
  auto grid = cover->parentView();
  if (grid && grid->isEditingMode()) {
    recordStart(touches);
    cover->switchToEditingMode();
    return;
  }
  if (touches.size() == 1 && touches.front()->tapCount() < 2) {
    // The start is stored although nothing is picked up yet: the long press may select the cover
    // during this same touch, and the drag then begins from here.
    recordStart(touches);
    cover->coverButton()->setHighlighted(true);
    return;
  }
  setState(UIGestureRecognizerStateFailed);
}

void BookCoverGestureRecognizer::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  UIGestureRecognizer::touchesMoved(touches, event);
  if (state() == UIGestureRecognizerStateFailed) return;
  auto cover = bookCoverControl();
  if (!cover || touches.empty()) return;
  if (!cover->isSelected()) {
    // The touch became a drag of the grid, not of this cover: the touched
    // look goes with it.
    cover->coverButton()->setHighlighted(false);
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  const CGPoint now = touches.front()->locationInView(cover->superview());
  // Start centre (53, 70), first touch (40, 60) and finger now at (55, 90) give (68, 100). Working
  // from the stored start keeps rounding from adding up over many moves.
  cover->setCenter(CGPointMake(startCenter_.x + now.x - startTouchPosition_.x,
                               startCenter_.y + now.y - startTouchPosition_.y));
  cover->onCoverDragMoving();
  // A continuous gesture has to report Began once before it reports Changed.
  setState(state() == UIGestureRecognizerStatePossible ? UIGestureRecognizerStateBegan
                                                        : UIGestureRecognizerStateChanged);
}

// Runs after a plain tap as well, because that touch has not failed either; the grid then sets the
// frame of a cover that was not moved.
void BookCoverGestureRecognizer::finish(bool cancelled) {
  auto cover = bookCoverControl();
  if (cover) {
    cover->coverButton()->setHighlighted(false);
    // Cleared before the grid is called, so the cover can be picked up again by the next touch.
    cover->setIsSelected(false);
    cover->onCoverTouchEndedOrCancelled();
  }
  setState(cancelled ? UIGestureRecognizerStateFailed : UIGestureRecognizerStateEnded);
}

void BookCoverGestureRecognizer::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  UIGestureRecognizer::touchesEnded(touches, event);
  if (state() == UIGestureRecognizerStateFailed) return;
  finish(false);
}

void BookCoverGestureRecognizer::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  UIGestureRecognizer::touchesCancelled(touches, event);
  if (state() == UIGestureRecognizerStateFailed) {
    // A cancelled touch never leaves the cover looking touched.
    if (auto cover = bookCoverControl(); cover && !cover->isSelected()) cover->coverButton()->setHighlighted(false);
    return;
  }
  finish(true);
}
