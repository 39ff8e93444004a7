#pragma once
// A horizontal counterpart of a table view: a scroll view laying out columns
// side by side, each as wide as the delegate says and as high as the view.
// Views are asked of the data source only for the columns on screen; a view
// whose column leaves the screen goes into a pool under its reuse
// identifier, from which the data source can take it again. A tap on a
// column is reported to the delegate. As the delegate of another scroll
// view it follows that view's scrolling.
//
// The data source and the delegate are not retained; while one is missing,
// its answers count as 0 (no columns, zero widths).

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QuoralSDK/UIColumnViewDataSource.h"
#include "QuoralSDK/UIColumnViewDelegate.h"
#include "ui/UIScrollView.h"

class UIColumnView : public UIScrollView, public UIScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<UIColumnView>;
  static constexpr unsigned kNoIndex = std::numeric_limits<unsigned>::max();

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIColumnView>(frame); }
  explicit UIColumnView(CGRect frame = CGRectZero);

  std::shared_ptr<UIColumnViewDelegate> viewDelegate() const { return viewDelegate_.lock(); }
  void setViewDelegate(std::weak_ptr<UIColumnViewDelegate> delegate) { viewDelegate_ = std::move(delegate); }
  std::shared_ptr<UIColumnViewDataSource> viewDataSource() const { return viewDataSource_.lock(); }
  void setViewDataSource(std::weak_ptr<UIColumnViewDataSource> dataSource) { viewDataSource_ = std::move(dataSource); }

  // A pooled view of that identifier, handed out once; nullptr when none.
  UIColumnViewCell::Ptr dequeueReusableCellWithIdentifier(const std::string& identifier);
  // Count, content size and column edges afresh; views on screen stay.
  void reloadData();
  // Refreshes the count; the sum of all widths.
  double contentSizeWidth();
  void calculateAllItemsOrigin();
  void calculateItemIndexRange();
  void addSubviewsOnScreen();
  void layoutSubviews() override;
  // As another scroll view's delegate: takes its content offset.
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  // Reports a tap on a column, then answers as a plain scroll view.
  bool touchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                          const UIView::Ptr& view) override;

  unsigned numberOfColumns() const { return numberOfColumns_; }
  unsigned startIndex() const { return startIndex_; }
  // kNoIndex until a column was found on screen.
  unsigned endIndex() const { return endIndex_; }
  const std::vector<double>& originPointList() const { return originPointList_; }
  // The column views on screen, by column.
  const std::map<unsigned, UIColumnViewCell::Ptr>& onScreenViews() const { return onScreenViewDic_; }
  // How many views wait in the pool of an identifier.
  std::size_t pooledCount(const std::string& identifier) const;

 private:
  unsigned columnCount();
  double widthOf(unsigned index);

  std::map<unsigned, UIColumnViewCell::Ptr> onScreenViewDic_;
  std::map<std::string, std::vector<UIColumnViewCell::Ptr>> offScreenViewDic_;
  unsigned numberOfColumns_ = 0;
  unsigned startIndex_ = 0;
  unsigned endIndex_ = kNoIndex;
  std::weak_ptr<UIColumnViewDelegate> viewDelegate_;
  std::weak_ptr<UIColumnViewDataSource> viewDataSource_;
  std::vector<double> originPointList_;
};
