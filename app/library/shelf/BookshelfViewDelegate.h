#pragma once
// What the shelf grid tells its host (the My Shelf page) and asks of it.
// Every method is optional. The two questions whose absence changes what the
// grid does live in their own small interfaces; the grid tests the delegate
// for them with dynamic_cast before calling.

class BookshelfView;
class BookCoverControl;
class BookshelfItem;

class BookshelfViewDelegate {
 public:
  virtual ~BookshelfViewDelegate() = default;
  // Before a long press may start editing; without an answer it may.
  virtual bool bookshelfViewShouldSwitchToEditingMode(BookshelfView& view) {
    (void)view;
    return true;
  }
  // A long press put the grid into editing mode.
  virtual void bookshelfViewSwitchToEditingMode(BookshelfView& view) { (void)view; }
  // A cover was tapped outside editing mode.
  virtual void bookshelfViewOnBookCoverTap(BookshelfView& view, BookCoverControl& cover) {
    (void)view;
    (void)cover;
  }
  // Editing ended because the shelf became empty; `enable` is true while covers remain.
  virtual void bookshelfViewEndEditingAndEnableEditing(BookshelfView& view, bool enable) {
    (void)view;
    (void)enable;
  }
};

// Whether an entry may show its delete button and be picked up. A delegate
// without it allows every entry.
class BookshelfViewItemEditingDelegate {
 public:
  virtual ~BookshelfViewItemEditingDelegate() = default;
  virtual bool bookshelfViewItemShouldSwitchToEditingMode(BookshelfView& view, const BookshelfItem& item) = 0;
};

// A server comic was confirmed for deletion and hidden; the delegate removes
// it on the server. A delegate without it leaves the removal to the store.
class BookshelfViewItemDeletedDelegate {
 public:
  virtual ~BookshelfViewItemDeletedDelegate() = default;
  virtual void bookshelfViewOnBookshelfItemDeleted(BookshelfView& view, BookshelfItem& item) = 0;
};
