#pragma once
// UIPickerView: one or more spinning wheels (components) of rows, with the
// selected row of each in the middle band. Counts come from the data source,
// titles or views, widths and row heights from the delegate; both are held
// weakly. Selecting from code (selectRow) tells the delegate nothing; a
// user's spin or tap on a row does (didSelectRow).
//
// Each component shows its selected row in the middle band and its
// neighbours above and below, as labels (titles) or as the delegate's views.
// The band is marked by two lines across the wheels, and tinted when
// showsSelectionIndicator is on.
//
// Touches: a finger dragged up or down on a wheel turns it with the finger;
// on release the wheel settles on the row nearest the middle, carried on by
// the finger's speed after a flick, and the delegate hears didSelectRow when
// the row changed. A tap on a row above or below the band spins that row
// into it. Settling takes effect at once (no animation).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
 public:
  virtual ~UIPickerViewDataSource() = default;
  virtual long numberOfComponentsInPickerView(UIPickerView& pickerView) = 0;
  virtual long numberOfRowsInComponent(UIPickerView& pickerView, long component) = 0;
};

// Every method is optional.
class UIPickerViewDelegate {
 public:
  virtual ~UIPickerViewDelegate() = default;
  // nullopt: no title (an empty row).
  virtual std::optional<std::string> titleForRow(UIPickerView& pickerView, long row, long component) {
    (void)pickerView;
    (void)row;
    (void)component;
    return std::nullopt;
  }
  // A view for the row, used instead of the title when not null.
  // `reusingView` is the view the row showed before, when there was one.
  virtual std::shared_ptr<UIView> viewForRow(UIPickerView& pickerView, long row, long component,
                                             const std::shared_ptr<UIView>& reusingView) {
    (void)pickerView;
    (void)row;
    (void)component;
    (void)reusingView;
    return nullptr;
  }
  // Negative: the picker's own choice (the width shared evenly, the default row height).
  virtual CGFloat widthForComponent(UIPickerView& pickerView, long component) {
    (void)pickerView;
    (void)component;
    return -1;
  }
  virtual CGFloat rowHeightForComponent(UIPickerView& pickerView, long component) {
    (void)pickerView;
    (void)component;
    return -1;
  }
  virtual void didSelectRow(UIPickerView& pickerView, long row, long component) {
    (void)pickerView;
    (void)row;
    (void)component;
  }
};

class UIPickerView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIPickerView>;
  static constexpr CGFloat kDefaultHeight = 216;
  static constexpr CGFloat kDefaultRowHeight = 44;
  // Space left and right of the wheels, and between two wheels.
  static constexpr CGFloat kMargin = 10;
  static constexpr CGFloat kGap = 4;
  // How far a finger moves before it turns a wheel.
  static constexpr CGFloat kDragSlop = 10;
  // A flick carries the wheel on by the finger's speed times this (seconds).
  static constexpr double kFlickCarry = 0.3;

  static Ptr create(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight)) { return makeView<UIPickerView>(frame); }
  explicit UIPickerView(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight));

  std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
  std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);

  // Counts as of the last reload (the first use reloads).
  long numberOfComponents();
  long numberOfRowsInComponent(long component);
  // -1 when the component has no rows or does not exist.
  long selectedRowInComponent(long component);
  // Ignored (and logged) when the component or the row does not exist.
  void selectRow(long row, long component, bool animated);
  void reloadAllComponents();
  void reloadComponent(long component);

  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool on);
  // The middle band across the wheels, in the picker's bounds.
  CGRect selectionBandRect();

  CGSize rowSizeForComponent(long component);
  // The view showing `row` of `component`, nullptr when it is not shown.
  UIView::Ptr viewForRow(long row, long component);

  // ---- As a user would (tests and drivers) ----
  // Spins `component` to `row` and tells the delegate; false when there is no such row.
  bool spinToRow(long row, long component);

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kDefaultHeight}; }
  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

 private:
  struct RowView {
    long row = 0;
    UIView::Ptr view;
  };
  struct Component {
    long rows = 0;
    long selected = -1;
    // The row shown in the middle while a finger turns the wheel (fractional).
    double position = 0;
    bool turning = false;
    UIView::Ptr wheel;
    std::vector<RowView> shown;
  };
  void ensureLoaded();
  // Asks the data source for the counts again (no layout).
  void loadCounts();
  void reload(long component);
  // Frame of each component's wheel.
  std::vector<CGRect> componentFrames();
  CGFloat rowHeight(long component);
  UIView::Ptr makeRowView(long row, long component, const UIView::Ptr& reusing, CGSize size);
  void layoutBand();
  // The component whose wheel holds `p` (picker bounds), -1 when none.
  long componentAt(CGPoint p);
  void tapAt(CGPoint p);
  // Wheel speed in rows per second over the last moves.
  double turnSpeed();
  void endTurn(bool cancelled);

  std::weak_ptr<UIPickerViewDataSource> dataSource_;
  std::weak_ptr<UIPickerViewDelegate> delegate_;
  std::vector<Component> components_;
  bool loaded_ = false;
  bool showsSelectionIndicator_ = false;
  UIView::Ptr band_;
  // The finger on the wheels: which wheel, where it started, recent samples.
  std::weak_ptr<UITouch> finger_;
  long fingerComponent_ = -1;
  CGFloat fingerStartY_ = 0;
  double turnStart_ = 0;
  std::vector<std::pair<double, CGFloat>> samples_;
};
