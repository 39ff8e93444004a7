/*
 * Shows the visible shelf entries as a scrolling grid of covers with import, login and store
 * controls, and lets the user reorder or delete books while editing. A cover's index in
 * bookCovers_ decides its slot, so layout, dragging and deletion change that list first and move
 * the frames afterwards. Layout reads the entries from BookshelfManager and rebuilds the covers;
 * taps, long presses and drags come back from the covers and go on to the delegate or to
 * BookshelfManager. A grid has to be made through create(), and getting a superview triggers its
 * layout.
 */
#include "library/shelf/BookshelfView.h"

#include <cmath>
#include <string>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/LoginState.h"
#include "common/StatusBarNotificationManager.h"
#include "common/ThemeManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "library/import/FileScaner.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ImportGuidePages.h"
#include "library/shelf/ShelfScreenHooks.h"
#include "shell/AppContext.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/ReaderServices.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UIWindow.h"

namespace {
constexpr double kShelfViewNoticeSeconds = 1.5;
constexpr double kDeleteImageHalf = 14.5;  // half the delete button image: the cover image's offset in its control
// The lowest scroll offset that relayoutDivides() sets after the content has become shorter.
constexpr double kMinimumShrunkOffset = 44;
// A dragged cover must overlap another by more than 40 percent of the control in both directions
// before they swap. A control of 106.5 by 139.5 gives the two limits noted here.
constexpr double kSwapWidth = BookCoverControl::kWidth * 0.4;   // 42.6
constexpr double kSwapHeight = BookCoverControl::kHeight * 0.4; // 55.8
constexpr unsigned kSlotAnimationOptions =
    UIViewAnimationOptionLayoutSubviews | UIViewAnimationOptionAllowUserInteraction;

// Holds the grid built last without owning it, so the pointer goes null by itself when that grid
// is destroyed.
std::weak_ptr<BookshelfView>& liveGrid() {
  static std::weak_ptr<BookshelfView> grid;
  return grid;
}

// Asks the store again on each call, so the result can differ from bookCovers_ until the next
// layout. A failed query gives an empty list, just as an empty shelf does.
std::vector<BookshelfItem> visibleItems() {
  std::vector<BookshelfItem> shown;
  for (auto& item : BookshelfManager::sharedManager()->queryAllItems().value_or(std::vector<BookshelfItem>{})) {
    if (!item.isHidden()) shown.push_back(item);
  }
  return shown;
}

// Keeps the view's size and moves only its origin: a view 200 wide in a width of 320 gets x = (320
// - 200) / 2 = 60.
void centreHorizontally(UIView& view, double width, double top) {
  CGRect f = view.frame();
  f.origin = CGPointMake((width - f.size.width) / 2, top);
  view.setFrame(f);
}

// Does nothing when the root is null, the tag is not found, or the tagged view is not a control,
// so a layout lacking a button is tolerated.
void setButtonEnabled(const UIView::Ptr& root, int tag, bool enabled) {
  if (!root) return;
  if (auto button = std::dynamic_pointer_cast<UIControl>(root->viewWithTag(tag))) button->setEnabled(enabled);
}

// Replaces only the first "%@" and does not scan the inserted value, so a book name that itself
// contains "%@" is shown as it is. A format without the mark comes back unchanged.
std::string replacePlaceholder(std::string format, const std::string& value) {
  const auto at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, value);
  return format;
}
}  // namespace

// Leaves the grid without its container and controls; build() makes them once a shared pointer
// owns the view.
BookshelfView::BookshelfView(CGRect frame) : UIView(frame) {}

BookshelfView::~BookshelfView() {
  // The sheet is held weakly and may still be on screen, so it must stop reporting to a grid that
  // is going away.
  if (auto sheet = deleteActionSheet_.lock()) sheet->setDelegate({});
}

BookshelfView::Ptr BookshelfView::fakeInstance() { return liveGrid().lock(); }

// Construction takes two steps because build() calls sharedView(), which cannot work before the
// object is owned by a shared pointer.
BookshelfView::Ptr BookshelfView::create(CGRect frame) {
  auto grid = makeView<BookshelfView>(frame);
  grid->build();
  return grid;
}

bool BookshelfView::isUserLogined() { return !LoginState::userID().empty(); }

void BookshelfView::build() {
  auto self = std::static_pointer_cast<BookshelfView>(sharedView());
  // The callbacks capture this weak pointer; a strong one would let the grid's own observers and
  // buttons keep it alive.
  std::weak_ptr<BookshelfView> weak = self;
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto grid = weak.lock()) grid->setThemeImage();
  });
  liveGrid() = self;
  // Must be set before any layout, since slotOrigin() and the row counts divide by it.
  columnCount_ = kColumnCount;
  container_ = BookCoverContainerView::create(bounds(), self);
  container_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                                  UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
  container_->setClipsToBounds(true);
  setClipsToBounds(true);
  addSubview(container_);
  // Has to come before setThemeImage(), which uses importControl_, loginButton_ and
  // emptyImageView_ without checking them for null.
  loadExtras();
  setThemeImage();
}

void BookshelfView::loadExtras() {
  // Loads the layout afresh for each control and takes the view at the given index. If loading
  // fails or the index is out of range, a blank 200 by 40 view stands in, so the layout code has a
  // view to place.
  auto loadOne = [](std::size_t index) -> UIView::Ptr {
    auto views = LayoutLoader::load("BookselfViewControl", nullptr);
    if (!views.ok() || views.value().size() <= index) return UIView::create(CGRectMake(0, 0, 200, 40));
    return views.value()[index];
  };
  importControl_ = loadOne(0);
  loginButton_ = std::dynamic_pointer_cast<UIButton>(loadOne(1));
  // The blank view from loadOne() is no button, so the cast yields null and a plain button takes
  // its place. loginButton_ is therefore non-null from here on.
  if (!loginButton_) loginButton_ = UIButton::create(CGRectMake(0, 0, 200, 36));
  emptyImageView_ = loadOne(2);

  std::weak_ptr<BookshelfView> weak = std::static_pointer_cast<BookshelfView>(sharedView());
  // Tag 0 means the root itself is the button, as with loginButton_; other tags are looked up
  // inside the root. A missing button is left unwired.
  auto wire = [this](const UIView::Ptr& root, int tag, std::function<void()> action) {
    auto button = std::dynamic_pointer_cast<UIControl>(tag ? root->viewWithTag(tag) : root);
    if (button) button->addTarget(this, std::move(action), UIControlEventTouchUpInside);
  };
  wire(importControl_, kImportButtonTag, [weak] {
    if (auto grid = weak.lock()) grid->importButtonAction();
  });
  wire(importControl_, kHelpButtonTag, [weak] {
    if (auto grid = weak.lock()) grid->importHelpButtonAction();
  });
  wire(loginButton_, 0, [weak] {
    if (auto grid = weak.lock()) grid->loginButtonAction();
  });
  wire(emptyImageView_, kStoreButtonTag, [weak] {
    if (auto grid = weak.lock()) grid->bookStoreButtonAction();
  });
}

// Runs once from build() and again on each theme change. It replaces images and colours only, so
// frames, enabled states and covers stay as they are.
void BookshelfView::setThemeImage() {
  auto& theme = ThemeManager::sharedInstance();
  if (auto import = std::dynamic_pointer_cast<UIButton>(importControl_->viewWithTag(kImportButtonTag))) {
    import->setBackgroundImage(theme.imageNamed("bookshelf_import_control_left"), UIControlStateNormal);
    import->setBackgroundImage(theme.imageNamed("common_button_highlight_bg"), UIControlStateHighlighted);
    import->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  }
  if (auto help = std::dynamic_pointer_cast<UIButton>(importControl_->viewWithTag(kHelpButtonTag))) {
    help->setImage(theme.imageNamed("import_localbook_help"), UIControlStateNormal);
    help->setBackgroundImage(theme.imageNamed("bookshelf_import_control_right"), UIControlStateNormal);
  }
  loginButton_->setBackgroundImage(theme.imageNamed("common_button_normal_bg"), UIControlStateNormal);
  loginButton_->setBackgroundImage(theme.imageNamed("common_button_highlight_bg"), UIControlStateHighlighted);
  loginButton_->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  if (auto image = std::dynamic_pointer_cast<UIImageView>(emptyImageView_->viewWithTag(kEmptyImageTag))) {
    image->setImage(theme.imageNamed("bookshelf_empty_img"));
  }
  if (auto store = std::dynamic_pointer_cast<UIButton>(emptyImageView_->viewWithTag(kStoreButtonTag))) {
    store->setImage(theme.imageNamed("bottom_nav_btn_store_icon"), UIControlStateNormal);
  }
}

void BookshelfView::didMoveToSuperview() {
  // The method also runs when the view is taken out of its superview; the check avoids building
  // covers for a detached grid.
  if (superview()) relayoutBookCoversAndDivides();
}

void BookshelfView::setFrame(CGRect frame) {
  // Read before the base class stores the new frame, otherwise the comparison below would find no
  // change.
  const double oldWidth = this->frame().size.width;
  UIView::setFrame(frame);
  // Slot positions depend on the width alone, so a change of height or origin does not rebuild the
  // covers.
  if (oldWidth != frame.size.width && superview()) relayoutBookCoversAndDivides();
}

// ---------------------------------------------------------------- layout

void BookshelfView::relayoutBookCoversAndDivides() {
  // The content height must be set first: relayoutBookCovers() measures up from it when it places
  // the controls of a short shelf.
  relayoutDivides();
  relayoutBookCovers();
}

// Works out the scrollable height from the number of visible entries and corrects the scroll
// offset if the content shrinks. Deletion calls it alone, so that the remaining covers can slide
// instead of being rebuilt.
void BookshelfView::relayoutDivides() {
  for (auto& divide : bookItemDivides_) divide->removeFromSuperview();
  bookItemDivides_.clear();
  const auto n = static_cast<double>(visibleItems().size());
  // A partly filled row counts as a full one: seven entries in three columns need ceil(7 / 3) = 3
  // rows.
  const double rows = std::ceil(n / columnCount_);
  // The space besides the rows is 47 points larger when nobody is logged in, because the login
  // button is then laid out too.
  double h = (isUserLogined() ? 77 : 124) + rows * kRowPitch;
  const double containerHeight = container_->bounds().size.height;
  // Short content is raised to the container's height and then gets 10 more. With a container 400
  // high, no entries and a user logged in, 77 becomes 400 and then 410, before padding.
  if (h < containerHeight) h = containerHeight;
  h += 10;
  const CGSize old = container_->contentSize();
  const CGPoint oldOffset = container_->contentOffset();
  const double newHeight = h + padding_.top + padding_.bottom;
  container_->setContentSize(CGSizeMake(bounds().size.width, newHeight));
  if (old.height > newHeight) {
    // Moves the offset up by as much as the content lost, but not below the minimum. Going from
    // 1000 to 850 turns an offset of 200 into 50, while 150 would give 0 and becomes 44.
    double y = oldOffset.y - (old.height - newHeight);
    if (y < kMinimumShrunkOffset) y = kMinimumShrunkOffset;
    container_->setContentOffset(CGPointMake(0, y));
  }
}

CGPoint BookshelfView::slotOrigin(std::size_t index) const {
  // Both operands are whole numbers, so the division drops the remainder: with three columns,
  // index 4 is row 1, column 1.
  const auto row = static_cast<double>(index / columnCount_);
  const auto column = static_cast<double>(index % columnCount_);
  const double w = bounds().size.width - padding_.left - padding_.right;
  // Shares the width left over by the cover images equally among the columns and the two outer
  // edges.
  const double gap = (w - BookCoverControl::kCoverWidth * columnCount_) / (columnCount_ + 1);
  // The control starts 14.5 before its cover image, so it is shifted left to put the image on the
  // gap. With a gap of 20, x0 is 5.5 and the controls, 106.5 wide, start at 5.5, 117.5 and 229.5
  // when there is no left padding.
  const double x0 = gap - kDeleteImageHalf;
  return CGPointMake(padding_.left + x0 + column * (x0 + BookCoverControl::kWidth),
                     padding_.top + x0 + row * kRowPitch + 7);
}

// Finds the cover by address in bookCovers_ and returns the slot of its index. A cover that is not
// in the list keeps its present origin, so it must be added to the list before it is placed.
CGPoint BookshelfView::calculateCoverPosition(const BookCoverControl& cover) const {
  for (std::size_t i = 0; i < bookCovers_.size(); ++i) {
    if (bookCovers_[i].get() == &cover) return slotOrigin(i);
  }
  return cover.frame().origin;
}

void BookshelfView::calculateAndSetCoverFrame(BookCoverControl& cover) {
  CGRect f = cover.frame();
  f.origin = calculateCoverPosition(cover);
  cover.setFrame(f);
}

// Counts the covers in bookCovers_, not the entries in the store, and gives 0 for an empty list.
int BookshelfView::rowCount() const {
  return static_cast<int>(std::ceil(static_cast<double>(bookCovers_.size()) / columnCount_));
}

// Discards all covers and builds new ones from the store, so pointers to earlier covers no longer
// refer to anything in the grid.
void BookshelfView::relayoutBookCovers() {
  for (auto& cover : bookCovers_) cover->removeFromSuperview();
  bookCovers_.clear();
  // The controls are taken out first and put back below as needed; otherwise the login button
  // would stay after a login and the empty picture after the first book.
  importControl_->removeFromSuperview();
  loginButton_->removeFromSuperview();
  emptyImageView_->removeFromSuperview();

  auto self = std::static_pointer_cast<BookshelfView>(sharedView());
  for (const auto& item : visibleItems()) {
    auto cover = BookCoverControl::initWithBookshelfView(self, item);
    // The cover has to be in the list before the next call, which derives the slot from its index
    // there.
    bookCovers_.push_back(cover);
    calculateAndSetCoverFrame(*cover);
    container_->addSubview(cover);
  }
  const double width = bounds().size.width;
  if (bookCovers_.empty()) {
    CGRect f = emptyImageView_->frame();
    f.origin = CGPointMake((width - f.size.width) / 2, (bounds().size.height - f.size.height) / 2);
    emptyImageView_->setFrame(f);
    container_->addSubview(emptyImageView_);
  }
  const bool loggedIn = isUserLogined();
  // With two or more rows the controls follow the last cover; otherwise they stand near the bottom
  // of the content. More than one row also guarantees that back() has an element.
  if (rowCount() > 1) {
    setButtonEnabled(importControl_, kImportButtonTag, true);
    setButtonEnabled(importControl_, kHelpButtonTag, true);
    const CGRect last = bookCovers_.back()->frame();
    centreHorizontally(*importControl_, width, last.origin.y + last.size.height + 10);
    container_->addSubview(importControl_);
    if (!loggedIn) {
      loginButton_->setEnabled(true);
      centreHorizontally(*loginButton_, width, CGRectGetMaxY(importControl_->frame()) + 10);
      container_->addSubview(loginButton_);
    }
  } else {
    // Works upwards from the bottom. With a content height of 410, no bottom padding and a login
    // button 36 high, v is 350, the button goes to 314, v becomes 304, and a 40 high import
    // control goes to 264.
    double v = container_->contentSize().height - padding_.bottom - 60;
    if (!loggedIn) {
      loginButton_->setEnabled(true);
      const double h = loginButton_->frame().size.height;
      centreHorizontally(*loginButton_, width, v - h);
      container_->addSubview(loginButton_);
      v -= h + 10;
    }
    setButtonEnabled(importControl_, kImportButtonTag, true);
    setButtonEnabled(importControl_, kHelpButtonTag, true);
    centreHorizontally(*importControl_, width, v - importControl_->frame().size.height);
    container_->addSubview(importControl_);
  }
  if (isEditingMode_) {
    // Covers built while editing show their delete buttons at once.
    for (auto& cover : bookCovers_) cover->deleteButton()->setHidden(!itemMayEdit(cover->bookshelfItem()));
  }
  container_->setNeedsLayout();
}

// ---------------------------------------------------------------- editing

bool BookshelfView::itemMayEdit(const BookshelfItem& item) {
  auto asker = std::dynamic_pointer_cast<BookshelfViewItemEditingDelegate>(delegate());
  return !asker || asker->bookshelfViewItemShouldSwitchToEditingMode(*this, item);
}

void BookshelfView::setExtrasEnabled(bool enabled) {
  setButtonEnabled(importControl_, kImportButtonTag, enabled);
  setButtonEnabled(importControl_, kHelpButtonTag, enabled);
  loginButton_->setEnabled(enabled);
}

// Does not tell the delegate; onBookCoverControlLongPress() does that itself. A repeated call
// changes nothing.
void BookshelfView::beginEditingMode() {
  if (isEditingMode_) return;
  setExtrasEnabled(false);
  isEditingMode_ = true;
  for (auto& cover : bookCovers_) {
    if (itemMayEdit(cover->bookshelfItem())) cover->deleteButton()->setHidden(false);
  }
}

// The open delete question is dropped even when the grid is not editing, because the early return
// comes after that part.
void BookshelfView::cancelEditingMode() {
  if (auto sheet = deleteActionSheet_.lock()) {
    // Cleared before the dismissal, so that closing the sheet cannot come back into
    // clickedButtonAtIndex().
    sheet->setDelegate({});
    sheet->dismissAnimated(true);
  }
  deleteActionSheet_.reset();
  selectedBookCover_.reset();
  if (!isEditingMode_) return;
  isEditingMode_ = false;
  setExtrasEnabled(true);
  for (auto& cover : bookCovers_) {
    cover->deleteButton()->setHidden(true);
    cover->setTransform(CGAffineTransformIdentity);
  }
}

void BookshelfView::onCancelEditingBookCoverButtonTapped() {
  cancelEditingMode();
  // The second argument tells the delegate whether covers remain to be edited; after the last
  // deletion it is false.
  if (auto d = delegate()) d->bookshelfViewEndEditingAndEnableEditing(*this, !bookCovers_.empty());
}

void BookshelfView::onBookCoverControlLongPress(BookCoverControl&) {
  auto d = delegate();
  // A missing delegate counts as consent.
  if (d && !d->bookshelfViewShouldSwitchToEditingMode(*this)) return;
  // Remembered beforehand so that the delegate hears of the switch once, not on each long press
  // during editing.
  const bool wasEditing = isEditingMode_;
  beginEditingMode();
  if (d && !wasEditing) d->bookshelfViewSwitchToEditingMode(*this);
}

void BookshelfView::onBookCoverControlTap(BookCoverControl& cover) {
  if (auto d = delegate()) d->bookshelfViewOnBookCoverTap(*this, cover);
}

// Lets the dragged cover stay under the finger while the others settle; null moves them all.
void BookshelfView::moveCoversToSlots(const BookCoverControl* except) {
  for (auto& cover : bookCovers_) {
    if (cover.get() != except) calculateAndSetCoverFrame(*cover);
  }
}

// Compares the dragged image with the slots of the other covers, swaps it with the one it overlaps
// most if the overlap is large enough, and then scrolls when the drag leaves the visible part.
void BookshelfView::onBookCoverDragMoving(BookCoverControl& dragged) {
  const CGRect coverFrame = dragged.coverButton()->frame();
  const CGRect draggedFrame = dragged.frame();
  // The cover button's frame is relative to its control, so the control's origin is added to
  // compare in container coordinates.
  const CGRect moving = CGRectMake(draggedFrame.origin.x + coverFrame.origin.x,
                                   draggedFrame.origin.y + coverFrame.origin.y, coverFrame.size.width,
                                   coverFrame.size.height);
  // An index equal to the list size means that nothing was found.
  std::size_t draggedIndex = bookCovers_.size();
  std::size_t bestIndex = bookCovers_.size();
  CGSize best{0, 0};
  for (std::size_t i = 0; i < bookCovers_.size(); ++i) {
    const auto& other = bookCovers_[i];
    if (other.get() == &dragged) {
      draggedIndex = i;
      continue;
    }
    // Uses the slot rather than the current frame, so a cover still sliding after an earlier swap
    // is judged by where it will end up.
    const CGPoint slot = slotOrigin(i);
    const CGPoint inner = other->coverButton()->frame().origin;
    const CGRect home = CGRectMake(slot.x + inner.x, slot.y + inner.y, other->bounds().size.width,
                                   other->bounds().size.height);
    const CGRect overlap = CGRectIntersection(moving, home);
    if (CGRectIsEmpty(overlap)) continue;
    if (overlap.size.width > best.width && overlap.size.height > best.height) {
      best = overlap.size;
      bestIndex = i;
    }
  }
  // Both directions must pass: an overlap of 50 by 60 swaps, while 90 by 50 does not, since 50 is
  // under 55.8.
  if (draggedIndex < bookCovers_.size() && bestIndex < bookCovers_.size() && best.width > kSwapWidth &&
      best.height > kSwapHeight) {
    BookshelfItem mine = dragged.bookshelfItem();
    BookshelfItem theirs = bookCovers_[bestIndex]->bookshelfItem();
    // An entry deleted from the store under the grid is left alone.
    if (mine.isValid() && theirs.isValid()) {
      // Swapping the list entries changes the slots, and the store is told to swap the same pair
      // so that the next rebuild gives the same order.
      std::swap(bookCovers_[draggedIndex], bookCovers_[bestIndex]);
      BookshelfManager::sharedManager()->swapItem(mine, theirs);
      std::weak_ptr<BookshelfView> weak = std::static_pointer_cast<BookshelfView>(sharedView());
      // Only compared as an address and not dereferenced, so it need not keep the cover alive.
      const BookCoverControl* except = &dragged;
      UIView::animateWithDuration(
          0.3, 0.3, kSlotAnimationOptions,
          [weak, except] {
            if (auto grid = weak.lock()) grid->moveCoversToSlots(except);
          },
          nullptr);
    }
  }
  // Scroll along when the cover is dragged past the visible edge.
  const double y = container_->contentOffset().y;
  const double height = container_->bounds().size.height;
  const double h = draggedFrame.size.height;
  const double width = container_->bounds().size.width;
  // Scrolling starts once more than a third of the cover is outside. For a cover 139.5 high the
  // limit is 46.5: with a container of 400 at offset 100, a bottom edge at 550 is 50 beyond and
  // brings the offset to 150.
  if (CGRectGetMaxY(draggedFrame) - y - height > h / 3) {
    container_->scrollRectToVisible(CGRectMake(0, CGRectGetMaxY(draggedFrame) - height, width, height), true);
  } else if (CGRectGetMinY(draggedFrame) - y < -h / 3) {
    container_->scrollRectToVisible(CGRectMake(0, CGRectGetMinY(draggedFrame), width, height), true);
  }
}

// ---------------------------------------------------------------- delete

void BookshelfView::onBookCoverDeleteButtonTap(BookCoverControl& cover) {
  const BookItem book = cover.bookshelfItem().isValid() ? cover.bookshelfItem().bookItem() : BookItem{};
  const std::string name = book ? book.name().value_or("") : "";
  auto sheet = UIActionSheet::create(replacePlaceholder(NSLocalizedString("DeleteConfirm"), name),
                                     std::static_pointer_cast<UIActionSheetDelegate>(
                                         std::static_pointer_cast<BookshelfView>(sharedView())),
                                     NSLocalizedString("Cancel"), NSLocalizedString("Delete"));
  sheet->showInView(std::static_pointer_cast<UIView>(UIApplicationAdditions::mainWindow()));
  // Kept weakly until the answer arrives, so a cover replaced by a new layout in the meantime is
  // simply not deleted.
  selectedBookCover_ = std::static_pointer_cast<BookCoverControl>(cover.sharedView());
  deleteActionSheet_ = sheet;
}

void BookshelfView::clickedButtonAtIndex(UIActionSheet& sheet, int index) {
  // Both references are cleared before the deletion, because deleting the last book runs
  // cancelEditingMode(), which would otherwise dismiss this sheet again.
  deleteActionSheet_.reset();
  auto cover = selectedBookCover_.lock();
  selectedBookCover_.reset();
  if (index == sheet.destructiveButtonIndex() && cover) performDeleteBookCover(cover);
}

// The caller must hold its own pointer to the cover. A reference to an element of bookCovers_
// would change or dangle during the erase below.
void BookshelfView::performDeleteBookCover(const BookCoverControl::Ptr& cover) {
  BookshelfItem item = cover->bookshelfItem();
  if (!item.isValid()) return;
  std::erase(bookCovers_, cover);
  const BookItem book = item.bookItem();
  // Read before either branch removes the entry from the store.
  const std::string comicId = book ? book.comicId().value_or("") : "";
  if (item.isLocalBook()) {
    BookshelfManager::sharedManager()->deleteItemByComicId(comicId);
    if (auto notices = ShelfScreenHooks::statusNotices()) {
      notices->showSuccess(NSLocalizedString("BookDeleteSucessed"), kShelfViewNoticeSeconds);
    }
  } else {
    // Hidden first, so visibleItems() below already leaves the entry out, whether or not its
    // removal has been completed by then.
    item.setIsHidden(true);
    if (auto remover = std::dynamic_pointer_cast<BookshelfViewItemDeletedDelegate>(delegate())) {
      remover->bookshelfViewOnBookshelfItemDeleted(*this, item);
    } else {
      BookshelfManager::sharedManager()->deleteItemAndNotifyServerByComicId(comicId);
    }
  }
  // The last deletion ends editing and rebuilds the layout to show the empty picture. Otherwise
  // only the height is updated, since a rebuild would replace the covers that are about to slide.
  if (visibleItems().empty()) {
    onCancelEditingBookCoverButtonTapped();
    relayoutBookCoversAndDivides();
  } else {
    relayoutDivides();
  }

  auto fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(0.5);
  cover->layer()->addAnimation(fade, "animatedHiddenBookCover");
  // The animation affects only what is displayed; without this the cover would reappear at full
  // opacity when the fade ends.
  cover->layer()->setOpacity(0.0f);
  std::weak_ptr<BookshelfView> weak = std::static_pointer_cast<BookshelfView>(sharedView());
  std::weak_ptr<BookCoverControl> weakCover = cover;
  UIView::animateWithDuration(
      0.3, 0.5, kSlotAnimationOptions,
      [weak] {
        auto grid = weak.lock();
        if (!grid) return;
        grid->moveCoversToSlots(nullptr);
        // With two or more rows the list is not empty, so back() is valid. With fewer, the
        // controls keep their places.
        if (grid->rowCount() < 2) return;
        const double width = grid->bounds().size.width;
        const CGRect last = grid->bookCovers_.back()->frame();
        double top = CGRectGetMaxY(last) + 10;
        // Only controls now in the container are moved, each below the previous one: a last cover
        // ending at 300 puts the import control at 310, and if that is 40 high the login button
        // goes to 360.
        if (grid->importControl_->superview() == grid->container_) {
          centreHorizontally(*grid->importControl_, width, top);
          top = CGRectGetMaxY(grid->importControl_->frame()) + 10;
        }
        if (grid->loginButton_->superview() == grid->container_) centreHorizontally(*grid->loginButton_, width, top);
      },
      [weakCover](bool) {
        // The cover has already left bookCovers_, so no later layout would take it out of the
        // container.
        if (auto gone = weakCover.lock()) gone->removeFromSuperview();
      });
}

// ---------------------------------------------------------------- finding

BookCoverControl::Ptr BookshelfView::queryBookCoverControlByBookshelfItem(const BookshelfItem& item) const {
  for (const auto& cover : bookCovers_) {
    if (cover->bookshelfItem() == item) return cover;
  }
  return nullptr;
}

// Follows the same path as a tap on the cover, and does nothing when the entry has no cover.
void BookshelfView::openBookshelfItem(const BookshelfItem& item) {
  if (auto cover = queryBookCoverControlByBookshelfItem(item)) onBookCoverControlTap(*cover);
}

// Matches by comicId rather than by entry, scrolls no further than needed and returns the cover,
// or null if there is none. The scrolling is animated, so the cover may still be out of sight on
// return.
BookCoverControl::Ptr BookshelfView::scrollBookshelfItemToVisibleArea(const BookshelfItem& item) {
  if (!item.isValid()) return nullptr;
  const BookItem wanted = item.bookItem();
  const auto comicId = wanted ? wanted.comicId() : std::nullopt;
  for (const auto& cover : bookCovers_) {
    const BookItem book = cover->bookshelfItem().isValid() ? cover->bookshelfItem().bookItem() : BookItem{};
    if (!book || book.comicId() != comicId) continue;
    const CGRect f = cover->frame();
    const double y = container_->contentOffset().y;
    const double height = container_->bounds().size.height;
    // A cover cut off above is aligned with the top edge, one cut off below with the bottom edge.
    // With a height of 400 at offset 100, a cover ending at 589.5 gives an offset of 189.5.
    if (CGRectGetMinY(f) < y) {
      container_->setContentOffset(CGPointMake(0, CGRectGetMinY(f)), true);
    } else if (CGRectGetMaxY(f) > y + height) {
      container_->setContentOffset(CGPointMake(0, CGRectGetMaxY(f) - height), true);
    }
    return cover;
  }
  return nullptr;
}

// ---------------------------------------------------------------- extras

void BookshelfView::importButtonAction() {
  // The setting decides only whether the progress notice is shown; the scan below runs either way.
  if (StatusBarNotificationManager::readValueWithKey(StatusBarNotificationScanFileKey)) {
    if (auto notices = ShelfScreenHooks::statusNotices()) notices->showProgress(NSLocalizedString("ScanFileBegin"));
  }
  // The files are checked and scanned away from the calling thread. The block captures nothing
  // from the grid, so it can outlive it.
  Dispatch::asyncGlobal([] {
    FileScaner::sharedScaner().checkFileisExistAndUpdateBookshelf();
    FileScaner::sharedScaner().scanFileInDocumentByUser(true);
  });
}

// Opens the guide pages in the reader as if they were an imported comic, and does nothing while
// there is no reader.
void BookshelfView::importHelpButtonAction() {
  auto reader = ReaderServices::shared();
  if (!reader) return;
  reader->showImportComic(kGuideBookId, "扫描本地手册", ImportGuidePages::pagePaths(), 0);
}

void BookshelfView::loginButtonAction() {
  // The button may still be on screen just after a login, until the next layout removes it.
  if (isUserLogined()) return;
  // The callback is empty because BookshelfViewController reacts to the login through
  // UserLoginNotificationKey.
  if (auto context = AppContext::sharedContext()) context->userLoginWithBlock([](bool) {});
}

void BookshelfView::bookStoreButtonAction() {
  // The position is fixed here, so it has to follow the bar's order of tabs.
  if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->setSelectedIndex(2);
}
