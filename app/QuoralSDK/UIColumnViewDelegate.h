#pragma once
// The column widths of a UIColumnView and the taps on its columns.

class UIColumnView;

class UIColumnViewDelegate {
 public:
  virtual ~UIColumnViewDelegate() = default;
  virtual double columnViewWidthForColumnAtIndex(UIColumnView& columnView, unsigned index) = 0;
  virtual void columnViewDidSelectColumnAtIndex(UIColumnView& columnView, unsigned index) = 0;
};
