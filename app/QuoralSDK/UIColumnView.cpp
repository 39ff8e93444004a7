/*
 * Lays out columns side by side and holds views just for the visible index range. A layout pass
 * fills in the column count, content width and left edges when they are missing, works out the
 * range from the scroll offset, pools the views outside it and asks the data source for those not
 * yet there. The order matters: the range is read from the edges, and the edges from the count and
 * the delegate's widths.
 */
#include "QuoralSDK/UIColumnView.h"

#include <algorithm>

#include "ui/UIEvent.h"
#include "ui/UITouch.h"

UIColumnView::UIColumnView(CGRect frame) : UIScrollView(frame) {
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
}

unsigned UIColumnView::columnCount() {
  auto dataSource = viewDataSource();
  return dataSource ? dataSource->numberOfColumnsInColumnView(*this) : 0;
}

double UIColumnView::widthOf(unsigned index) {
  auto delegate = viewDelegate();
  return delegate ? delegate->columnViewWidthForColumnAtIndex(*this, index) : 0;
}

UIColumnViewCell::Ptr UIColumnView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = offScreenViewDic_.find(identifier);
  if (it == offScreenViewDic_.end() || it->second.empty()) return nullptr;
  // Taken from the back, so the view pooled last is reused first; popping it keeps two columns
  // from getting the same view.
  auto view = it->second.back();
  it->second.pop_back();
  return view;
}

std::size_t UIColumnView::pooledCount(const std::string& identifier) const {
  auto it = offScreenViewDic_.find(identifier);
  return it == offScreenViewDic_.end() ? 0 : it->second.size();
}

void UIColumnView::reloadData() {
  numberOfColumns_ = columnCount();
  setContentSize(CGSizeMake(contentSizeWidth(), bounds().size.height));
  calculateAllItemsOrigin();
}

double UIColumnView::contentSizeWidth() {
  numberOfColumns_ = columnCount();
  double sum = 0;
  for (unsigned i = 0; i < numberOfColumns_; ++i) sum += widthOf(i);
  return sum;
}

void UIColumnView::calculateAllItemsOrigin() {
  originPointList_.clear();
  double left = 0;
  for (unsigned i = 0; i < numberOfColumns_; ++i) {
    // Each entry is the sum of the widths before it: widths 50, 80 and 60 give edges 0, 50 and
    // 130.
    originPointList_.push_back(left);
    left += widthOf(i);
  }
}

// The edges ascend, so the last match of each test wins. With three columns of 100, an offset of
// 150 and a view 100 wide, start is 150 and limit 250: the range becomes columns 1 to 2. A column
// whose left edge lies exactly on the limit is left out.
void UIColumnView::calculateItemIndexRange() {
  const double start = std::max(0.0, contentOffset().x);
  const double limit = std::min(contentOffset().x + bounds().size.width, contentSize().width);
  for (unsigned i = 0; i < originPointList_.size(); ++i) {
    if (originPointList_[i] <= start) startIndex_ = i;
    if (originPointList_[i] < limit) endIndex_ = i;
  }
}

void UIColumnView::addSubviewsOnScreen() {
  calculateItemIndexRange();
  // kNoIndex is the largest unsigned value, so without this return the loop below would load every
  // column that has an edge.
  if (endIndex_ == kNoIndex) return;
  for (auto it = onScreenViewDic_.begin(); it != onScreenViewDic_.end();) {
    if (it->first >= startIndex_ && it->first <= endIndex_) {
      ++it;
      continue;
    }
    // The pool takes its reference before the map entry is erased, which keeps the view alive for
    // reuse.
    offScreenViewDic_[it->second->reuseIdentifier()].push_back(it->second);
    it->second->removeFromSuperview();
    it = onScreenViewDic_.erase(it);
  }
  auto dataSource = viewDataSource();
  if (!dataSource) return;
  // Runs after the pooling above, so the data source can dequeue views released in this same pass.
  for (unsigned i = startIndex_; i <= endIndex_ && i < originPointList_.size(); ++i) {
    if (onScreenViewDic_.count(i)) continue;
    auto view = dataSource->columnViewViewForColumnAtIndex(*this, i);
    // A null view is not recorded, so its column is asked for again on the next pass.
    if (!view) continue;
    onScreenViewDic_[i] = view;
    view->setFrame(CGRectMake(originPointList_[i], 0, widthOf(i), bounds().size.height));
    addSubview(view);
  }
}

void UIColumnView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // A count of 0 is asked for again on each pass, so a data source set after the first layout is
  // still found.
  if (numberOfColumns_ == 0) numberOfColumns_ = columnCount();
  if (contentSize().width == 0) setContentSize(CGSizeMake(contentSizeWidth(), bounds().size.height));
  if (originPointList_.empty() && numberOfColumns_ > 0) calculateAllItemsOrigin();
  addSubviewsOnScreen();
}

void UIColumnView::scrollViewDidScroll(UIScrollView& scrollView) {
  if (&scrollView != this) setContentOffset(scrollView.contentOffset());
}

bool UIColumnView::touchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                                      const UIView::Ptr& view) {
  if (event && event->type() == UIEventTypeTouches && !touches.empty()) {
    const double x = touches.front()->locationInView(sharedView()).x;
    double left = 0;
    // Edges are summed afresh from the delegate's widths, not read from originPointList_: with
    // widths 100 and 80, an x of 150 lies between 100 and 180 and selects column 1.
    for (unsigned i = 0; i < numberOfColumns_; ++i) {
      const double width = widthOf(i);
      // Strictly inside: a touch on a boundary, or at 0, is no column's.
      if (left < x && x < left + width) {
        if (auto delegate = viewDelegate()) delegate->columnViewDidSelectColumnAtIndex(*this, i);
        break;
      }
      left += width;
    }
  }
  return UIScrollView::touchesShouldBegin(touches, event, view);
}
