/*
 * Shows sections and rows from a data source in a scroll view, holding cells for the rows in view
 * and pooling the rest for reuse. Counts and heights are loaded first (dataLoaded_), then turned
 * into y positions (geometryDirty_), and layoutSubviews fits cells, headers and footers to the
 * bounds. Geometry queries call ensureData before they read sections_. Batched changes are checked
 * against the data source's new counts before cells move to new index paths. Touches turn into a
 * pressed row, a tap or a swipe, and selection and delete confirmation are remembered as index
 * paths, not as cells.
 */
#include "ui/UITableView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "ui/UISystemText.h"
#include "ui/UITouch.h"

namespace {
constexpr CGFloat kPlainHeaderHeight = 22;
constexpr CGFloat kGroupedHeaderHeight = 10;

CGFloat viewHeight(const UIView::Ptr& view) { return view ? view->frame().size.height : 0; }
}  // namespace

// Adds up the rows on each call, so its cost grows with the section. A header of 22, two rows of
// 44 and no footer give 110.
CGFloat UITableView::SectionInfo::height() const {
  CGFloat h = header + footer;
  for (CGFloat r : rowHeights) h += r;
  return h;
}

// A new kind of change has to be listed here too, or applyUpdates would drop a batch made up of
// nothing else.
bool UITableView::PendingUpdates::empty() const {
  return insertedSections.empty() && deletedSections.empty() && reloadedSections.empty() && insertedRows.empty() &&
         deletedRows.empty() && reloadedRows.empty();
}

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == UITableViewStyleGrouped ? kGroupedHeaderHeight : kPlainHeaderHeight),
      sectionFooterHeight_(style == UITableViewStyleGrouped ? kGroupedHeaderHeight : kPlainHeaderHeight),
      separatorColor_(UIColor::colorWithWhite(0.88, 1)) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::groupTableViewBackgroundColor()
                                                      : UIColor::whiteColor());
}

UITableView::~UITableView() = default;

// Nothing is asked of the new source here; clearing dataLoaded_ makes the next ensureData load its
// counts and heights.
void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  dataLoaded_ = false;
  setNeedsLayout();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
  std::weak_ptr<UIScrollViewDelegate> scrollDelegate;
  // The scroll view gets the same object as its own delegate type. An empty or expired pointer
  // leaves it without one.
  if (auto strong = delegate.lock()) scrollDelegate = std::static_pointer_cast<UIScrollViewDelegate>(strong);
  tableDelegate_ = std::move(delegate);
  UIScrollView::setDelegate(scrollDelegate);
  // Row, header and footer heights come from the delegate, so the loaded ones no longer count.
  invalidateGeometry();
}

void UITableView::invalidateGeometry() {
  dataLoaded_ = false;
  setNeedsLayout();
}

void UITableView::setTableHeaderView(UIView::Ptr view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // Positions shift but counts and row heights do not, so the data source is not asked again. A
  // header view 50 high moves the top of the first section from 0 to 50.
  geometryDirty_ = true;
  setNeedsLayout();
}

void UITableView::setTableFooterView(UIView::Ptr view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  geometryDirty_ = true;
  setNeedsLayout();
}

void UITableView::setBackgroundView(UIView::Ptr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it behind the cells, which layoutVisibleContent inserts at index 1 while a
  // background exists.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

// ---- Counts and geometry ----

void UITableView::loadCountsAndHeights() {
  auto ds = dataSource();
  auto d = tableDelegate();
  // The old section views leave the table before the caches are cleared; after that no layout pass
  // could find them to remove them.
  for (auto& [section, view] : headerViews_) if (view) view->removeFromSuperview();
  for (auto& [section, view] : footerViews_) if (view) view->removeFromSuperview();
  headerViews_.clear();
  footerViews_.clear();
  sections_.clear();
  // Without a data source the count is 0, so the loop below does not run and ds is not used while
  // null. Negative answers count as 0 as well.
  const long count = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
  sections_.resize(count);
  for (long s = 0; s < count; ++s) {
    SectionInfo& info = sections_[s];
    info.rows = std::max(0L, ds->numberOfRowsInSection(*this, s));
    for (int pass = 0; pass < 2; ++pass) {
      const bool header = pass == 0;
      // A negative height means "use the default", and a missing delegate counts as that answer.
      CGFloat h = d ? (header ? d->heightForHeaderInSection(*this, s) : d->heightForFooterInSection(*this, s)) : -1;
      // The view is made now, not when it scrolls into sight, because the default height depends
      // on whether there is one.
      UIView::Ptr view = makeSectionView(s, header);
      (header ? headerViews_ : footerViews_)[s] = view;
      if (h < 0) {
        if (view) {
          h = header ? sectionHeaderHeight_ : sectionFooterHeight_;
        } else {
          // With neither a view nor a title, a plain section takes no room for its header or
          // footer, while a grouped one keeps the gap.
          h = style_ == UITableViewStyleGrouped ? (header ? sectionHeaderHeight_ : sectionFooterHeight_) : 0;
        }
      }
      (header ? info.header : info.footer) = h;
    }
    info.rowHeights.resize(info.rows);
    for (long r = 0; r < info.rows; ++r) {
      const CGFloat h = d ? d->heightForRowAtIndexPath(*this, NSIndexPath{s, r}) : -1;
      // A height of 0 is kept as given; such a row takes no room and indexPathsForRowsInRect
      // leaves it out.
      info.rowHeights[r] = h < 0 ? rowHeight_ : h;
    }
  }
  // The heights are known but info.top and rowTops are not yet valid, so computeLayout has to run
  // before a position is read.
  dataLoaded_ = true;
  geometryDirty_ = true;
}

CGFloat UITableView::tableHeaderHeight() const { return viewHeight(tableHeaderView_); }

// Stacks everything from the top down. With no table header, a section header of 22, two rows of
// 44 and no footer, the rows start at 22 and 66 and the next section at 110. The final y becomes
// the content height.
void UITableView::computeLayout() {
  CGFloat y = tableHeaderHeight();
  for (auto& info : sections_) {
    info.top = y;
    y += info.header;
    info.rowTops.resize(info.rows);
    for (long r = 0; r < info.rows; ++r) {
      info.rowTops[r] = y;
      y += info.rowHeights[r];
    }
    y += info.footer;
  }
  // The table footer follows the last section, so it can be placed only after the loop. Both table
  // views keep their own height and are stretched to the table's width.
  if (tableFooterView_) {
    CGRect f = tableFooterView_->frame();
    tableFooterView_->setFrame(CGRectMake(0, y, bounds().size.width, f.size.height));
    y += f.size.height;
  }
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(CGRectMake(0, 0, bounds().size.width, tableHeaderHeight()));
  }
  // Cleared first, so a geometry query made while the content size is being set does not start
  // this again.
  geometryDirty_ = false;
  setContentSize(CGSizeMake(bounds().size.width, y));
}

// The order matters: loading sets geometryDirty_, so the second check then computes positions for
// the fresh heights.
void UITableView::ensureData() {
  if (!dataLoaded_) loadCountsAndHeights();
  if (geometryDirty_) computeLayout();
}

long UITableView::numberOfSections() {
  ensureData();
  return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return sections_[section].rows;
}

// Checks against sections_ as it stands and loads nothing, so stale data must be settled with
// ensureData first.
bool UITableView::isValidIndexPath(const NSIndexPath& p) const {
  return p.section >= 0 && p.section < static_cast<long>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[p.section].rows;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& p) {
  ensureData();
  if (!isValidIndexPath(p)) return CGRectZero;
  const auto& info = sections_[p.section];
  return CGRectMake(0, info.rowTops[p.row], bounds().size.width, info.rowHeights[p.row]);
}

CGRect UITableView::rectForSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
  return CGRectMake(0, sections_[section].top, bounds().size.width, sections_[section].height());
}

// The header's resting place in the content. A plain table may be drawing it lower at the moment,
// held at the top edge.
CGRect UITableView::rectForHeaderInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
  return CGRectMake(0, sections_[section].top, bounds().size.width, sections_[section].header);
}

CGRect UITableView::rectForFooterInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
  const auto& info = sections_[section];
  // Measured back from the section's end: with top 0, header 10, rows of 88 in total and footer
  // 10, the height is 108 and the footer starts at 98.
  return CGRectMake(0, info.top + info.height() - info.footer, bounds().size.width, info.footer);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
  ensureData();
  if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const auto& info = sections_[s];
    if (point.y < info.top || point.y >= info.top + info.height()) continue;
    // Finds the first row that starts below the point; the row before it is the candidate. With
    // row tops 22 and 66, y = 70 gives row 1, and y = 10 gives begin, which means the point is on
    // the header. When a row of height 0 shares its top with the next row, the later one is taken.
    auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), point.y);
    if (it == info.rowTops.begin()) return std::nullopt;
    const long r = static_cast<long>(it - info.rowTops.begin()) - 1;
    // A point past the last row's bottom lies on the section footer and belongs to no row.
    if (point.y < info.rowTops[r] + info.rowHeights[r]) return NSIndexPath{s, r};
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) {
  ensureData();
  std::vector<NSIndexPath> paths;
  const CGFloat top = rect.origin.y, bottom = CGRectGetMaxY(rect);
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const auto& info = sections_[s];
    // Edges that merely touch do not count: a section ending exactly at the top of the rectangle,
    // or starting at its bottom, is skipped.
    if (info.top >= bottom || info.top + info.height() <= top) continue;
    auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), top);
    // Starts at the row that covers the top edge, so long sections are not scanned from their
    // first row. With row tops 22, 66 and 110 and a rectangle from 70 to 150, the scan starts at
    // row 1 and collects rows 1 and 2.
    long r = it == info.rowTops.begin() ? 0 : static_cast<long>(it - info.rowTops.begin()) - 1;
    for (; r < info.rows && info.rowTops[r] < bottom; ++r) {
      if (info.rowHeights[r] > 0 && info.rowTops[r] + info.rowHeights[r] > top) paths.push_back(NSIndexPath{s, r});
    }
  }
  return paths;
}

// ---- Cells ----

void UITableView::enqueue(const UITableViewCell::Ptr& cell) {
  if (!cell) return;
  cell->removeFromSuperview();
  // A cell without an identifier cannot be asked for again, so the table does not keep it.
  if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::dropAllCells() {
  // The cells are taken out first, so visible_ is already empty while they leave the table. A
  // moved-from container has no guaranteed content, hence the clear.
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [path, cell] : cells) enqueue(cell);
}

std::size_t UITableView::reusePoolSize() const {
  std::size_t n = 0;
  for (const auto& [id, cells] : reusePool_) n += cells.size();
  return n;
}

UITableViewCell::Ptr UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusePool_.find(identifier);
  if (it == reusePool_.end() || it->second.empty()) return nullptr;
  // The cell pooled last is handed out first. It leaves the pool before prepareForReuse, so it
  // cannot be given out twice.
  UITableViewCell::Ptr cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

UITableViewCell::Ptr UITableView::makeCell(const NSIndexPath& path) {
  auto ds = dataSource();
  UITableViewCell::Ptr cell = ds ? ds->cellForRowAtIndexPath(*this, path) : nullptr;
  ++cellRequests_;
  if (!cell) {
    Log::error() << "UITableView: the data source gave no cell for row " << path << "; showing an empty cell";
    cell = UITableViewCell::create(UITableViewCellStyleDefault, "");
  }
  return cell;
}

void UITableView::configureCellState(const UITableViewCell::Ptr& cell, const NSIndexPath& path) {
  auto ds = dataSource();
  auto d = tableDelegate();
  // A swipe turns on editing_ for the whole table, but only the swiped row takes the editing look.
  // In normal editing mode each row does.
  const bool rowEditing = editing_ && (!swipeEditing_ || swipeRow_ == path);
  UITableViewCellEditingStyle style = UITableViewCellEditingStyleNone;
  // Without a data source rows count as editable here. A row that may not be edited keeps the
  // style None even though it is in the editing state.
  if (editing_ && (!ds || ds->canEditRowAtIndexPath(*this, path))) {
    style = d ? d->editingStyleForRowAtIndexPath(*this, path) : UITableViewCellEditingStyleDelete;
  }
  cell->setEditingStyle(style);
  if (d) cell->setShouldIndentWhileEditing(d->shouldIndentWhileEditingRowAtIndexPath(*this, path));
  if (cell->isEditing() != rowEditing) cell->setEditing(rowEditing, false);
  cell->setShowsEditingControl(!swipeEditing_);
  // An empty swipeRow_ equals no path, so the delegate is asked for a title only for the row that
  // shows its confirmation.
  if (swipeRow_ == path) cell->setDeleteConfirmationTitle(deleteConfirmationTitleForRow(path));
  cell->setShowingDeleteConfirmation(swipeRow_ == path);
  const bool selected = selected_ == path;
  // Set only on a difference, so configuring a cell again does not repeat a selection change it
  // already shows.
  if (cell->isSelected() != selected) cell->setSelected(selected, false);
}

UIView::Ptr UITableView::makeSectionView(long section, bool header) {
  auto d = tableDelegate();
  // The delegate's own view wins over a title from the data source. A null result means the
  // section has neither, which loadCountsAndHeights uses to choose the height.
  UIView::Ptr view = d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section))
                       : nullptr;
  if (view) return view;
  auto ds = dataSource();
  if (!ds) return nullptr;
  auto title = header ? ds->titleForHeaderInSection(*this, section) : ds->titleForFooterInSection(*this, section);
  if (!title) return nullptr;
  // This height is only a start: layoutVisibleContent gives the label the section's real height
  // and its place.
  auto label = UILabel::create(CGRectMake(0, 0, bounds().size.width, header ? sectionHeaderHeight_ : sectionFooterHeight_));
  label->setText(style_ == UITableViewStylePlain ? " " + *title : *title);
  if (style_ == UITableViewStylePlain) {
    label->setBackgroundColor(UIColor::colorWithRGBA(0.6, 0.65, 0.7, 0.9));
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::boldSystemFontOfSize(18));
  } else {
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::colorWithRGBA(0.3, 0.34, 0.42, 1));
    label->setFont(UIFont::boldSystemFontOfSize(17));
  }
  return label;
}

void UITableView::layoutSubviews() {
  // Layout calls the data source and the delegate, and they may call back into methods that lay
  // out. Returning here keeps a nested pass from changing visible_ while the outer one walks it.
  if (inLayout_) return;
  inLayout_ = true;
  auto keepAlive = shared_from_this();
  ensureData();
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // The order is touched only when something else has come to lie behind the background.
    if (subviews().empty() || subviews().front() != backgroundView_) sendSubviewToBack(backgroundView_);
  }
  layoutVisibleContent();
  inLayout_ = false;
}

void UITableView::layoutVisibleContent() {
  // The origin of the bounds moves with scrolling, so this rectangle is in the same coordinates as
  // the row positions.
  const CGRect visible = bounds();
  // A table without height asks for no cells at all.
  const std::vector<NSIndexPath> wanted =
      visible.size.height > 0 ? indexPathsForRowsInRect(visible) : std::vector<NSIndexPath>{};
  const std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());

  // Rows that left the visible area give their cells back first, so the
  // rows coming in can reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!wantedSet.count(it->first)) {
      auto cell = it->second;
      it = visible_.erase(it);
      enqueue(cell);
    } else {
      ++it;
    }
  }
  auto d = tableDelegate();
  for (const NSIndexPath& path : wanted) {
    auto it = visible_.find(path);
    UITableViewCell::Ptr cell;
    const bool fresh = it == visible_.end();
    if (fresh) {
      cell = makeCell(path);
      // Recorded before the callbacks below, so indexPathForCell already knows the cell when
      // willDisplayCell runs.
      visible_[path] = cell;
    } else {
      cell = it->second;
    }
    const auto& info = sections_[path.section];
    // Cells that were already showing are placed again too, since a batch or a new height may have
    // moved their rows.
    cell->setFrame(CGRectMake(0, info.rowTops[path.row], visible.size.width, info.rowHeights[path.row]));
    cell->setSeparatorColor(separatorStyle_ == UITableViewCellSeparatorStyleNone ? nullptr : separatorColor_);
    // State is set and willDisplayCell sent just once per appearance; later changes to a showing
    // cell have to be made by the method that causes them.
    if (fresh) {
      configureCellState(cell, path);
      if (d) d->willDisplayCell(*this, cell, path);
      // Cells sit below section headers, which float over them.
      std::size_t index = backgroundView_ ? 1 : 0;
      insertSubviewAtIndex(cell, std::min(index, subviews().size()));
    }
    cell->layoutIfNeeded();
  }

  // Section headers and footers that touch the visible area.
  const CGFloat topEdge = visible.origin.y + contentInset().top;
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const auto& info = sections_[s];
    const CGFloat sectionBottom = info.top + info.height();
    for (int pass = 0; pass < 2; ++pass) {
      const bool header = pass == 0;
      const CGFloat h = header ? info.header : info.footer;
      auto& cache = header ? headerViews_ : footerViews_;
      UIView::Ptr view = cache.count(s) ? cache[s] : nullptr;
      if (!view) continue;
      // For a plain header the next step then moves y. Take a section from 100 to 254 with a
      // header of 22 and no footer: a top edge of 50 leaves y at 100, 150 gives 150, and 240 gives
      // 232, so the end of the section pushes the header out.
      CGFloat y = header ? info.top : sectionBottom - info.footer;
      // Plain tables keep the header of the section at the top in view.
      if (header && style_ == UITableViewStylePlain) y = std::max(y, std::min(topEdge, sectionBottom - info.footer - h));
      const CGRect frame = CGRectMake(0, y, visible.size.width, h);
      const bool shown = h > 0 && CGRectIntersectsRect(frame, visible);
      if (!shown) {
        // The view stays in the cache and returns when its section scrolls back.
        if (view->superview().get() == this) view->removeFromSuperview();
        continue;
      }
      view->setFrame(frame);
      if (view->superview().get() != this) addSubview(view);
      else bringSubviewToFront(view);
    }
  }
}

// Pending layout runs first, so the answer fits the latest scroll position and data. A row out of
// view gives nullptr; no cell is made for it.
UITableViewCell::Ptr UITableView::cellForRowAtIndexPath(const NSIndexPath& path) {
  layoutIfNeeded();
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<UITableViewCell::Ptr> UITableView::visibleCells() {
  layoutIfNeeded();
  std::vector<UITableViewCell::Ptr> cells;
  for (auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<NSIndexPath> paths;
  for (auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

// Looks among the cells in use without laying out first. A cell that has gone back to the pool has
// no path.
std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell::Ptr& cell) {
  for (auto& [path, visibleCell] : visible_) {
    if (visibleCell == cell) return path;
  }
  return std::nullopt;
}

UIView::Ptr UITableView::headerViewForSection(long section) {
  layoutIfNeeded();
  auto it = headerViews_.find(section);
  // A header that is cached but scrolled out of view has no superview and counts as missing.
  if (it == headerViews_.end() || !it->second || it->second->superview().get() != this) return nullptr;
  return it->second;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& path, UITableViewScrollPosition position, bool animated) {
  ensureData();
  if (!isValidIndexPath(path)) {
    Log::warn() << "UITableView: cannot scroll to missing row " << path;
    return;
  }
  const CGRect row = rectForRowAtIndexPath(path);
  const CGFloat height = bounds().size.height;
  CGPoint offset = contentOffset();
  // With a row from 500 to 544, a table 400 high and no insets, Top gives 500, Middle 522 - 200 =
  // 322 and Bottom 544 - 400 = 144. None moves no further than scrollRectToVisible finds
  // necessary.
  switch (position) {
    case UITableViewScrollPositionTop: offset.y = row.origin.y - contentInset().top; break;
    case UITableViewScrollPositionMiddle: offset.y = CGRectGetMidY(row) - height / 2; break;
    case UITableViewScrollPositionBottom: offset.y = CGRectGetMaxY(row) - height + contentInset().bottom; break;
    case UITableViewScrollPositionNone: scrollRectToVisible(row, animated); return;
  }
  // Rows near either end cannot reach the asked position, so the offset is held to the scrollable
  // range.
  setContentOffset(clampedContentOffset(offset), animated);
}

// ---- Reloading and batches ----

void UITableView::reloadData() {
  // Forgets the cells in use, the selection, a swipe and an open batch, then loads the counts at
  // once and not at the next layout.
  auto keepAlive = shared_from_this();
  dropAllCells();
  selected_.reset();
  swipeRow_.reset();
  // Only the editing mode that a swipe turned on ends here; one set through setEditing survives
  // the reload.
  if (swipeEditing_) {
    swipeEditing_ = false;
    editing_ = false;
  }
  pending_ = PendingUpdates{};
  // An open batch is dropped with its changes, and the endUpdates that would have closed it finds
  // depth 0 and does nothing.
  updateDepth_ = 0;
  loadCountsAndHeights();
  computeLayout();
  // A reload asked for from within a layout pass cannot lay out now, because layoutSubviews
  // returns at once while inLayout_ is set. It leaves a request for the next pass.
  if (inLayout_) {
    setNeedsLayout();
    return;
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
  // An endUpdates without its beginUpdates is ignored, so the depth does not go below 0.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  // The changes are taken out before they are applied, so one made by the data source meanwhile
  // starts a new batch.
  PendingUpdates updates = std::move(pending_);
  pending_ = PendingUpdates{};
  applyUpdates(updates);
}

void UITableView::insertSections(const std::set<long>& sections, UITableViewRowAnimation) {
  // Wrapping each change in its own pair makes one rule serve both uses: on its own the depth goes
  // 1, 0 and the change applies at once, while inside a batch it goes 2, 1 and the change is just
  // collected. The other insert, delete and reload methods work the same way.
  beginUpdates();
  pending_.insertedSections.insert(sections.begin(), sections.end());
  endUpdates();
}

void UITableView::deleteSections(const std::set<long>& sections, UITableViewRowAnimation) {
  beginUpdates();
  pending_.deletedSections.insert(sections.begin(), sections.end());
  endUpdates();
}

void UITableView::reloadSections(const std::set<long>& sections, UITableViewRowAnimation) {
  beginUpdates();
  pending_.reloadedSections.insert(sections.begin(), sections.end());
  endUpdates();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  beginUpdates();
  pending_.insertedRows.insert(paths.begin(), paths.end());
  endUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  beginUpdates();
  pending_.deletedRows.insert(paths.begin(), paths.end());
  endUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  beginUpdates();
  pending_.reloadedRows.insert(paths.begin(), paths.end());
  endUpdates();
}

// Gives the new index path of an old row, or nothing when the row or its section was deleted or
// reloaded, in which case its cell is not kept. Deleted rows are counted in old indexes and
// inserted rows in new ones, so deletions come first: with row 1 deleted and a row inserted at 0,
// old row 3 becomes 2 and then 3.
std::optional<NSIndexPath> UITableView::mapOldToNew(const NSIndexPath& p, const PendingUpdates& u,
                                                    const std::vector<long>& newSectionOf) const {
  if (p.section < 0 || p.section >= static_cast<long>(newSectionOf.size())) return std::nullopt;
  const long ns = newSectionOf[p.section];
  if (ns < 0) return std::nullopt;
  if (u.deletedRows.count(p) || u.reloadedRows.count(p)) return std::nullopt;
  long r = p.row;
  for (const auto& d : u.deletedRows)
    if (d.section == p.section && d.row < p.row) --r;
  // Needs ascending order, as each insertion may push the row past the next one. With insertions
  // at 0 and 3, old row 2 becomes 3 and then 4.
  for (const auto& ins : u.insertedRows) {
    if (ins.section == ns && ins.row <= r) ++r;
  }
  return NSIndexPath{ns, r};
}

// Checks the collected changes against what the data source now reports, and only if both agree
// moves the cells, the selection and the geometry over. Nothing in the table is altered before the
// checks are done, so a mismatch can still fall back to reloadData.
void UITableView::applyUpdates(const PendingUpdates& updates) {
  if (updates.empty()) return;
  auto keepAlive = shared_from_this();
  ensureData();
  auto ds = dataSource();
  // The old counts are still in sections_; loadCountsAndHeights replaces them further down.
  const long oldCount = static_cast<long>(sections_.size());
  std::vector<long> oldRows(oldCount);
  for (long s = 0; s < oldCount; ++s) oldRows[s] = sections_[s].rows;

  // A reloaded section is a deleted one put back at the same place.
  PendingUpdates u = updates;
  for (long s : updates.reloadedSections) u.deletedSections.insert(s);

  std::string problem;
  const long newCount = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
  for (long s : u.deletedSections)
    if (s < 0 || s >= oldCount) problem = "deleted section " + std::to_string(s) + " does not exist";
  // New index of each old section (-1: deleted).
  std::vector<long> newSectionOf(oldCount, -1);
  std::set<long> insertedNew = u.insertedSections;
  for (long s : updates.reloadedSections) insertedNew.insert(s);  // same index, approximately
  for (long s = 0; s < oldCount; ++s) {
    if (u.deletedSections.count(s)) continue;
    // Deletions are counted in old indexes, insertions in new ones. With four sections, 1 deleted
    // and one inserted at 0, old section 2 becomes 1 and then 2, and old section 0 becomes 1.
    long ns = s;
    for (long d : u.deletedSections) if (d < s) --ns;
    for (long ins : insertedNew) if (ins <= ns) ++ns;
    newSectionOf[s] = ns;
  }
  for (long s : insertedNew)
    if (s < 0 || s >= newCount) problem = "inserted section " + std::to_string(s) + " is out of range";
  const long expectedSections = oldCount - static_cast<long>(u.deletedSections.size()) +
                                static_cast<long>(insertedNew.size());
  if (problem.empty() && newCount != expectedSections) {
    problem = "the data source has " + std::to_string(newCount) + " sections, the changes expect " +
              std::to_string(expectedSections);
  }
  // Row counts are asked for only once the section counts agree, since the indexes would mean
  // nothing otherwise.
  std::vector<long> newRows(std::max(0L, newCount));
  if (problem.empty()) {
    for (long s = 0; s < newCount; ++s) newRows[s] = std::max(0L, ds->numberOfRowsInSection(*this, s));
    // Deleted and reloaded rows are named by their place before the batch and checked against the
    // old counts; inserted rows are checked against the new ones.
    for (const auto& p : u.deletedRows) {
      if (p.section < 0 || p.section >= oldCount || p.row < 0 || p.row >= oldRows[p.section])
        problem = "deleted row " + std::to_string(p.section) + "/" + std::to_string(p.row) + " does not exist";
    }
    for (const auto& p : u.reloadedRows) {
      if (p.section < 0 || p.section >= oldCount || p.row < 0 || p.row >= oldRows[p.section])
        problem = "reloaded row " + std::to_string(p.section) + "/" + std::to_string(p.row) + " does not exist";
    }
    for (const auto& p : u.insertedRows) {
      if (p.section < 0 || p.section >= newCount || p.row < 0 || p.row >= newRows[p.section])
        problem = "inserted row " + std::to_string(p.section) + "/" + std::to_string(p.row) + " is out of range";
    }
  }
  if (problem.empty()) {
    for (long s = 0; s < oldCount && problem.empty(); ++s) {
      const long ns = newSectionOf[s];
      // A section that is new or reloaded may have any number of rows. A surviving one has to add
      // up: 5 rows with 2 deleted and 1 inserted must now be 4.
      if (ns < 0 || insertedNew.count(ns)) continue;
      long expected = oldRows[s];
      for (const auto& p : u.deletedRows) if (p.section == s) --expected;
      for (const auto& p : u.insertedRows) if (p.section == ns) ++expected;
      if (newRows[ns] != expected) {
        problem = "section " + std::to_string(ns) + " has " + std::to_string(newRows[ns]) + " rows, the changes expect " +
                  std::to_string(expected);
      }
    }
  }
  if (!problem.empty()) {
    // A wrong batch costs the selection and the cells in use, but the table ends up showing what
    // the data source has.
    Log::warn() << "UITableView: inconsistent batch update (" << problem << "); reloading the table";
    reloadData();
    return;
  }

  // Keep the cells of rows that survive, under their new index paths.
  auto oldVisible = std::move(visible_);
  visible_.clear();
  for (auto& [path, cell] : oldVisible) {
    if (auto moved = mapOldToNew(path, u, newSectionOf)) {
      visible_[*moved] = cell;
    } else {
      enqueue(cell);
    }
  }
  // The selection follows its row and is lost if that row was deleted or reloaded.
  if (selected_) selected_ = mapOldToNew(*selected_, u, newSectionOf);
  if (swipeRow_) endSwipe();
  loadCountsAndHeights();
  computeLayout();
  // The next layout pass configures just the cells it newly makes, so the kept ones get their
  // editing, confirmation and selection state here.
  for (auto& [path, cell] : visible_) configureCellState(cell, path);
  setNeedsLayout();
  if (!inLayout_) layoutIfNeeded();
}

// ---- Selection ----

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& path, bool animated,
                                       UITableViewScrollPosition position) {
  // Selection from code: the delegate is not told, which is left to selectRowFromUser. An empty
  // path or a missing row clears the selection.
  ensureData();
  // Choosing the selected row again does not switch its cell off and on.
  if (selected_ && selected_ != path) {
    if (auto it = visible_.find(*selected_); it != visible_.end()) it->second->setSelected(false, animated);
  }
  selected_.reset();
  if (!path || !isValidIndexPath(*path)) return;
  selected_ = path;
  if (auto it = visible_.find(*path); it != visible_.end()) it->second->setSelected(true, animated);
  if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(*path, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& path, bool animated) {
  // A path other than the selected one is ignored, so a late call cannot clear a newer selection.
  if (selected_ != path) return;
  selected_.reset();
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false, animated);
}

void UITableView::selectRowFromUser(const NSIndexPath& path) {
  auto keepAlive = shared_from_this();
  auto d = tableDelegate();
  // The delegate can send the tap to another row or refuse it with an empty answer, and then the
  // old selection stays.
  std::optional<NSIndexPath> target = d ? d->willSelectRowAtIndexPath(*this, path) : std::optional<NSIndexPath>(path);
  if (!target || !isValidIndexPath(*target)) return;
  if (selected_ && *selected_ != *target) {
    // Copied because deselecting resets selected_. The delegate hears of the old row's end before
    // didSelectRowAtIndexPath for the new one; a tap on the row already selected skips this part
    // but is still reported as selected.
    const NSIndexPath previous = *selected_;
    std::optional<NSIndexPath> toDeselect = d ? d->willDeselectRowAtIndexPath(*this, previous) : previous;
    if (toDeselect) {
      deselectRowAtIndexPath(*toDeselect, false);
      if (d) d->didDeselectRowAtIndexPath(*this, *toDeselect);
    }
  }
  selectRowAtIndexPath(*target, false, UITableViewScrollPositionNone);
  if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// Real touches end here too, through touchesEnded, so both follow the same rules for editing and
// selection.
void UITableView::simulateTapOnRow(const NSIndexPath& path) {
  ensureData();
  if (swipeRow_) {
    // A tap while a delete confirmation shows only hides it.
    cancelDeleteConfirmation();
    return;
  }
  if (!isValidIndexPath(path)) return;
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  auto cell = cellForRowAtIndexPath(path);
  // touchesBegan has usually highlighted the cell already, while a simulated tap has not.
  if (cell && !cell->isHighlighted()) cell->setHighlighted(true, false);
  selectRowFromUser(path);
  // Uses the cell held since before the callbacks: the delegate may have reloaded the table, and a
  // new lookup could find a different cell or none.
  if (cell) cell->setHighlighted(false, false);
}

std::optional<NSIndexPath> UITableView::rowUnderTouch(const UITouchSet& touches) {
  if (touches.empty() || !touches.front()) return std::nullopt;
  const CGPoint point = touches.front()->locationInView(sharedView());
  // Rows scrolled out of sight are not under the finger.
  if (!CGRectContainsPoint(bounds(), point)) return std::nullopt;
  return indexPathForRowAtPoint(point);
}

void UITableView::clearPressedRow() {
  if (!pressedRow_) return;
  if (auto it = visible_.find(*pressedRow_); it != visible_.end()) it->second->setHighlighted(false, false);
  pressedRow_.reset();
}

bool UITableView::isSwipeAcross(const std::shared_ptr<UITouch>& touch) const {
  if (!touch) return false;
  // Window coordinates keep the table's own scrolling out of the measured travel.
  const CGPoint start = touch->startWindowLocation(), now = touch->windowLocation();
  const CGFloat dx = std::fabs(now.x - start.x), dy = std::fabs(now.y - start.y);
  // Either direction counts, as long as the travel is mostly sideways: with dx = 40 a dy of 20
  // still passes and 21 does not.
  return dx >= kSwipeDistance && dy * 2 <= dx;
}

void UITableView::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  // Whatever an earlier touch left behind is cleared before the early returns below.
  clearPressedRow();
  swipeCandidate_.reset();
  swipedThisTouch_ = false;
  // A finger that stopped a fling, or one while a delete confirmation shows,
  // presses no row.
  if (touchStoppedScrolling() || swipeRow_ || isDragging() || isDecelerating()) return;
  // Rows swipe only outside editing mode; the finger's start decides the row.
  if (!editing_ && !touches.empty() && touches.front()) {
    // The touch may reach the table late, when the finger has already moved on, so the row is
    // taken from where it first came down.
    const CGPoint start = convertPointFromView(touches.front()->startWindowLocation(), nullptr);
    if (CGRectContainsPoint(bounds(), start)) swipeCandidate_ = indexPathForRowAtPoint(start);
  }
  // The swipe candidate is set by now, so rows in a table without selection can still be swiped.
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  (void)event;
  pressedRow_ = rowUnderTouch(touches);
  if (!pressedRow_) return;
  if (auto cell = cellForRowAtIndexPath(*pressedRow_)) cell->setHighlighted(true, false);
}

void UITableView::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  (void)event;
  if (swipeCandidate_ && !touches.empty() && isSwipeAcross(touches.front())) {
    clearPressedRow();
    const NSIndexPath row = *swipeCandidate_;
    // Taken away so that one touch tries a swipe at most once. The press is gone as well, so
    // lifting the finger does not select the row.
    swipeCandidate_.reset();
    swipedThisTouch_ = beginSwipeToDelete(row);
    return;
  }
  // Leaving the row ends the press for good; sliding back does not bring it back.
  if (pressedRow_ && rowUnderTouch(touches) != pressedRow_) clearPressedRow();
}

void UITableView::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  const std::optional<NSIndexPath> pressed = pressedRow_;
  // A quick swipe reaches the table only as it lifts (the content's touches
  // wait for the scroll view's short delay).
  if (swipeCandidate_ && !touches.empty() && isSwipeAcross(touches.front())) {
    clearPressedRow();
    const NSIndexPath row = *swipeCandidate_;
    swipeCandidate_.reset();
    swipedThisTouch_ = beginSwipeToDelete(row);
  }
  swipeCandidate_.reset();
  // The lift that ends a swipe has to stop here. swipeRow_ is set by now, and the check further
  // down would hide the confirmation just opened.
  if (swipedThisTouch_) {
    swipedThisTouch_ = false;
    return;
  }
  // A touch that scrolled, or that stopped a scroll, is no tap and goes to the scroll view.
  if (touches.empty() || !touches.front() || isDragging() || isDecelerating() || touchStoppedScrolling()) {
    clearPressedRow();
    UIScrollView::touchesEnded(touches, event);
    return;
  }
  if (swipeRow_) {
    // A tap while a delete confirmation shows only hides it.
    cancelDeleteConfirmation();
    return;
  }
  if (!pressed || rowUnderTouch(touches) != pressed) {
    clearPressedRow();
    return;
  }
  // Forgotten without taking the highlight off, so the row stays lit while the delegate runs;
  // simulateTapOnRow switches it off at the end.
  pressedRow_.reset();
  simulateTapOnRow(*pressed);
}

void UITableView::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  clearPressedRow();
  swipeCandidate_.reset();
  swipedThisTouch_ = false;
  UIScrollView::touchesCancelled(touches, event);
}

void UITableView::simulateTapAccessoryButton(const NSIndexPath& path) {
  ensureData();
  if (!isValidIndexPath(path)) return;
  if (auto d = tableDelegate()) d->accessoryButtonTappedForRowWithIndexPath(*this, path);
}

// ---- Editing ----

void UITableView::setEditing(bool editing, bool animated) {
  // Ending a swipe also turns off the editing mode it had started, so setEditing(false) may find
  // nothing left to do below, and setEditing(true) starts normal editing afresh.
  if (swipeRow_) endSwipe();
  if (editing_ == editing) return;
  editing_ = editing;
  // Layout is settled while editing_ already has its new value, so cells made now come in with the
  // right state.
  layoutIfNeeded();
  for (auto& [path, cell] : visible_) {
    configureCellState(cell, path);
    cell->setEditing(editing, animated);
  }
}

std::string UITableView::deleteConfirmationTitleForRow(const NSIndexPath& path) {
  auto d = tableDelegate();
  auto title = d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path) : std::nullopt;
  // An empty answer from the delegate falls back to the platform's word in the application's
  // language.
  return title ? *title : UISystemText::localized("Delete");
}

// Opens the delete confirmation on one row and answers whether it did. The touch methods use the
// answer to decide if the lift still has work to do.
bool UITableView::beginSwipeToDelete(const NSIndexPath& path) {
  ensureData();
  if (editing_ && !swipeEditing_) return false;  // swipes do nothing in editing mode
  if (!isValidIndexPath(path)) return false;
  if (swipeRow_) endSwipe();
  auto ds = dataSource();
  // Without a data source nothing could carry out the delete, so the swipe is refused.
  if (!ds || !ds->canEditRowAtIndexPath(*this, path)) return false;
  auto keepAlive = shared_from_this();
  auto d = tableDelegate();
  if (d) d->willBeginEditingRowAtIndexPath(*this, path);
  // The table is in editing mode while the row shows its confirmation.
  editing_ = true;
  swipeEditing_ = true;
  const auto style = d ? d->editingStyleForRowAtIndexPath(*this, path) : UITableViewCellEditingStyleDelete;
  // A row with another style takes everything back, and the end callback pairs with the
  // willBeginEditingRowAtIndexPath sent above.
  if (style != UITableViewCellEditingStyleDelete) {
    editing_ = false;
    swipeEditing_ = false;
    if (d) d->didEndEditingRowAtIndexPath(*this, path);
    return false;
  }
  // Set before the cell is looked up, since that lookup may run a layout pass and
  // configureCellState reads swipeRow_ for cells made there.
  swipeRow_ = path;
  if (auto cell = cellForRowAtIndexPath(path)) {
    cell->setEditingStyle(style);
    cell->setShowsEditingControl(false);
    cell->setEditing(true, true);
    cell->setDeleteConfirmationTitle(deleteConfirmationTitleForRow(path));
    cell->setShowingDeleteConfirmation(true);
  }
  return true;
}

void UITableView::endSwipe() {
  if (!swipeRow_) return;
  // The path is copied and the swipe forgotten first, so a nested call made from a callback
  // returns at once.
  const NSIndexPath path = *swipeRow_;
  swipeRow_.reset();
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
  // A confirmation opened by a row's editing control leaves the table in editing mode. One opened
  // by a swipe ends that mode too and tells the delegate.
  if (swipeEditing_) {
    swipeEditing_ = false;
    editing_ = false;
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setEditing(false, true);
    if (auto d = tableDelegate()) d->didEndEditingRowAtIndexPath(*this, path);
  }
}

void UITableView::cancelDeleteConfirmation() { endSwipe(); }

void UITableView::commitDeleteConfirmation() {
  if (!swipeRow_) return;
  auto keepAlive = shared_from_this();
  const NSIndexPath path = *swipeRow_;
  // Read before the commit, since the data source's changes may end the swipe and clear
  // swipeEditing_.
  const bool fromSwipe = swipeEditing_;
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
  if (auto ds = dataSource()) ds->commitEditingStyle(*this, UITableViewCellEditingStyleDelete, path);
  // The commit usually deletes the row (which ends the swipe already).
  if (swipeRow_ == path) endSwipe();
  else if (fromSwipe && swipeEditing_) endSwipe();
}

void UITableView::tapEditingControl(const NSIndexPath& path) {
  ensureData();
  // The controls work in normal editing mode only; a swiped row is told not to show one.
  if (!editing_ || swipeEditing_ || !isValidIndexPath(path)) return;
  auto ds = dataSource();
  if (ds && !ds->canEditRowAtIndexPath(*this, path)) return;
  auto keepAlive = shared_from_this();
  auto d = tableDelegate();
  const auto style = d ? d->editingStyleForRowAtIndexPath(*this, path) : UITableViewCellEditingStyleDelete;
  // An insert is carried out on the first tap, while a delete first shows a confirmation that has
  // to be tapped as well.
  if (style == UITableViewCellEditingStyleInsert) {
    if (ds) ds->commitEditingStyle(*this, style, path);
  } else if (style == UITableViewCellEditingStyleDelete) {
    // A second tap on the same control takes the confirmation back.
    const bool same = swipeRow_ == path;
    // Whether it is the same row is settled above, because endSwipe clears swipeRow_. At most one
    // row shows its confirmation at a time.
    if (swipeRow_) endSwipe();
    if (same) return;
    swipeRow_ = path;
    if (auto cell = cellForRowAtIndexPath(path)) {
      cell->setDeleteConfirmationTitle(deleteConfirmationTitleForRow(path));
      cell->setShowingDeleteConfirmation(true);
    }
  }
}

// A cell that is no longer in use has no path, so a late tap from it is dropped.
void UITableView::editingControlTappedInCell(const UITableViewCell::Ptr& cell) {
  if (auto path = indexPathForCell(cell)) tapEditingControl(*path);
}

void UITableView::deleteConfirmationTappedInCell(const UITableViewCell::Ptr& cell) {
  auto path = indexPathForCell(cell);
  // The path must still be the row awaiting confirmation, so a tap from another cell deletes
  // nothing.
  if (path && swipeRow_ == path) commitDeleteConfirmation();
}
