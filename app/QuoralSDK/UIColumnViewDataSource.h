#pragma once
// The column count and the columns' views of a UIColumnView.

#include "QuoralSDK/UIColumnViewCell.h"

class UIColumnView;

class UIColumnViewDataSource {
 public:
  virtual ~UIColumnViewDataSource() = default;
  virtual unsigned numberOfColumnsInColumnView(UIColumnView& columnView) = 0;
  // A view for the column, new or dequeued from the column view's pool.
  virtual UIColumnViewCell::Ptr columnViewViewForColumnAtIndex(UIColumnView& columnView, unsigned index) = 0;
};
