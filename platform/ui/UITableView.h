#pragma once
// UITableView: a scroll view of rows in sections (plain or grouped) made by a
// data source and a delegate, both held weakly.
//
// Only the rows inside the visible area have cells: the table asks the data
// source for a cell when a row comes into view and puts the cell of a row
// that leaves it into a reuse pool by its reuse identifier, from which
// dequeueReusableCellWithIdentifier hands it out again. Heights are asked for
// every row when the table (re)loads.
//
// Optional delegate answers: heights return -1 by default, meaning "use the
// table's own height"; views return nullptr.
//
// Batched changes (beginUpdates/endUpdates, or single insert/delete calls)
// are checked against the data source's new counts. A batch whose counts do
// not add up is logged and the table reloads instead of failing.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/NSIndexPath.h"
#include "ui/UIScrollView.h"
#include "ui/UITableViewCell.h"

class UITableView;

enum UITableViewStyle : int {
  UITableViewStylePlain = 0,
  UITableViewStyleGrouped = 1,
};

enum UITableViewScrollPosition : int {
  UITableViewScrollPositionNone = 0,
  UITableViewScrollPositionTop = 1,
  UITableViewScrollPositionMiddle = 2,
  UITableViewScrollPositionBottom = 3,
};

enum UITableViewRowAnimation : int {
  UITableViewRowAnimationFade = 0,
  UITableViewRowAnimationRight = 1,
  UITableViewRowAnimationLeft = 2,
  UITableViewRowAnimationTop = 3,
  UITableViewRowAnimationBottom = 4,
  UITableViewRowAnimationNone = 5,
  UITableViewRowAnimationMiddle = 6,
  UITableViewRowAnimationAutomatic = 100,
};

enum UITableViewCellSeparatorStyle : int {
  UITableViewCellSeparatorStyleNone = 0,
  UITableViewCellSeparatorStyleSingleLine = 1,
  UITableViewCellSeparatorStyleSingleLineEtched = 2,
};

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(UITableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual long numberOfRowsInSection(UITableView& tableView, long section) = 0;
  // A null answer is logged and an empty cell stands in.
  virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  // Whether the row offers editing (swipe to delete, the editing control).
  // No by default: a data source that deletes rows says yes here.
  virtual bool canEditRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return false;
  }
  virtual void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)style;
    (void)indexPath;
  }
  virtual bool canMoveRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return false;
  }
  virtual void moveRowAtIndexPath(UITableView& tableView, const NSIndexPath& from, const NSIndexPath& to) {
    (void)tableView;
    (void)from;
    (void)to;
  }
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  // -1: the table's rowHeight.
  virtual CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return -1;
  }
  // -1: the table's sectionHeaderHeight when the section has a header view or
  // title (grouped tables always have one), else 0.
  virtual CGFloat heightForHeaderInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return -1;
  }
  virtual CGFloat heightForFooterInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return -1;
  }
  virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  virtual void willDisplayCell(UITableView& tableView, const std::shared_ptr<UITableViewCell>& cell,
                               const NSIndexPath& indexPath) {
    (void)tableView;
    (void)cell;
    (void)indexPath;
  }
  // The row to select instead, or nullopt to refuse the selection.
  virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual void accessoryButtonTappedForRowWithIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  // Default: delete while the row can be edited.
  virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return UITableViewCellEditingStyleDelete;
  }
  // nullopt: the bundle's "Delete" (UISystemText).
  virtual std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView,
                                                                                       const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
  virtual bool shouldIndentWhileEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return true;
  }
  virtual void willBeginEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual void didEndEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
};

class UITableView : public UIScrollView {
 public:
  using Ptr = std::shared_ptr<UITableView>;

  static Ptr create(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain) {
    return makeView<UITableView>(frame, style);
  }
  explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  ~UITableView() override;

  UITableViewStyle style() const { return style_; }

  std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
  // The table delegate is also the scroll view delegate.
  std::shared_ptr<UITableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
  void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

  // ---- Geometry settings ----
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat height) { rowHeight_ = height; invalidateGeometry(); }
  CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat height) { sectionHeaderHeight_ = height; invalidateGeometry(); }
  CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat height) { sectionFooterHeight_ = height; invalidateGeometry(); }
  const UIView::Ptr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(UIView::Ptr view);
  const UIView::Ptr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(UIView::Ptr view);
  const UIView::Ptr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(UIView::Ptr view);
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  // Separators are lines along the bottom of each row in separatorColor
  // (none for the "none" style).
  void setSeparatorStyle(UITableViewCellSeparatorStyle style) { separatorStyle_ = style; setNeedsLayout(); }
  const UIColor::Ptr& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(UIColor::Ptr color) { separatorColor_ = std::move(color); setNeedsLayout(); }

  // ---- Data ----
  // Drops every cell (into the reuse pool), asks counts and heights again
  // and shows the visible rows.
  void reloadData();
  void reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void beginUpdates();
  void endUpdates();
  void insertSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  void deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);

  long numberOfSections();
  long numberOfRowsInSection(long section);

  // ---- Cells ----
  // A cell from the reuse pool (prepared for reuse), or nullptr.
  UITableViewCell::Ptr dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The cell of a visible row, nullptr for a row off screen.
  UITableViewCell::Ptr cellForRowAtIndexPath(const NSIndexPath& indexPath);
  std::vector<UITableViewCell::Ptr> visibleCells();
  std::vector<NSIndexPath> indexPathsForVisibleRows();
  std::optional<NSIndexPath> indexPathForCell(const UITableViewCell::Ptr& cell);
  std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
  std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect);
  CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
  CGRect rectForSection(long section);
  CGRect rectForHeaderInSection(long section);
  CGRect rectForFooterInSection(long section);
  // The header or footer view on show for a section (nullptr when none).
  UIView::Ptr headerViewForSection(long section);
  void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);
  // Number of cells the data source has been asked for since creation.
  long cellRequestCount() const { return cellRequests_; }
  // Cells waiting in the reuse pool.
  std::size_t reusePoolSize() const;

  // ---- Selection ----
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
  std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
  // Selects without telling the delegate, as on the platform.
  void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated, UITableViewScrollPosition position);
  void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

  // ---- Editing ----
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  virtual void setEditing(bool editing, bool animated);
  // The row showing its swipe-to-delete confirmation, if any.
  std::optional<NSIndexPath> rowShowingDeleteConfirmation() const { return swipeRow_; }
  // Title of the delete confirmation button of a row.
  std::string deleteConfirmationTitleForRow(const NSIndexPath& indexPath);

  // Ends a delete confirmation without deleting (as a tap elsewhere does).
  void cancelDeleteConfirmation();

  // ---- Test drivers ----
  // A tap on a row: highlight, willSelect, select, didSelect.
  void simulateTapOnRow(const NSIndexPath& indexPath);
  void simulateTapAccessoryButton(const NSIndexPath& indexPath);

  void layoutSubviews() override;
  // A finger on a row highlights it (after the scroll view's short delay);
  // lifting it inside the same row, without a drag, selects the row. A drag,
  // a cancel or a lift elsewhere only clears the highlight. A finger that
  // moves across a row (kSwipeDistance sideways, at most half as much up or
  // down) shows that row's delete confirmation, outside editing mode; the
  // next touch anywhere but on the confirmation button hides it.
  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

  // How far sideways a finger moves across a row to swipe it.
  static constexpr CGFloat kSwipeDistance = 30;

 private:
  friend class UITableViewCell;
  // From the cells' own controls (the user's taps).
  void editingControlTappedInCell(const UITableViewCell::Ptr& cell);
  void deleteConfirmationTappedInCell(const UITableViewCell::Ptr& cell);
  // A swipe across a row shows its delete confirmation (when the row can be
  // edited and its style is delete); false when refused.
  bool beginSwipeToDelete(const NSIndexPath& indexPath);
  // The confirmation button: commitEditingStyle(Delete).
  void commitDeleteConfirmation();
  // The delete control of a row in editing mode: shows or hides the row's
  // confirmation; the insert control commits an insert.
  void tapEditingControl(const NSIndexPath& indexPath);
  bool isSwipeAcross(const std::shared_ptr<UITouch>& touch) const;

  struct SectionInfo {
    long rows = 0;
    CGFloat header = 0, footer = 0;
    std::vector<CGFloat> rowHeights;
    CGFloat top = 0;  // y of the header
    std::vector<CGFloat> rowTops;
    CGFloat height() const;
  };
  struct PendingUpdates {
    std::set<long> insertedSections, deletedSections, reloadedSections;
    std::set<NSIndexPath> insertedRows, deletedRows, reloadedRows;
    bool empty() const;
  };

  void invalidateGeometry();
  void ensureData();
  void loadCountsAndHeights();
  void computeLayout();
  CGFloat tableHeaderHeight() const;
  void layoutVisibleContent();
  void enqueue(const UITableViewCell::Ptr& cell);
  void dropAllCells();
  UITableViewCell::Ptr makeCell(const NSIndexPath& indexPath);
  void configureCellState(const UITableViewCell::Ptr& cell, const NSIndexPath& indexPath);
  UIView::Ptr makeSectionView(long section, bool header);
  void applyUpdates(const PendingUpdates& updates);
  bool isValidIndexPath(const NSIndexPath& path) const;
  std::optional<NSIndexPath> mapOldToNew(const NSIndexPath& path, const PendingUpdates& u,
                                         const std::vector<long>& newSectionOf) const;
  void selectRowFromUser(const NSIndexPath& indexPath);
  std::optional<NSIndexPath> rowUnderTouch(const UITouchSet& touches);
  void clearPressedRow();

  UITableViewStyle style_;
  std::weak_ptr<UITableViewDataSource> dataSource_;
  std::weak_ptr<UITableViewDelegate> tableDelegate_;
  CGFloat rowHeight_ = 44;
  CGFloat sectionHeaderHeight_;
  CGFloat sectionFooterHeight_;
  UIView::Ptr tableHeaderView_, tableFooterView_, backgroundView_;
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
  UIColor::Ptr separatorColor_;

  bool dataLoaded_ = false;
  bool geometryDirty_ = true;
  std::vector<SectionInfo> sections_;
  std::map<NSIndexPath, UITableViewCell::Ptr> visible_;
  std::map<long, UIView::Ptr> headerViews_, footerViews_;
  std::map<std::string, std::vector<UITableViewCell::Ptr>> reusePool_;
  long cellRequests_ = 0;
  bool inLayout_ = false;

  int updateDepth_ = 0;
  PendingUpdates pending_;

  bool allowsSelection_ = true;
  bool allowsSelectionDuringEditing_ = false;
  std::optional<NSIndexPath> selected_;
  std::optional<NSIndexPath> pressedRow_;
  bool editing_ = false;
  std::optional<NSIndexPath> swipeRow_;
  // The table entered editing only for a swipe-to-delete.
  bool swipeEditing_ = false;
  // The row under the finger that may swipe across it.
  std::optional<NSIndexPath> swipeCandidate_;
  bool swipedThisTouch_ = false;
  void endSwipe();
};
