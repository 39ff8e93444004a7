/*
 * Shows columns of rows as wheels and turns drags and taps into selections. Counts come from the
 * data source and are cached per component; layout then builds just the rows near the middle,
 * asking the delegate for their content. A drag moves a fractional position while the selected row
 * stays as it was, and the release rounds that position into a new selection. Code and user paths
 * both end in a layout pass, but only the user paths go on to tell the delegate.
 */
#include "ui/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "graphics/CGContext.h"
#include "ui/UILabel.h"
#include "ui/UITouch.h"

UIPickerView::UIPickerView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
  setClipsToBounds(true);
}

// Only marks the counts as stale. They are fetched by the next layout or by the first query that
// needs them.
void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

// The counts stay valid, as they come from the data source. The next layout asks the new delegate
// for widths, heights and row content.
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

// Sets the position along with the selection and stops a turn in progress, since layout would
// otherwise go on showing the turning position.
void UIPickerView::selectRow(long row, long component, bool animated) {
  (void)animated;
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(components_.size()) || row < 0 ||
      row >= components_[component].rows) {
    Log::warn() << "picker: no row " << row << " in component " << component;
    return;
  }
  components_[component].selected = row;
  components_[component].position = static_cast<double>(row);
  components_[component].turning = false;
  setNeedsLayout();
  layoutIfNeeded();
}

void UIPickerView::reloadAllComponents() {
  loadCounts();
  setNeedsLayout();
  layoutIfNeeded();
}

void UIPickerView::loadCounts() {
  // Keeps the picker alive while the data source runs, even if that code lets go of its own
  // reference.
  auto self = sharedView();
  // Set before the data source is called, so a query it makes on this picker does not start
  // another load.
  loaded_ = true;
  long count = 0;
  // Without a data source, or once it is gone, the count is zero and the wheels are removed below.
  if (auto source = dataSource()) count = std::max(0L, source->numberOfComponentsInPickerView(*this));
  // Surplus wheels leave the view tree before their records go; otherwise they would stay on
  // screen with nothing tracking them.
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

// Fetches the row count and fits the selection to it. With row 7 selected, a reload to 5 rows
// selects row 4; a component that had no rows (-1) and now gets some selects row 0. The caller
// must have checked the index and must lay out afterwards.
void UIPickerView::reload(long component) {
  auto& c = components_[component];
  c.rows = 0;
  if (auto source = dataSource()) c.rows = std::max(0L, source->numberOfRowsInComponent(*this, component));
  // The selection survives while its row exists; otherwise the nearest row.
  if (c.rows == 0) c.selected = -1;
  else c.selected = std::clamp(c.selected, 0L, c.rows - 1);
  c.position = static_cast<double>(std::max(0L, c.selected));
  c.turning = false;
  // Rows are asked again for their titles and views.
  for (auto& shown : c.shown) shown.view->removeFromSuperview();
  c.shown.clear();
}

// The result is above zero whatever the delegate answers, which layout, turning and taps rely on
// when they divide by it.
CGFloat UIPickerView::rowHeight(long component) {
  if (auto d = delegate()) {
    const CGFloat h = d->rowHeightForComponent(*this, component);
    if (h > 0) return h;
  }
  return kDefaultRowHeight;
}

// Components without a positive width share what the others leave. In a 320-point picker with two
// components, 320 - 20 - 4 leaves 296: with no widths given each gets 148, and if one asks for 100
// the other gets 196.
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
  // Two wheels of 100 points take 204 with their gap and start at 58. A group too wide for the
  // picker starts at the margin and runs past the right side.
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

// The delegate's own view wins over a title. Layout calls this for every visible row on each pass,
// so a drag asks the delegate again with each move that turns the wheel.
UIView::Ptr UIPickerView::makeRowView(long row, long component, const UIView::Ptr& reusing, CGSize size) {
  auto d = delegate();
  if (d) {
    if (auto custom = d->viewForRow(*this, row, component, reusing)) return custom;
  }
  // The former view may have been the delegate's own; if it is not a label, the cast gives null
  // and a new label is made.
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
  // Uses loadCounts and not ensureLoaded, which would ask for another layout from inside this one.
  if (!loaded_) loadCounts();
  auto self = sharedView();
  const auto frames = componentFrames();
  for (long c = 0; c < static_cast<long>(components_.size()); ++c) {
    auto& comp = components_[c];
    if (!comp.wheel) {
      comp.wheel = UIView::create(frames[c]);
      comp.wheel->setBackgroundColor(UIColor::whiteColor());
      comp.wheel->setClipsToBounds(true);
      // Touches must reach the picker itself, which does the tracking for every wheel.
      comp.wheel->setUserInteractionEnabled(false);
      addSubview(comp.wheel);
    }
    comp.wheel->setFrame(frames[c]);
    const CGFloat h = rowHeight(c);
    const CGSize size{frames[c].size.width, h};
    // Top of the middle row. In a wheel 216 high with 44-point rows it is 86, so the reach is
    // ceil(86 / 44) + 1 = 3, and with row 5 in the middle rows 2 to 8 are built.
    const CGFloat middleTop = (frames[c].size.height - h) / 2;
    const double middle = comp.turning ? comp.position : static_cast<double>(comp.selected);
    // Enough rows on each side to fill the wheel, plus one partly shown.
    const long reach = static_cast<long>(std::ceil(middleTop / h)) + 1;
    std::vector<RowView> shown;
    if (comp.selected >= 0) {
      const long first = std::max(0L, static_cast<long>(std::floor(middle)) - reach);
      const long last = std::min(comp.rows - 1, static_cast<long>(std::ceil(middle)) + reach);
      for (long row = first; row <= last; ++row) {
        // A row that stays visible gets its old view back. Its entry is taken out of the old list,
        // so what remains there after the loop has scrolled out of reach and is removed.
        auto it = std::find_if(comp.shown.begin(), comp.shown.end(), [row](const RowView& r) { return r.row == row; });
        UIView::Ptr reusing = it != comp.shown.end() ? it->view : nullptr;
        if (it != comp.shown.end()) comp.shown.erase(it);
        auto view = makeRowView(row, c, reusing, size);
        // The delegate may answer with another view than the one offered; the old one would
        // otherwise stay beneath it.
        if (reusing && reusing != view) reusing->removeFromSuperview();
        // With the middle at 5.5, row 6 sits half a row below the centre: 86 + 0.5 * 44 = 108.
        view->setFrame(CGRectMake(0, std::round(middleTop + (row - middle) * h), size.width, h));
        if (view->superview() != comp.wheel) comp.wheel->addSubview(view);
        shown.push_back({row, view});
      }
    }
    for (auto& gone : comp.shown) gone.view->removeFromSuperview();
    comp.shown = std::move(shown);
  }
  // Comes last so that the band ends up in front of wheels added in this pass.
  layoutBand();
}

void UIPickerView::setShowsSelectionIndicator(bool on) {
  showsSelectionIndicator_ = on;
  setNeedsLayout();
}

// The band is as tall as the tallest row height among the components. At 44 points in a picker 216
// high it runs from 86 to 130.
CGRect UIPickerView::selectionBandRect() {
  ensureLoaded();
  const auto frames = componentFrames();
  if (frames.empty()) return CGRectZero;
  CGFloat h = 0;
  for (long c = 0; c < static_cast<long>(frames.size()); ++c) h = std::max(h, rowHeight(c));
  const CGFloat left = CGRectGetMinX(frames.front()) - kGap, right = CGRectGetMaxX(frames.back()) + kGap;
  return CGRectMake(left, std::round(CGRectGetMidY(frames.front()) - h / 2), right - left, h);
}

void UIPickerView::layoutBand() {
  if (components_.empty()) {
    if (band_) band_->removeFromSuperview();
    band_.reset();
    return;
  }
  if (!band_) {
    // Above the wheels: a see-through glass with a line along each edge.
    band_ = UIView::create(CGRectZero);
    band_->setUserInteractionEnabled(false);
    for (int i = 0; i < 2; ++i) {
      auto line = UIView::create(CGRectZero);
      line->setBackgroundColor(UIColor::colorWithWhite(0.55, 1));
      line->setUserInteractionEnabled(false);
      band_->addSubview(line);
    }
  }
  const CGRect r = selectionBandRect();
  band_->setFrame(r);
  band_->setBackgroundColor(showsSelectionIndicator_ ? UIColor::colorWithRGBA(0.55, 0.62, 0.85, 0.35)
                                                     : UIColor::clearColor());
  // The two edge lines are found by index, so they must remain the band's first two subviews, top
  // line first.
  band_->subviews()[0]->setFrame(CGRectMake(0, 0, r.size.width, 1));
  band_->subviews()[1]->setFrame(CGRectMake(0, r.size.height - 1, r.size.width, 1));
  if (band_->superview().get() != this) addSubview(band_);
  else bringSubviewToFront(band_);
}

UIView::Ptr UIPickerView::viewForRow(long row, long component) {
  ensureLoaded();
  // Applies pending layout first, so the answer matches the current selection and not the previous
  // pass.
  layoutIfNeeded();
  if (component < 0 || component >= static_cast<long>(components_.size())) return nullptr;
  for (const auto& r : components_[component].shown) {
    if (r.row == row) return r.view;
  }
  return nullptr;
}

// Tells the delegate even when the row is already selected; tapAt filters that case out before
// calling.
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

// A wheel without rows is skipped, so a touch on it starts neither a turn nor a tap.
long UIPickerView::componentAt(CGPoint p) {
  const auto frames = componentFrames();
  for (long c = 0; c < static_cast<long>(frames.size()); ++c) {
    if (CGRectContainsPoint(frames[c], p) && components_[c].selected >= 0) return c;
  }
  return -1;
}

void UIPickerView::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  // One finger is followed at a time; others are ignored until it lifts, is cancelled or its touch
  // object is gone.
  if (touches.empty() || !finger_.expired()) return;
  const CGPoint p = touches.front()->locationInView(sharedView());
  fingerComponent_ = componentAt(p);
  if (fingerComponent_ < 0) return;
  finger_ = touches.front();
  fingerStartY_ = p.y;
  samples_.assign(1, {Clock::now(), p.y});
}

void UIPickerView::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  auto finger = finger_.lock();
  if (!finger || std::find(touches.begin(), touches.end(), finger) == touches.end()) return;
  if (fingerComponent_ >= static_cast<long>(components_.size())) return;
  auto& comp = components_[fingerComponent_];
  const CGFloat y = finger->locationInView(sharedView()).y;
  const double now = Clock::now();
  // Old samples are dropped while the second one is itself at least 0.1 s old. At time 0.20 with
  // samples at 0, 0.05, 0.12 and 0.20, only the first goes, so the speed is measured from 0.05.
  samples_.push_back({now, y});
  while (samples_.size() > 2 && now - samples_[1].first >= 0.1) samples_.erase(samples_.begin());
  if (!comp.turning) {
    // Up to this distance the touch still counts as a tap. A finger that started at 100 and is now
    // at 111 has its start moved to 110, so the wheel turns by 1 point and does not jump by 11.
    if (std::fabs(y - fingerStartY_) <= kDragSlop) return;
    comp.turning = true;
    // The wheel follows from where the finger leaves the slop.
    fingerStartY_ += y > fingerStartY_ ? kDragSlop : -kDragSlop;
    turnStart_ = static_cast<double>(comp.selected);
  }
  // A finger moving down brings earlier rows into the middle. Past the ends
  // the wheel goes at most a little under half a row.
  const double raw = turnStart_ - (y - fingerStartY_) / rowHeight(fingerComponent_);
  // Dragging down 66 points from row 5 with 44-point rows gives 3.5. The 0.4 overshoot still
  // rounds to the end row, so a slow release there springs back to it.
  comp.position = std::clamp(raw, -0.4, static_cast<double>(comp.rows - 1) + 0.4);
  setNeedsLayout();
  layoutIfNeeded();
}

// The sign is turned round because an upward drag, where y falls, leads to later rows. Moving up
// 88 points in 0.1 s at 44 points a row gives 20 rows per second.
double UIPickerView::turnSpeed() {
  if (samples_.size() < 2 || fingerComponent_ < 0) return 0;
  const auto& last = samples_.back();
  if (Clock::now() - last.first > 0.1) return 0;  // the finger rested before lifting
  const auto& first = samples_.front();
  const double dt = last.first - first.first;
  if (dt <= 0) return 0;
  return -(last.second - first.second) / dt / rowHeight(fingerComponent_);
}

void UIPickerView::endTurn(bool cancelled) {
  auto self = sharedView();
  const long c = fingerComponent_;
  // Must be read before the finger's component is cleared below, because turnSpeed needs it for
  // the row height.
  const double speed = cancelled ? 0 : turnSpeed();
  finger_.reset();
  fingerComponent_ = -1;
  if (c < 0 || c >= static_cast<long>(components_.size())) return;
  auto& comp = components_[c];
  if (!comp.turning) return;
  comp.turning = false;
  const long before = comp.selected;
  if (!cancelled) {
    // A release at 4.3 with 5 rows per second gives 4.3 + 5 * 0.3 = 5.8 and settles on row 6. The
    // clamp stops a hard flick at the first or last row.
    const double settle = std::round(comp.position + speed * kFlickCarry);
    comp.selected = std::clamp(static_cast<long>(settle), 0L, comp.rows - 1);
  }
  // A cancelled turn comes here with the selection unchanged, so the wheel goes back to the row it
  // showed before the drag.
  comp.position = static_cast<double>(comp.selected);
  samples_.clear();
  setNeedsLayout();
  layoutIfNeeded();
  // The delegate hears last, when the new row is already selected and laid out, and not at all if
  // the wheel came back to the same row.
  if (comp.selected != before) {
    if (auto d = delegate()) d->didSelectRow(*this, comp.selected, c);
  }
}

void UIPickerView::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  auto finger = finger_.lock();
  if (!finger || std::find(touches.begin(), touches.end(), finger) == touches.end()) return;
  const long c = fingerComponent_;
  // A touch that turned the wheel settles it; one that stayed within the slop is handled as a tap.
  if (c >= 0 && c < static_cast<long>(components_.size()) && components_[c].turning) {
    endTurn(false);
    return;
  }
  finger_.reset();
  fingerComponent_ = -1;
  tapAt(finger->locationInView(sharedView()));
}

void UIPickerView::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  auto finger = finger_.lock();
  if (!finger || std::find(touches.begin(), touches.end(), finger) == touches.end()) return;
  endTurn(true);
}

void UIPickerView::tapAt(CGPoint p) {
  // A tap on a row above or below the middle band spins it into the middle.
  const long c = componentAt(p);
  if (c < 0) return;
  const CGRect frame = componentFrames()[c];
  const CGFloat h = rowHeight(c);
  const CGFloat fromMiddle = p.y - CGRectGetMidY(frame);
  // Rounds to whole rows from the centre. With 44-point rows, a tap 50 points below it gives 1,
  // while one less than 22 points away gives 0 and changes nothing.
  const long steps = static_cast<long>(std::lround(fromMiddle / h));
  if (steps == 0) return;
  // A tap in the empty space past the last row aims at the last row; if that is already selected,
  // the delegate is not called.
  const long row = std::clamp(components_[c].selected + steps, 0L, components_[c].rows - 1);
  if (row != components_[c].selected) spinToRow(row, c);
}
