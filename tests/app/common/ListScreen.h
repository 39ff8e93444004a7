/*
 * Puts a plain table and a pull-to-refresh header together and lets the two talk through the
 * screen. Scroll events reach the screen as the table's delegate and go on to the header, which
 * calls back to ask whether data is loading and to report a refresh. The header exists only once
 * viewDidLoad has run, so the view must be loaded before the list is scrolled.
 */
#pragma once
// A list screen as the program's lists are built: a table of rows with the
// pull-to-refresh header above its content (tag 93893) and the scroll events
// forwarded to it; it counts refreshes and can say it is loading.

#include <memory>
#include <string>

#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

class ListScreen : public StatisticsViewController,
                   public UITableViewDataSource,
                   public UITableViewDelegate,
                   public RefreshTableHeaderDelegate {
 public:
  std::string className() const override { return "ListScreen"; }

  void loadView() override {
    auto view = UIView::create(CGRectMake(0, 20, 320, 460));
    // Uses the bounds, not the frame, so the view's own offset of 20 is not added a second time.
    table = UITableView::create(view->bounds(), UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setRowHeight(44);
    view->addSubview(table);
    setView(view);
  }
  void viewDidLoad() override {
    // The cast is needed because the data source and delegate interfaces belong to ListScreen, not
    // to its base controller.
    auto self = std::dynamic_pointer_cast<ListScreen>(sharedController());
    table->setDataSource(self);
    table->setDelegate(self);
    const CGFloat t = table->bounds().size.height;
    // As tall as the table and placed at -t, so its bottom edge meets the first row: a height of
    // 460 covers -460 to 0.
    header = RefreshTableHeaderView::create(CGRectMake(0, -t, view()->bounds().size.width, t));
    header->setDelegate(self);
    header->setTag(RefreshTableHeaderViewTag);
    table->addSubview(header);
    table->reloadData();
  }

  // ---- table ----
  long numberOfRowsInSection(UITableView&, long) override { return rows; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    auto cell = UITableViewCell::create(UITableViewCellStyleDefault, "row");
    // Rows count from 0, the titles from 1.
    cell->textLabel()->setText("第" + std::to_string(path.row + 1) + "话");
    return cell;
  }
  void scrollViewDidScroll(UIScrollView& scrollView) override { header->notifyScrollViewDidScroll(scrollView); }
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override {
    ++endDraggings;
    header->notifyScrollViewDidEndDragging(scrollView);
  }

  // ---- header ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) override { ++refreshes; }
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) override { return loading; }

  UITableView::Ptr table;
  RefreshTableHeaderView::Ptr header;
  long rows = 30;
  int refreshes = 0;
  int endDraggings = 0;
  bool loading = false;
};
