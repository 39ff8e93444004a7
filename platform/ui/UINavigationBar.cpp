/*
 * Keeps a stack of navigation items and shows the top one, with a back button named after the one
 * below. Changes to the stack go through itemsChanged, which lays the bar out at once.
 * layoutSubviews works out the whole arrangement afresh, then compares the views it wants with
 * shownViews_ to add and remove subviews. The delegate can refuse a push or a pop, and a tap on
 * the back button takes the same pop path. Hooks shared by all bars can take over drawing and
 * follow bars as they change superview.
 */
#include "ui/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "graphics/CGContext.h"

namespace {
constexpr CGFloat kEdge = 5;
// A left item with a custom view (a screen's own back button) keeps this much
// room from the bar's end, so a view moved a few points outwards (as some
// screens move their back buttons) still stands clear of the screen's edge.
constexpr CGFloat kCustomItemEdge = 8;
constexpr CGFloat kGap = 6;
// The back button's shape: a bar-button body whose left end comes to a point.
constexpr CGFloat kBackPoint = 12;  // width of the pointed end
constexpr CGFloat kBackCorner = 5;

// Factors below 1 darken the colour; the result is opaque whatever alpha the colour had.
UIColor::Ptr shaded(const UIColor::Ptr& color, double factor) {
  return UIColor::colorWithRGBA(color->red() * factor, color->green() * factor, color->blue() * factor, 1);
}

// A small stretchable image of the back button's shape in the bar's tint:
// the point and the rounded right end are caps, the middle stretches.
UIImage::Ptr backButtonShape(const UIColor::Ptr& tint) {
  // 23 points wide: the caps below take 12 on the left and 5 on the right, which leaves 6 in the
  // middle to stretch.
  const double w = kBackPoint + 2 * kBackCorner + 1, h = 30;
  UIGraphicsBeginImageContextWithOptions({w, h}, false, 0);
  auto c = UIGraphicsGetCurrentContext();
  // Traces the shape pulled in by inset. Filling it dark at 0.5 and then lighter at 1.5 leaves a
  // dark rim one point wide. The corner radius shrinks with it, from 4.75 to 4.25.
  auto outline = [&](double inset) {
    const double top = inset, bottom = h - inset, right = w - inset, left = inset;
    const double r = kBackCorner - inset / 2;
    cairo_t* cr = c->cairo();
    cairo_new_path(cr);
    cairo_move_to(cr, left, h / 2);
    cairo_line_to(cr, kBackPoint, top);
    // Cairo joins the current point to the start of an arc with a straight line, which draws the
    // top edge here and the right edge in the next call.
    cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
    cairo_line_to(cr, kBackPoint, bottom);
    cairo_close_path(cr);
  };
  outline(0.5);
  CGContextSetFillColorWithColor(c, shaded(tint, 0.55));
  CGContextFillPath(c);
  outline(1.5);
  CGContextSetFillColorWithColor(c, shaded(tint, 0.85));
  CGContextFillPath(c);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  if (!image) return nullptr;
  return image->resizableImageWithCapInsets(UIEdgeInsetsMake(kBackCorner, kBackPoint, kBackCorner, kBackCorner),
                                            UIImageResizingModeStretch);
}

UINavigationBar::ProcessHook& processHook() {
  static auto* hook = new UINavigationBar::ProcessHook();  // never destroyed: bars may draw at exit
  return *hook;
}
}  // namespace

void UINavigationBar::setProcessHook(ProcessHook hook) { processHook() = std::move(hook); }

void UINavigationBar::didMoveToSuperview() {
  // A copy: the hook may replace itself while it runs.
  if (auto hook = processHook().didMoveToSuperview) hook(*this);
}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
  setTintColor(UIColor::colorWithRGBA(0.43, 0.52, 0.64, 1));
}

// Called on first need and not from the constructor, because shared_from_this works only once a
// shared_ptr owns the bar. backgroundView_ also marks that the views exist, so further calls do
// nothing.
void UINavigationBar::setUpViews() {
  if (backgroundView_) return;
  backgroundView_ = UIImageView::create(CGRectZero);
  titleLabel_ = UILabel::create(CGRectZero);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
  titleLabel_->setTextColor(UIColor::whiteColor());
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setShadowColor(UIColor::colorWithWhite(0, 0.5));
  backButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  backButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
  // The bar owns the button and the button owns this action, so a strong pointer here would keep
  // the bar alive for good.
  std::weak_ptr<UINavigationBar> weakSelf = std::static_pointer_cast<UINavigationBar>(shared_from_this());
  backButton_->addTarget(this, std::function<void()>([weakSelf] {
                           if (auto self = weakSelf.lock()) self->simulateBackButtonTap();
                         }),
                         UIControlEventTouchUpInside);
  // The background goes in first so that it lies behind the title. The back button is left out,
  // since layoutSubviews adds and removes it as needed.
  addSubview(backgroundView_);
  addSubview(titleLabel_);
}

void UINavigationBar::itemsChanged() {
  std::weak_ptr<UIView> weakSelf = sharedView();
  for (auto& item : items_) item->setOwningBar(weakSelf);
  setNeedsLayout();
  // Laid out at once, so that the delegate's did-push and did-pop calls find the bar already
  // showing the new top item.
  layoutIfNeeded();
}

void UINavigationBar::setItems(std::vector<UINavigationItem::Ptr> items, bool) {
  // Null items are dropped here and refused in pushNavigationItem, so code that walks items_ need
  // not check for them.
  std::erase(items, nullptr);
  items_ = std::move(items);
  itemsChanged();
}

void UINavigationBar::pushNavigationItem(const UINavigationItem::Ptr& item, bool) {
  if (!item) return;
  // The delegate may release the last outside reference to the bar; this one keeps it valid until
  // the method returns.
  auto keepAlive = shared_from_this();
  auto d = delegate();
  if (d && !d->navigationBarShouldPushItem(*this, item)) return;
  items_.push_back(item);
  itemsChanged();
  if (d) d->navigationBarDidPushItem(*this, item);
}

UINavigationItem::Ptr UINavigationBar::popNavigationItemAnimated(bool) {
  // The bottom item is not popped, so a bar with one item returns null without asking the
  // delegate.
  if (items_.size() < 2) return nullptr;
  auto keepAlive = shared_from_this();
  auto top = items_.back();
  auto d = delegate();
  if (d && !d->navigationBarShouldPopItem(*this, top)) return nullptr;
  // The delegate may have popped the item itself (a navigation controller
  // popping its screen): pop only if it is still on top.
  if (!items_.empty() && items_.back() == top) items_.pop_back();
  itemsChanged();
  if (d) d->navigationBarDidPopItem(*this, top);
  return top;
}

bool UINavigationBar::simulateBackButtonTap() {
  // backButtonShown_ is set during layout, so a pending layout has to run before it is read.
  layoutIfNeeded();
  if (!backButtonShown_) return false;
  // A null pop still counts as a success when fewer than two items remain, as when the delegate
  // shortened the stack itself and then answered no. A plain refusal leaves two or more and gives
  // false.
  return popNavigationItemAnimated(true) != nullptr || items_.size() < 2;
}

void UINavigationBar::setBackgroundImage(UIImage::Ptr image, UIBarMetrics metrics) {
  (metrics == UIBarMetricsLandscapePhone ? landscapeBackgroundImage_ : backgroundImage_) = std::move(image);
  setNeedsLayout();
}

UIImage::Ptr UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
  return metrics == UIBarMetricsLandscapePhone ? landscapeBackgroundImage_ : backgroundImage_;
}

UIButton::Ptr UINavigationBar::backButton() {
  layoutIfNeeded();
  return backButtonShown_ ? backButton_ : nullptr;
}

const UILabel::Ptr& UINavigationBar::titleLabel() {
  setUpViews();
  layoutIfNeeded();
  return titleLabel_;
}

// Places items from edge inwards and leaves edge where the next item would start, so the first
// right item is the outermost. From a left edge of 5, an item 60 wide moves edge to 71; from a
// right edge of 315 it sits at 255 and edge becomes 249.
std::vector<UIView::Ptr> UINavigationBar::layoutItems(const std::vector<UIBarButtonItem::Ptr>& items, bool fromLeft,
                                                      CGFloat& edge) {
  std::vector<UIView::Ptr> views;
  const CGFloat height = bounds().size.height;
  for (const auto& item : items) {
    if (!item) continue;
    const CGSize size = item->preferredSize();
    auto view = item->view();
    const CGFloat x = fromLeft ? edge : edge - size.width;
    if (view) {
      view->setFrame(CGRectMake(x, (height - size.height) / 2, size.width, size.height));
      views.push_back(view);
    }
    // An item without a view still moves the edge, so it acts as blank space of its preferred
    // width.
    edge = fromLeft ? edge + size.width + kGap : edge - size.width - kGap;
  }
  return views;
}

void UINavigationBar::layoutSubviews() {
  setUpViews();
  const CGRect b = bounds();
  backgroundView_->setFrame(b);
  backgroundView_->setImage(backgroundImage_);

  std::vector<UIView::Ptr> wanted;
  auto top = topItem();
  auto below = backItem();
  CGFloat left = kEdge, right = b.size.width - kEdge;

  // Left items replace the back button unless the top item asks for both.
  backButtonShown_ = top && below && !top->hidesBackButton() &&
                     (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
  if (backButtonShown_) {
    auto backItem = below->backBarButtonItem();
    // The same button serves one item after another, so whichever of title and image is not used
    // has to be cleared. Without a back item the title comes from the item below, or is "Back" if
    // that has none.
    if (backItem && backItem->image()) {
      backButton_->setTitle(std::nullopt, UIControlStateNormal);
      backButton_->setImage(backItem->image(), UIControlStateNormal);
    } else {
      backButton_->setImage(nullptr, UIControlStateNormal);
      backButton_->setTitle(backItem ? backItem->title() : (below->title().empty() ? "Back" : below->title()),
                            UIControlStateNormal);
    }
    const UIColor::Ptr tint = tintColor_ ? tintColor_ : UIColor::grayColor();
    // Drawing the shape costs an image, so it is kept until a different tint is in use.
    if (backShapeTint_ != tint) {
      backShapeTint_ = tint;
      backButton_->setBackgroundImage(backButtonShape(tint), UIControlStateNormal);
    }
    const CGSize fit = backButton_->sizeThatFits(CGSizeZero);
    // On a 320 wide bar a fitted width of 20 gives 50, and one of 100 gives about 106.7 instead of
    // 116. The limit of a third is applied last, so on a bar under 150 wide it also overrides the
    // minimum of 50.
    const CGFloat w = std::min<CGFloat>(std::max<CGFloat>(fit.width + 16, 50), b.size.width / 3);
    backButton_->setFrame(CGRectMake(left, (b.size.height - 30) / 2, w, 30));
    wanted.push_back(backButton_);
    left += w + kGap;
  }
  if (top) {
    const auto& lefts = top->leftBarButtonItems();
    if (!backButtonShown_ && !lefts.empty() && lefts.front() && lefts.front()->customView()) left = kCustomItemEdge;
    for (auto& v : layoutItems(lefts, true, left)) wanted.push_back(v);
    for (auto& v : layoutItems(top->rightBarButtonItems(), false, right)) wanted.push_back(v);
  }
  // The title is centred on the bar when it fits between the items.
  const CGFloat room = std::max<CGFloat>(0, std::min(b.size.width / 2 - left, right - b.size.width / 2));
  if (top && top->titleView()) {
    auto tv = top->titleView();
    const CGSize size = tv->bounds().size;
    const CGFloat w = std::min(size.width, right - left);
    CGFloat x = b.size.width / 2 - w / 2;
    // Centring on the bar needs half the view to fit on the tighter side. On a 320 wide bar with
    // left at 100 and right at 315, room is 60, so a view 140 wide would overlap at 90 and is
    // centred in the free space at 137.5.
    if (w / 2 > room) x = left + (right - left - w) / 2;
    tv->setFrame(CGRectMake(x, (b.size.height - size.height) / 2, w, size.height));
    wanted.push_back(tv);
    titleLabel_->setHidden(true);
  } else {
    titleLabel_->setHidden(!top);
    titleLabel_->setText(top ? top->title() : "");
    // Twice the tighter side keeps the label centred on the bar without touching the items: with a
    // room of 60 it runs from 100 to 220, and a longer title is truncated.
    const CGFloat w = std::max<CGFloat>(0, room * 2);
    titleLabel_->setFrame(CGRectMake(b.size.width / 2 - w / 2, 0, w, b.size.height));
  }

  for (auto& old : shownViews_) {
    // The superview check spares a view that has since been moved elsewhere, for example into
    // another bar.
    if (std::find(wanted.begin(), wanted.end(), old) == wanted.end() && old->superview().get() == this)
      old->removeFromSuperview();
  }
  for (auto& v : wanted) {
    // Views already in the bar are not added again, so their place in the subview order stays as
    // it was.
    if (v->superview().get() != this) addSubview(v);
  }
  shownViews_ = std::move(wanted);
}

void UINavigationBar::drawRect(CGRect rect) {
  // A hook that returns true has done the drawing, and the tint fill is skipped.
  if (auto hook = processHook().drawRect; hook && hook(*this, rect)) return;
  auto context = UIGraphicsGetCurrentContext();
  // With a background image the image view fills the bar, so no tint is painted beneath it.
  if (!context || backgroundImage_) return;
  CGContextSetFillColorWithColor(context, tintColor_ ? tintColor_ : UIColor::grayColor());
  CGContextFillRect(context, bounds());
}
