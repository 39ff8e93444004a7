#pragma once
// The bookshelf channel's buttons as the My Shelf page drives them: the edit
// button follows the grid's editing mode and the sync button is off while it
// edits. The channel screen adopts this when it gains those buttons; the
// page reaches it through its parent with dynamic_cast and does without it
// otherwise.

class BookshelfChannelControls {
 public:
  virtual ~BookshelfChannelControls() = default;
  virtual void setEditButtonEnabled(bool enabled) = 0;
  virtual void setEditButtonSelected(bool selected) = 0;
  virtual void setRefreshButtonEnabled(bool enabled) = 0;
  // Stops the sync button's spin.
  virtual void stopRefreshButtonSpin() = 0;
  // Shows or hides the edit button by whether the shelf has covers.
  virtual void determineAndSetEditBtnVisible() = 0;
};
