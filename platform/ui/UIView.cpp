/*
 * Keeps a tree of views in step with a tree of CALayers: geometry and opacity are read from and
 * written to the layer, while subview order and parent links live here. The property setters take
 * an animation start value, write the layer, then report the change, and a new bounds size leads
 * on to autoresizing and a layout request. Insertion and removal run their hooks around the actual
 * move, so the will hooks see the old tree and the did hooks the new one. Layout requests are
 * gathered by a flag and served from the main run loop. Loops that call overridable code walk
 * copies of the subview list, because that code may change it.
 */
#include "ui/UIView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSRunLoop.h"
#include "foundation/ObjectLifetime.h"
#include "ui/ViewAnimationContext.h"
#include "ui/UIWindow.h"

// Writes the layer's frame directly instead of calling setFrame. A size change there reaches
// setNeedsLayout, whose shared_from_this throws until a shared_ptr owns the view. Subclass
// constructors are bound by the same limit.
UIView::UIView(CGRect frame, CALayer::Ptr layer) : layer_(layer ? std::move(layer) : CALayer::layer()) {
  layer_->setFrame(frame);
}

UIView::~UIView() {
  // Subviews outlive nothing of ours but their weak link; the layer tree is
  // taken apart with the layer.
  for (auto& sub : subviews_) sub->superview_.reset();
  ObjectLifetime::objectDidEnd(this);
}

// Needs a shared_ptr to the view, so it runs after construction, from makeView or on insertion
// into the tree. A delegate that is already set is kept, which makes repeated calls harmless.
void UIView::linkLayer() {
  if (!layer_->delegate()) layer_->setDelegate(std::static_pointer_cast<CALayerDelegate>(sharedView()));
}

// ---- Geometry ----------------------------------------------------------------

void UIView::setFrame(CGRect frame) {
  const CGRect oldBounds = layer_->bounds();
  const CGPoint oldCenter = layer_->position();
  // Both start values are taken before the layer changes, since afterwards the old model values
  // are gone. One frame write can alter bounds and position together, so each is animated under
  // its own key.
  const CAValue boundsFrom = animationFromValue("bounds", oldBounds);
  const CAValue positionFrom = animationFromValue("position", oldCenter);
  layer_->setFrame(frame);
  animateChange("bounds", boundsFrom, layer_->bounds());
  animateChange("position", positionFrom, layer_->position());
  // A pure move stops here; only a new size resizes the subviews and asks for layout.
  if (oldBounds.size != layer_->bounds().size) boundsSizeChanged(oldBounds.size);
}

void UIView::setBounds(CGRect bounds) {
  const CGRect old = layer_->bounds();
  const CAValue from = animationFromValue("bounds", old);
  layer_->setBounds(bounds);
  animateChange("bounds", from, bounds);
  // Changing only the bounds origin, as scrolling does, triggers neither autoresizing nor a layout
  // request.
  if (old.size != bounds.size) boundsSizeChanged(old.size);
}

void UIView::setCenter(CGPoint center) {
  const CAValue from = animationFromValue("position", layer_->position());
  layer_->setPosition(center);
  animateChange("position", from, center);
}

void UIView::setTransform(CGAffineTransform transform) {
  const CAValue from = animationFromValue("transform", layer_->transform());
  layer_->setAffineTransform(transform);
  animateChange("transform", from, layer_->transform());
}

void UIView::setAlpha(double alpha) {
  const CAValue from = animationFromValue("opacity", static_cast<double>(layer_->opacity()));
  layer_->setOpacity(static_cast<float>(alpha));
  // The end value is read back from the layer because opacity is stored as a float: 0.1 returns as
  // the nearest float, and the animation ends on exactly that value.
  animateChange("opacity", from, static_cast<double>(layer_->opacity()));
}

// Unlike the setters around it, this records no start or end value, so it adds no animation of its
// own inside an animation block.
void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

void UIView::setBackgroundColor(UIColor::Ptr color) {
  const CAValue from = animationFromValue("backgroundColor", backgroundColor_);
  backgroundColor_ = std::move(color);
  layer_->setBackgroundColor(backgroundColor_);
  animateChange("backgroundColor", from, backgroundColor_);
}

// Subviews are autoresized at once, while setNeedsLayout only posts a pass. A layoutSubviews run
// by that pass therefore starts from the autoresized frames and can override them.
void UIView::boundsSizeChanged(CGSize oldSize) {
  if (contentMode_ == UIViewContentModeRedraw) setNeedsDisplay();
  resizeSubviewsWithOldSize(oldSize);
  setNeedsLayout();
}

// ---- Resizing ------------------------------------------------------------------

void UIView::resizeSubviewsWithOldSize(CGSize oldSize) {
  if (!autoresizesSubviews_) return;
  auto subs = subviews_;
  for (auto& sub : subs) sub->resizeWithOldSuperviewSize(oldSize);
}

namespace {
// Shares `delta` among the flexible parts (leading margin, size, trailing
// margin) in proportion to their current lengths, equally when they are all
// zero. Answers the changes of the leading margin and of the size.
std::pair<double, double> distribute(double delta, bool flexLead, double lead, bool flexSize, double size,
                                     bool flexTrail, double trail) {
  // Example: the superview grows by 50 around a view with lead 20, size 60 and trail 20, where
  // size and trail are flexible. The total is 80, so the size gains 50 * 60 / 80 = 37.5, the
  // trailing margin takes the other 12.5 and the lead stays put.
  const int count = int(flexLead) + int(flexSize) + int(flexTrail);
  if (count == 0 || delta == 0) return {0, 0};
  const double total = (flexLead ? std::max(lead, 0.0) : 0) + (flexSize ? std::max(size, 0.0) : 0) +
                       (flexTrail ? std::max(trail, 0.0) : 0);
  auto share = [&](bool flex, double length) {
    if (!flex) return 0.0;
    // Negative lengths, such as the trailing margin of a view that overhangs its superview, weigh
    // nothing. If all flexible parts are zero, the delta is split evenly: 30 over two parts gives
    // 15 each.
    return total > 0 ? delta * std::max(length, 0.0) / total : delta / count;
  };
  return {share(flexLead, lead), share(flexSize, size)};
}
}  // namespace

// Runs after the superview already has its new bounds, so the old size has to be passed in. The
// trailing margins are measured against that old size, as the view's frame still belongs to it.
void UIView::resizeWithOldSuperviewSize(CGSize oldSize) {
  auto parent = superview();
  if (!parent || autoresizingMask_ == UIViewAutoresizingNone) return;
  const CGSize newSize = parent->bounds().size;
  const CGRect f = frame();
  const unsigned m = autoresizingMask_;
  const auto [dx, dw] = distribute(newSize.width - oldSize.width, m & UIViewAutoresizingFlexibleLeftMargin,
                                   f.origin.x, m & UIViewAutoresizingFlexibleWidth, f.size.width,
                                   m & UIViewAutoresizingFlexibleRightMargin, oldSize.width - CGRectGetMaxX(f));
  const auto [dy, dh] = distribute(newSize.height - oldSize.height, m & UIViewAutoresizingFlexibleTopMargin,
                                   f.origin.y, m & UIViewAutoresizingFlexibleHeight, f.size.height,
                                   m & UIViewAutoresizingFlexibleBottomMargin, oldSize.height - CGRectGetMaxY(f));
  if (dx == 0 && dw == 0 && dy == 0 && dh == 0) return;
  if (CGAffineTransformIsIdentity(transform())) {
    // setFrame changes this view's own size in turn, which carries autoresizing down to its
    // subviews.
    setFrame(CGRectMake(f.origin.x + dx, f.origin.y + dy, f.size.width + dw, f.size.height + dh));
  } else {
    // Under a transform move the centre and grow the bounds instead.
    const CGPoint c = center();
    // The centre moves by the margin change plus half the growth. With dx 0 and dw 10 it moves 5,
    // which keeps the leading edge where it was.
    setCenter({c.x + dx + dw / 2, c.y + dy + dh / 2});
    CGRect b = bounds();
    b.size.width += dw;
    b.size.height += dh;
    setBounds(b);
  }
}

CGSize UIView::sizeThatFits(CGSize size) const {
  (void)size;
  return bounds().size;
}

// The origin stays fixed and the size grows or shrinks from it. The default sizeThatFits answers
// the current bounds size, so without an override an untransformed view keeps its frame.
void UIView::sizeToFit() {
  const CGRect f = frame();
  const CGSize s = sizeThatFits(bounds().size);
  setFrame(CGRectMake(f.origin.x, f.origin.y, s.width, s.height));
}

// ---- Hierarchy -----------------------------------------------------------------

std::shared_ptr<UIWindow> UIView::window() const {
  std::shared_ptr<const UIView> v = std::static_pointer_cast<const UIView>(shared_from_this());
  for (;;) {
    auto parent = v->superview();
    if (!parent) break;
    v = parent;
  }
  return std::dynamic_pointer_cast<UIWindow>(std::const_pointer_cast<UIView>(v));
}

// A view counts as its own descendant. insertSubviewCore relies on this walk to refuse cycles, and
// the first responder checks rely on it to include the view itself.
bool UIView::isDescendantOfView(const Ptr& view) const {
  if (!view) return false;
  for (const UIView* v = this; v;) {
    if (v == view.get()) return true;
    auto parent = v->superview();
    v = parent.get();
  }
  return false;
}

void UIView::addSubview(const Ptr& view) {
  if (!view) return;
  // A view that is already a child is only reordered: no move hooks run and no layout is
  // requested.
  if (view->superview().get() == this) return bringSubviewToFront(view);
  insertSubviewCore(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(const Ptr& view, std::size_t index) { insertSubviewCore(view, index); }

void UIView::insertSubviewAboveSubview(const Ptr& view, const Ptr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  if (view == sibling) return;
  // The sibling is passed along so the new layer lands directly above the sibling's. The index
  // alone would put it just below the next subview's layer, above any plain sublayers lying
  // between the two.
  insertSubviewCore(view, static_cast<std::size_t>(it - subviews_.begin()) + 1, sibling);
}

void UIView::insertSubviewBelowSubview(const Ptr& view, const Ptr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  if (view == sibling) return;
  insertSubviewCore(view, static_cast<std::size_t>(it - subviews_.begin()));
}

// Visits a view before its subviews, once with will set before the move and once without it
// afterwards. Entering a window also requests layout for each view in the subtree; leaving one
// does not.
void UIView::propagateWindowChange(const std::shared_ptr<UIWindow>& oldWindow,
                                   const std::shared_ptr<UIWindow>& newWindow, bool will) {
  (void)oldWindow;
  if (will) willMoveToWindow(newWindow);
  else didMoveToWindow();
  auto subs = subviews_;
  for (auto& sub : subs) sub->propagateWindowChange(oldWindow, newWindow, will);
  if (!will && newWindow) setNeedsLayout();
}

namespace {
// Resigns the first responder of `window` when it is `view` or inside it.
void resignFirstResponderInside(const std::shared_ptr<UIWindow>& window, const UIView::Ptr& view) {
  if (!window) return;
  auto responder = window->firstResponder();
  auto responderView = std::dynamic_pointer_cast<UIView>(responder);
  if (responderView && responderView->isDescendantOfView(view)) {
    responder->resignFirstResponder();
    // If resignFirstResponder leaves the responder in place, the window is cleared anyway, so it
    // does not keep a first responder inside a subtree that is leaving.
    if (window->firstResponder() == responder) window->setFirstResponder(nullptr);
  }
}
}  // namespace

// Expects the view to be in subviews_ at index already, since it looks at index + 1 for the
// neighbour above. The check on layerAbove's superview covers a hook having moved that sibling
// away in the meantime.
void UIView::placeSubviewLayer(const Ptr& view, std::size_t index, const Ptr& layerAbove) {
  if (layerAbove && layerAbove->superview().get() == this) layer_->insertSublayerAbove(view->layer_, layerAbove->layer_);
  else if (index + 1 < subviews_.size()) layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_);
  else layer_->addSublayer(view->layer_);
}

void UIView::insertSubviewCore(const Ptr& view, std::size_t index, const Ptr& layerAbove) {
  // Adding a view to itself or to one of its own descendants would close a loop, and walks up the
  // superviews would then never end.
  if (!view || view.get() == this || isDescendantOfView(view)) return;
  auto self = sharedView();
  linkLayer();
  view->linkLayer();
  auto keep = view;

  if (view->superview() == self) {
    // Only the order changes.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const auto oldIndex = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // Erasing the view shifts later entries down by one. In A, B, C, moving A above C asks for
    // index 3; A was at 0, so the index becomes 2 and the result is B, C, A.
    if (oldIndex < index) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    placeSubviewLayer(view, index, layerAbove);
    return;
  }
  // Both windows are read before anything moves, because afterwards the old one can no longer be
  // found from the view. Moving within one window, or between two trees without a window, skips
  // the window hooks.
  const auto oldWindow = view->window();
  const auto newWindow = window();
  view->willMoveToSuperview(self);
  if (oldWindow != newWindow) view->propagateWindowChange(oldWindow, newWindow, true);
  // Done while the view is still attached, so a responder that looks up its window during
  // resignation still finds the old one.
  if (oldWindow != newWindow) resignFirstResponderInside(oldWindow, view);
  view->detachFromSuperview();
  // Clamped only now, because the hooks above may have shortened the list; an index past the end
  // means the front.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = self;
  placeSubviewLayer(view, index, layerAbove);
  if (oldWindow != newWindow) view->propagateWindowChange(oldWindow, newWindow, false);
  view->didMoveToSuperview();
  didAddSubview(view);
  setNeedsLayout();
}

// The parent's willRemoveSubview runs while the view is still in its list. The superview's move
// hooks and the window hooks are left to the callers, since a move and a removal announce
// different targets.
void UIView::detachFromSuperview() {
  auto parent = superview();
  if (!parent) {
    superview_.reset();
    return;
  }
  auto self = sharedView();
  parent->willRemoveSubview(self);
  std::erase(parent->subviews_, self);
  superview_.reset();
  layer_->removeFromSuperlayer();
}

void UIView::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  // This reference keeps the view alive once the parent's list drops it; without it, the did hooks
  // below could run on a destroyed object.
  auto self = sharedView();
  const auto oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) {
    propagateWindowChange(oldWindow, nullptr, true);
    resignFirstResponderInside(oldWindow, self);
  }
  detachFromSuperview();
  if (oldWindow) propagateWindowChange(oldWindow, nullptr, false);
  didMoveToSuperview();
}

void UIView::bringSubviewToFront(const Ptr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
  layer_->addSublayer(view->layer_);
}

// The layer goes to index 0, beneath plain sublayers too, not just beneath the other subviews'
// layers.
void UIView::sendSubviewToBack(const Ptr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
  layer_->insertSublayerAtIndex(view->layer_, 0);
}

void UIView::exchangeSubviewAtIndex(std::size_t index1, std::size_t index2) {
  if (index1 >= subviews_.size() || index2 >= subviews_.size() || index1 == index2) return;
  std::swap(subviews_[index1], subviews_[index2]);
  auto a = subviews_[index1]->layer_, b = subviews_[index2]->layer_;
  // Layer positions are looked up separately because sublayers without a view may sit among them,
  // so subview indices need not match.
  auto ia = a->indexInSuperlayer(), ib = b->indexInSuperlayer();
  if (!ia || !ib) return;
  // Swap the two layers' places among all sublayers.
  if (*ia > *ib) {
    std::swap(a, b);
    std::swap(ia, ib);
  }
  // b moves down to a's index, then a up to b's old one.
  layer_->insertSublayerAtIndex(b, *ia);
  layer_->insertSublayerAtIndex(a, *ib + 1);
}

// Tags start at 0, so searching for 0 returns this view unless it was given another tag.
UIView::Ptr UIView::viewWithTag(int tag) {
  if (tag_ == tag) return sharedView();
  for (auto& sub : subviews_)
    if (auto found = sub->viewWithTag(tag)) return found;
  return nullptr;
}

// ---- Coordinates and hit testing ---------------------------------------------------

CGPoint UIView::convertPointToView(CGPoint point, const Ptr& view) const {
  return layer_->convertPointToLayer(point, view ? view->layer_ : nullptr);
}

CGPoint UIView::convertPointFromView(CGPoint point, const Ptr& view) const {
  return layer_->convertPointFromLayer(point, view ? view->layer_ : nullptr);
}

CGRect UIView::convertRectToView(CGRect rect, const Ptr& view) const {
  return layer_->convertRectToLayer(rect, view ? view->layer_ : nullptr);
}

CGRect UIView::convertRectFromView(CGRect rect, const Ptr& view) const {
  return layer_->convertRectFromLayer(rect, view ? view->layer_ : nullptr);
}

bool UIView::pointInside(CGPoint point, const std::shared_ptr<UIEvent>& event) const {
  (void)event;
  return CGRectContainsPoint(bounds(), point);
}

UIView::Ptr UIView::hitTest(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  // A point outside this view ends the search for its whole subtree, so a subview sticking out of
  // its superview gets no hits there unless pointInside is overridden.
  if (!pointInside(point, event)) return nullptr;
  auto subs = subviews_;
  // Walks from the last subview to the first, as the last is drawn on top. A subview that declines
  // lets the search go on to the ones behind it, and finally to this view.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    const CGPoint local = (*it)->layer_->convertPointFromSuperlayer(point);
    if (auto hit = (*it)->hitTest(local, event)) return hit;
  }
  return sharedView();
}

// ---- Layout and drawing -----------------------------------------------------------

void UIView::setNeedsLayout() {
  // The flag merges requests: any number of calls before the pass runs post a single block.
  if (needsLayout_) return;
  needsLayout_ = true;
  // Held weakly, so a pending pass does not extend the view's life; if the view is gone, the block
  // does nothing.
  std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
  NSRunLoop::main().post([weak] {
    if (auto view = weak.lock()) view->layoutIfNeeded();
  });
}

void UIView::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a request made during layout sets it again and posts
    // another pass instead of being lost.
    needsLayout_ = false;
    layoutSubviews();
  }
  auto subs = subviews_;
  // Descends even when this view needs no layout, since a subview may have asked for it on its
  // own.
  for (auto& sub : subs) sub->layoutIfNeeded();
}

void UIView::layoutSublayersOfLayer(CALayer& layer) {
  (void)layer;
  layoutIfNeeded();
}

void UIView::setNeedsDisplay() { layer_->setNeedsDisplay(); }

void UIView::drawLayer(CALayer& layer, const CGContextRef& context) {
  (void)layer;
  UIGraphicsPushContext(context);
  // drawRect is given the full bounds, whatever part was marked as needing display.
  drawRect(bounds());
  UIGraphicsPopContext();
}

// ---- Responder chain ---------------------------------------------------------------

std::shared_ptr<UIResponder> UIView::nextResponder() const {
  // The controller is held weakly; once it is gone, the chain falls back to the superview.
  if (auto controller = controller_.lock()) return controller;
  return superview();
}

bool UIView::endEditing(bool force) {
  auto w = window();
  if (!w) return true;
  auto responder = w->firstResponder();
  auto responderView = std::dynamic_pointer_cast<UIView>(responder);
  // With no first responder, or one outside this view, there is nothing to end and the answer is
  // true.
  if (!responderView || !responderView->isDescendantOfView(sharedView())) return true;
  const bool resigned = responder->resignFirstResponder();
  // With force, a responder that refuses is dropped from the window and the call still answers
  // true; without force, the refusal is returned to the caller.
  if (force && w->firstResponder() == responder) w->setFirstResponder(nullptr);
  return resigned || force;
}
