#pragma once
// The cover grid of the My Shelf page: one cover control for every shelf
// entry that is not hidden, three to a row, in a scrolling container; below
// the covers the local-comic import control and, logged out, a login button;
// with no covers an empty-shelf view with a way to the store. In editing
// mode covers show delete buttons, can be dragged to swap places and can be
// deleted after a confirmation sheet. The grid keeps no copy of the shelf:
// every relayout rebuilds the covers from a fresh query of the store.

#include <memory>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "library/shelf/BookCoverContainerView.h"
#include "library/shelf/BookCoverControl.h"
#include "library/shelf/BookshelfItem.h"
#include "library/shelf/BookshelfViewDelegate.h"
#include "ui/UIActionSheet.h"
#include "ui/UIButton.h"
#include "ui/UIView.h"

class BookshelfView : public UIView, public UIActionSheetDelegate {
 public:
  using Ptr = std::shared_ptr<BookshelfView>;
  static constexpr int kColumnCount = 3;
  static constexpr double kRowPitch = 136.5;
  static constexpr int kImportButtonTag = 500;
  static constexpr int kHelpButtonTag = 501;
  static constexpr int kEmptyImageTag = 110;
  static constexpr int kStoreButtonTag = 111;
  static constexpr char kGuideBookId[] = "guide_local_resource";

  static Ptr create(CGRect frame);
  explicit BookshelfView(CGRect frame = CGRectZero);
  ~BookshelfView() override;
  // The grid created last while it exists (nullptr before the first and
  // after it is released); the root screen refuses channel swipes while it edits.
  static Ptr fakeInstance();

  bool isEditingMode() const { return isEditingMode_; }
  const std::vector<BookCoverControl::Ptr>& bookCovers() const { return bookCovers_; }
  const BookCoverContainerView::Ptr& bookCoverContainerVw() const { return container_; }
  UIEdgeInsets padding() const { return padding_; }
  void setPadding(UIEdgeInsets padding) { padding_ = padding; }
  int columnCount() const { return columnCount_; }
  std::shared_ptr<BookshelfViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<BookshelfViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const UIView::Ptr& importControl() const { return importControl_; }
  const UIButton::Ptr& loginButton() const { return loginButton_; }
  const UIView::Ptr& emptyImageView() const { return emptyImageView_; }
  BookCoverControl::Ptr selectedBookCover() const { return selectedBookCover_.lock(); }
  UIActionSheet::Ptr deleteActionSheet() const { return deleteActionSheet_.lock(); }
  bool isBookCoverEmpty() const { return bookCovers_.empty(); }

  void relayoutBookCoversAndDivides();
  void relayoutDivides();
  void relayoutBookCovers();
  void beginEditingMode();
  void cancelEditingMode();
  void onCancelEditingBookCoverButtonTapped();

  // From the covers.
  void onBookCoverControlTap(BookCoverControl& cover);
  void onBookCoverDeleteButtonTap(BookCoverControl& cover);
  void onBookCoverControlLongPress(BookCoverControl& cover);
  void onBookCoverControlLongPressEnded(BookCoverControl& cover) { (void)cover; }
  void onBookCoverDragMoving(BookCoverControl& cover);
  CGPoint calculateCoverPosition(const BookCoverControl& cover) const;
  // The origin of grid slot `index`.
  CGPoint slotOrigin(std::size_t index) const;
  void calculateAndSetCoverFrame(BookCoverControl& cover);
  // Whether the delegate lets this entry show a delete button and be picked up.
  bool itemMayEdit(const BookshelfItem& item);

  BookCoverControl::Ptr queryBookCoverControlByBookshelfItem(const BookshelfItem& item) const;
  void openBookshelfItem(const BookshelfItem& item);
  BookCoverControl::Ptr scrollBookshelfItemToVisibleArea(const BookshelfItem& item);

  // Extras.
  void importButtonAction();
  void importHelpButtonAction();
  void loginButtonAction();
  void bookStoreButtonAction();
  void setThemeImage();

  void clickedButtonAtIndex(UIActionSheet& sheet, int index) override;
  void didMoveToSuperview() override;
  void setFrame(CGRect frame) override;

 private:
  void build();
  void loadExtras();
  void performDeleteBookCover(const BookCoverControl::Ptr& cover);
  void moveCoversToSlots(const BookCoverControl* except);
  void setExtrasEnabled(bool enabled);
  int rowCount() const;
  static bool isUserLogined();

  bool isEditingMode_ = false;
  std::vector<BookCoverControl::Ptr> bookCovers_;
  BookCoverContainerView::Ptr container_;
  UIEdgeInsets padding_{0, 0, 0, 0};
  int columnCount_ = kColumnCount;
  std::weak_ptr<BookshelfViewDelegate> delegate_;
  UIView::Ptr importControl_;
  UIButton::Ptr loginButton_;
  UIView::Ptr emptyImageView_;
  std::weak_ptr<BookCoverControl> selectedBookCover_;
  std::weak_ptr<UIActionSheet> deleteActionSheet_;
  std::vector<UIView::Ptr> bookItemDivides_;
  ObserverToken themeObserver_;
};
