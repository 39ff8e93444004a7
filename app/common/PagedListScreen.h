#pragma once
// What the list screens paged through a PagedJsonRequest share beside
// their rows: the table's data source, delegate and pull-to-refresh roles,
// the request (made by the screen on first use), its page offset and
// loading state, the header found on the table, the end of a drag handed to
// the header, and the header's two questions: it waits while a page loads,
// and a released pull asks the screen for the first page again.

#include <memory>

#include "common/RefreshTableHeaderView.h"
#include "ui/UITableView.h"

class PagedJsonRequest;

class PagedListScreen : public UITableViewDataSource, public UITableViewDelegate, public RefreshTableHeaderDelegate {
 public:
  ~PagedListScreen() override;

  int pageOffset() const;
  bool isRequesting() const;
  // The pull-to-refresh header on the table; null before it is attached.
  RefreshTableHeaderView::Ptr refreshHeader() const;
  // The table the list shows in; null before the view loaded.
  virtual const std::shared_ptr<UITableView>& tableView() const = 0;

  // Screens that do more at the end of a drag call this too.
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

 protected:
  // What a released pull asks for: the first page.
  virtual void requestFirstPage() = 0;

  std::shared_ptr<PagedJsonRequest> paging_;
};
