/*
 * Answers the refresh header's questions from the page request, and copes while the request or the
 * table is still null: offset 0, not loading, no header. The header is looked up on the table at
 * each call, not kept.
 */
#include "common/PagedListScreen.h"

#include "common/PagedJsonRequest.h"

PagedListScreen::~PagedListScreen() = default;

int PagedListScreen::pageOffset() const { return paging_ ? paging_->pageOffset() : 0; }

bool PagedListScreen::isRequesting() const { return paging_ && paging_->isLoading(); }

RefreshTableHeaderView::Ptr PagedListScreen::refreshHeader() const {
  const auto& table = tableView();
  return table ? RefreshTableHeaderView::attachedTo(*table) : nullptr;
}

void PagedListScreen::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

void PagedListScreen::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) { requestFirstPage(); }

bool PagedListScreen::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return isRequesting(); }
