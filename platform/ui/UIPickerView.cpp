#include "ui/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "graphics/CGContext.h"
#include "ui/UILabel.h"
#include "ui/UITouch.h"

UIPickerView::UIPickerView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
  setClipsToBounds(true);
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  setNeedsLayout();
}

void UIPickerView::ensureLoaded() {
  if (!loaded_) reloadAllComponents();
}

long UIPickerView::numberOfComponents() {
  ensureLoaded();
  return static_cast<long>(components_.size());
}

long UIPickerView::numberOfRowsInComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size())) return 0;
  return components_[component].rows;
}

long UIPickerView::selectedRowInComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size())) return -1;
  return components_[component].selected;
}

void UIPickerView::selectRow(long row, long component, bool animated) {
  (void)animated;
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size()) || row < 0 ||
      row >= components_[component].rows) {
    Log::warn() << "picker: no row " << row << " in component " << component;
    return;
  }
  components_[component].selected = row;
  setNeedsLayout();
  layoutIfNeeded();
}

void UIPickerView::reloadAllComponents() {
  loadCounts();
  setNeedsLayout();
  layoutIfNeeded();
}

void UIPickerView::loadCounts() {
  auto self = sharedView();
  loaded_ = true;
  long count = 0;
  if (auto source = dataSource()) count = std::max(0L, source->numberOfComponentsInPickerView(*this));
  while (static_cast<long>(components_.size()) > count) {
    if (components_.back().wheel) components_.back().wheel->removeFromSuperview();
    components_.pop_back();
  }
  components_.resize(count);
  for (long c = 0; c < count; ++c) reload(c);
}

void UIPickerView::reloadComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size())) return;
  reload(component);
  setNeedsLayout();
  layoutIfNeeded();
}

void UIPickerView::reload(long component) {
  auto& c = components_[component];
  c.rows = 0;
  if (auto source = dataSource()) c.rows = std::max(0L, source->numberOfRowsInComponent(*this, component));
  // The selection survives while its row exists; otherwise the nearest row.
  if (c.rows == 0) c.selected = -1;
  else c.selected = std::clamp(c.selected, 0L, c.rows - 1);
  // Rows are asked again for their titles and views.
  for (auto& shown : c.shown) shown.view->removeFromSuperview();
  c.shown.clear();
}

CGFloat UIPickerView::rowHeight(long component) {
  if (auto d = delegate()) {
    const CGFloat h = d->rowHeightForComponent(*this, component);
    if (h > 0) return h;
  }
  return kDefaultRowHeight;
}

std::vector<CGRect> UIPickerView::componentFrames() {
  const long count = static_cast<long>(components_.size());
  std::vector<CGRect> frames;
  if (count == 0) return frames;
  const CGRect b = bounds();
  const CGFloat available = std::max<CGFloat>(0, b.size.width - 2 * kMargin - kGap * (count - 1));
  std::vector<CGFloat> widths(count, -1);
  CGFloat fixed = 0;
  long flexible = 0;
  auto d = delegate();
  for (long c = 0; c < count; ++c) {
    if (d) widths[c] = d->widthForComponent(*this, c);
    if (widths[c] > 0) fixed += widths[c];
    else ++flexible;
  }
  const CGFloat share = flexible ? std::max<CGFloat>(0, available - fixed) / flexible : 0;
  for (auto& w : widths) if (w <= 0) w = share;
  // Wheels of given widths sit centred as a group, like the platform's.
  CGFloat total = kGap * (count - 1);
  for (auto w : widths) total += w;
  CGFloat x = CGRectGetMinX(b) + std::max<CGFloat>(kMargin, (b.size.width - total) / 2);
  for (long c = 0; c < count; ++c) {
    frames.push_back(CGRectMake(x, CGRectGetMinY(b), widths[c], b.size.height));
    x += widths[c] + kGap;
  }
  return frames;
}

CGSize UIPickerView::rowSizeForComponent(long component) {
  ensureLoaded();
  const auto frames = componentFrames();
  if (component < 0 || component >= static_cast<long>(frames.size())) return {0, 0};
  return {frames[component].size.width, rowHeight(component)};
}

UIView::Ptr UIPickerView::makeRowView(long row, long component, const UIView::Ptr& reusing, CGSize size) {
  auto d = delegate();
  if (d) {
    if (auto custom = d->viewForRow(*this, row, component, reusing)) return custom;
  }
  auto label = std::dynamic_pointer_cast<UILabel>(reusing);
  if (!label) label = UILabel::create(CGRectMake(0, 0, size.width, size.height));
  label->setBackgroundColor(UIColor::clearColor());
  label->setFont(UIFont::boldSystemFontOfSize(20));
  label->setTextAlignment(NSTextAlignmentCenter);
  std::optional<std::string> title;
  if (d) title = d->titleForRow(*this, row, component);
  label->setText(title.value_or(""));
  return label;
}

void UIPickerView::layoutSubviews() {
  if (!loaded_) loadCounts();
  auto self = sharedView();
  const auto frames = componentFrames();
  for (long c = 0; c < static_cast<long>(components_.size()); ++c) {
    auto& comp = components_[c];
    if (!comp.wheel) {
      comp.wheel = UIView::create(frames[c]);
      comp.wheel->setBackgroundColor(UIColor::whiteColor());
      comp.wheel->setClipsToBounds(true);
      comp.wheel->setUserInteractionEnabled(false);
      addSubview(comp.wheel);
    }
    comp.wheel->setFrame(frames[c]);
    const CGFloat h = rowHeight(c);
    const CGSize size{frames[c].size.width, h};
    const CGFloat middleTop = (frames[c].size.height - h) / 2;
    std::vector<RowView> shown;
    if (comp.selected >= 0) {
      const long first = std::max(0L, comp.selected - kNeighbourRows);
      const long last = std::min(comp.rows - 1, comp.selected + kNeighbourRows);
      for (long row = first; row <= last; ++row) {
        auto it = std::find_if(comp.shown.begin(), comp.shown.end(), [row](const RowView& r) { return r.row == row; });
        UIView::Ptr reusing = it != comp.shown.end() ? it->view : nullptr;
        if (it != comp.shown.end()) comp.shown.erase(it);
        auto view = makeRowView(row, c, reusing, size);
        if (reusing && reusing != view) reusing->removeFromSuperview();
        view->setFrame(CGRectMake(0, middleTop + (row - comp.selected) * h, size.width, h));
        if (view->superview() != comp.wheel) comp.wheel->addSubview(view);
        shown.push_back({row, view});
      }
    }
    for (auto& gone : comp.shown) gone.view->removeFromSuperview();
    comp.shown = std::move(shown);
  }
}

UIView::Ptr UIPickerView::viewForRow(long row, long component) {
  ensureLoaded();
  layoutIfNeeded();
  if (component < 0 || component >= static_cast<long>(components_.size())) return nullptr;
  for (const auto& r : components_[component].shown) {
    if (r.row == row) return r.view;
  }
  return nullptr;
}

bool UIPickerView::spinToRow(long row, long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size()) || row < 0 ||
      row >= components_[component].rows)
    return false;
  auto self = sharedView();
  selectRow(row, component, true);
  if (auto d = delegate()) d->didSelectRow(*this, row, component);
  return true;
}

void UIPickerView::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  // A tap on a row above or below the middle band spins it into the middle.
  if (touches.empty()) return;
  const CGPoint p = touches.front()->locationInView(sharedView());
  const auto frames = componentFrames();
  for (long c = 0; c < static_cast<long>(frames.size()); ++c) {
    if (!CGRectContainsPoint(frames[c], p) || components_[c].selected < 0) continue;
    const CGFloat h = rowHeight(c);
    const CGFloat fromMiddle = p.y - CGRectGetMidY(frames[c]);
    const long steps = static_cast<long>(std::lround(fromMiddle / h));
    const long row = std::clamp(components_[c].selected + steps, 0L, components_[c].rows - 1);
    spinToRow(row, c);
    return;
  }
}

void UIPickerView::drawRect(CGRect) {
  if (!showsSelectionIndicator_) return;
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // The selection band is drawn behind the wheels' edges as a frame.
  const auto frames = componentFrames();
  CGContextSaveGState(context);
  CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(0.4, 1));
  for (long c = 0; c < static_cast<long>(frames.size()); ++c) {
    const CGFloat h = rowHeight(c);
    CGContextStrokeRectWithWidth(
        context, CGRectMake(frames[c].origin.x - 2, CGRectGetMidY(frames[c]) - h / 2, frames[c].size.width + 4, h), 2);
  }
  CGContextRestoreGState(context);
}
