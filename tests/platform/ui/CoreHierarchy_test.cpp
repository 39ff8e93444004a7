// Subview order and layer z-order, move hooks, tags, hit testing and layout.

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace {

// Drives view trees through edits and checks what follows: the order of subviews and their layers,
// the hooks that fire, the view found by tag or by touch, and when layout runs. Most cases use
// plain views. The hook and layout cases use a recording subclass that writes its calls to a
// shared log and counts its layouts. The layout case also needs the fixture's virtual clock, since
// pending layout runs only when the clock is drained or layout is forced.
class CoreHierarchy : public CoreUITest {};

// Returns the sublayers from back to front as raw pointers, for comparing identity only. They own
// nothing, so the views and layers must outlive the returned vector.
std::vector<CALayer*> layerOrder(const UIView::Ptr& view) {
  std::vector<CALayer*> order;
  for (const auto& l : view->layer()->sublayers()) order.push_back(l.get());
  return order;
}

// The layer list can hold layers that belong to no subview, so an index among the subviews is not
// an index among the layers. Each edit is checked against both lists, since code that reused the
// subview index for layers would misplace views around the standalone layer.
TEST_F(CoreHierarchy, SubviewsAndStandaloneLayersShareOneZOrder) {
  auto root = UIView::create(CGRectMake(0, 0, 100, 100));
  auto a = UIView::create(), b = UIView::create(), c = UIView::create();
  auto standalone = CALayer::layer();
  root->addSubview(a);
  root->layer()->addSublayer(standalone);
  root->addSubview(b);
  EXPECT_EQ(layerOrder(root), (std::vector<CALayer*>{a->layer().get(), standalone.get(), b->layer().get()}));

  root->bringSubviewToFront(a);
  EXPECT_EQ(root->subviews(), (std::vector<UIView::Ptr>{b, a}));
  EXPECT_EQ(layerOrder(root), (std::vector<CALayer*>{standalone.get(), b->layer().get(), a->layer().get()}));

  root->sendSubviewToBack(a);
  EXPECT_EQ(layerOrder(root), (std::vector<CALayer*>{a->layer().get(), standalone.get(), b->layer().get()}));

  // The new layer goes directly above a's layer, and so below the standalone one. Placing it just
  // under b's layer would give the same subview order but the wrong layer order.
  root->insertSubviewAboveSubview(c, a);
  EXPECT_EQ(root->subviews(), (std::vector<UIView::Ptr>{a, c, b}));
  EXPECT_EQ(layerOrder(root),
            (std::vector<CALayer*>{a->layer().get(), c->layer().get(), standalone.get(), b->layer().get()}));

  // Only the two views' layers trade places; c's layer and the standalone layer keep their slots.
  root->exchangeSubviewAtIndex(0, 2);
  EXPECT_EQ(root->subviews(), (std::vector<UIView::Ptr>{b, c, a}));
  EXPECT_EQ(layerOrder(root),
            (std::vector<CALayer*>{b->layer().get(), c->layer().get(), standalone.get(), a->layer().get()}));

  // Here a is already a subview, so the insert moves it and must not leave a second entry behind.
  root->insertSubviewBelowSubview(a, b);
  EXPECT_EQ(root->subviews(), (std::vector<UIView::Ptr>{a, b, c}));
  EXPECT_EQ(a->superview(), root);

  a->removeFromSuperview();
  EXPECT_EQ(root->subviews(), (std::vector<UIView::Ptr>{b, c}));
  EXPECT_EQ(a->superview(), nullptr);
  EXPECT_EQ(a->layer()->superlayer(), nullptr);
}

// The chain is a, b, c from the top down. Adding a to c would close a loop, and so would adding b
// to itself; both calls must leave the tree as it was. Adding c to a is legal, and has to take c
// out of b first because a view has one superview.
TEST_F(CoreHierarchy, AddingAnAncestorOrSelfIsIgnoredAndMovingReparents) {
  auto a = UIView::create(), b = UIView::create(), c = UIView::create();
  a->addSubview(b);
  b->addSubview(c);
  c->addSubview(a);
  b->addSubview(b);
  EXPECT_TRUE(c->subviews().empty());
  EXPECT_EQ(b->subviews().size(), 1u);

  a->addSubview(c);
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(c->superview(), a);
  EXPECT_EQ(c->layer()->superlayer(), a->layer());
}

// Logs each move hook as the view's name, a dot and the hook, so that several views can share one
// log and their relative order can be compared. The log is optional and not owned: with a null
// pointer the hooks stay silent and only the layout count is kept.
class HierarchyRecorder : public UIView {
 public:
  using UIView::UIView;
  std::vector<std::string>* log = nullptr;
  std::string name;
  int layouts = 0;
  // The two "will" move hooks mark a null target in the log, which tells leaving from joining.
  void willMoveToSuperview(const Ptr& s) override { note(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
  void didMoveToSuperview() override { note("didMoveToSuperview"); }
  void willMoveToWindow(const std::shared_ptr<UIWindow>& w) override { note(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
  void didMoveToWindow() override { note("didMoveToWindow"); }
  void didAddSubview(const Ptr&) override { note("didAddSubview"); }
  void willRemoveSubview(const Ptr&) override { note("willRemoveSubview"); }
  void layoutSubviews() override { ++layouts; }

 private:
  void note(const std::string& what) {
    if (log) log->push_back(name + "." + what);
  }
};

TEST_F(CoreHierarchy, MoveHooksRunInOrderAndReachTheWholeSubtree) {
  // Declared before the views so that it is destroyed after them, as they keep a bare pointer to
  // it.
  std::vector<std::string> log;
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  auto parent = UIView::makeView<HierarchyRecorder>(CGRectMake(0, 0, 10, 10));
  auto child = UIView::makeView<HierarchyRecorder>(CGRectMake(0, 0, 10, 10));
  parent->log = child->log = &log;
  parent->name = "parent";
  child->name = "child";
  // Neither view is in a window yet, so no window hook may fire.
  parent->addSubview(child);
  EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview", "child.didMoveToSuperview",
                                           "parent.didAddSubview"}));
  log.clear();

  // The window is not a recorder, so its own didAddSubview leaves no entry. The child gets only
  // the window hooks, parent first, because its superview does not change.
  window->addSubview(parent);
  EXPECT_EQ(log, (std::vector<std::string>{"parent.willMoveToSuperview", "parent.willMoveToWindow",
                                           "child.willMoveToWindow", "parent.didMoveToWindow",
                                           "child.didMoveToWindow", "parent.didMoveToSuperview"}));
  EXPECT_EQ(child->window(), window);
  log.clear();

  // The old parent hears of the removal after both "will" hooks and before both "did" hooks.
  child->removeFromSuperview();
  EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview(nil)", "child.willMoveToWindow(nil)",
                                           "parent.willRemoveSubview", "child.didMoveToWindow",
                                           "child.didMoveToSuperview"}));
  EXPECT_EQ(child->window(), nullptr);
}

TEST_F(CoreHierarchy, ViewWithTagFindsSelfFirstThenDepthFirstInOrder) {
  auto root = UIView::create();
  root->setTag(7);
  auto first = UIView::create(), nested = UIView::create(), second = UIView::create(), deep = UIView::create();
  first->setTag(1);
  nested->setTag(2);
  second->setTag(2);
  deep->setTag(7);
  root->addSubview(first);
  first->addSubview(nested);
  root->addSubview(second);
  second->addSubview(deep);

  EXPECT_EQ(root->viewWithTag(7), root);
  // Both nested and second carry tag 2. A level-by-level search would reach second first, so this
  // result pins the depth-first order.
  EXPECT_EQ(root->viewWithTag(2), nested);
  EXPECT_EQ(second->viewWithTag(2), second);
  EXPECT_EQ(second->viewWithTag(7), deep);
  EXPECT_EQ(root->viewWithTag(99), nullptr);
}

// The four subviews cover the same square and the last one added is in front. A touch at (50, 50)
// must therefore fall through inert, clear and hidden, each ruled out for a different reason,
// before it reaches back.
TEST_F(CoreHierarchy, HitTestSkipsHiddenTransparentAndNonInteractiveViews) {
  auto root = UIView::create(CGRectMake(0, 0, 320, 480));
  auto back = UIView::create(CGRectMake(0, 0, 100, 100));
  auto hidden = UIView::create(CGRectMake(0, 0, 100, 100));
  auto clear = UIView::create(CGRectMake(0, 0, 100, 100));
  auto inert = UIView::create(CGRectMake(0, 0, 100, 100));
  root->addSubview(back);
  root->addSubview(hidden);
  root->addSubview(clear);
  root->addSubview(inert);
  hidden->setHidden(true);
  clear->setAlpha(0.005);
  inert->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({50, 50}, nullptr), back);

  // A barely visible view still takes touches.
  clear->setAlpha(0.02);
  EXPECT_EQ(root->hitTest({50, 50}, nullptr), clear);

  // A view that takes no touches hides its subviews from touches too.
  auto inside = UIView::create(CGRectMake(0, 0, 10, 10));
  inert->addSubview(inside);
  // The point is inside both inert and its interactive subview, yet the search skips the whole
  // branch and goes on to clear, the next view behind it.
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), clear);

  // Outside every subview the root itself answers; outside the root, nothing.
  EXPECT_EQ(root->hitTest({200, 200}, nullptr), root);
  EXPECT_EQ(root->hitTest({400, 200}, nullptr), nullptr);
}

TEST_F(CoreHierarchy, HitTestRespectsTransformsAndParentBounds) {
  auto root = UIView::create(CGRectMake(0, 0, 320, 480));
  auto box = UIView::create(CGRectMake(100, 100, 50, 50));
  root->addSubview(box);
  EXPECT_EQ(root->hitTest({90, 125}, nullptr), root);
  box->setTransform(CGAffineTransformMakeScale(2, 2));  // now covers 75..175
  EXPECT_EQ(root->hitTest({80, 125}, nullptr), box);
  EXPECT_EQ(root->hitTest({70, 125}, nullptr), root);

  box->setTransform(CGAffineTransformMakeRotation(M_PI / 4));
  // The corner of the unrotated square is now outside the diamond.
  EXPECT_EQ(root->hitTest({101, 101}, nullptr), root);
  // The turned square reaches 25 times the square root of 2, about 35.4, from its centre (125,
  // 125). This point is 33 above the centre, so it hits although it lies above the old top edge at
  // 100. The point (101, 101) is 24 away on both axes, and 48 in sum exceeds 35.4.
  EXPECT_EQ(root->hitTest({125, 92}, nullptr), box);

  // A subview sticking out of its parent is not hit outside the parent.
  box->setTransform(CGAffineTransformIdentity);
  auto overhang = UIView::create(CGRectMake(40, 0, 30, 10));
  box->addSubview(overhang);
  EXPECT_EQ(root->hitTest({145, 105}, nullptr), overhang);
  // The overhang spans 140 to 170 in the root, but box ends at 150. At 160 the search fails on box
  // and never asks its subview.
  EXPECT_EQ(root->hitTest({160, 105}, nullptr), root);
}

TEST_F(CoreHierarchy, LayoutRunsOnceOnTheRunLoopAfterItIsAskedFor) {
  auto view = UIView::makeView<HierarchyRecorder>(CGRectMake(0, 0, 10, 10));
  // Flushes whatever layout creating the view has asked for, so the counts below start from a
  // settled base.
  clock.drain();
  const int base = view->layouts;
  view->setNeedsLayout();
  // A second request before the loop runs must merge with the first; the count goes up by one, not
  // two.
  view->setNeedsLayout();
  EXPECT_EQ(view->layouts, base);
  clock.drain();
  EXPECT_EQ(view->layouts, base + 1);

  view->setFrame(CGRectMake(0, 0, 20, 20));  // a new size asks for layout
  clock.drain();
  EXPECT_EQ(view->layouts, base + 2);
  view->setFrame(CGRectMake(5, 5, 20, 20));  // a move does not
  clock.drain();
  EXPECT_EQ(view->layouts, base + 2);

  view->setNeedsLayout();
  // Forced layout runs at once and also uses up the pending request, so the drain that follows
  // adds nothing.
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, base + 3);
  clock.drain();
  EXPECT_EQ(view->layouts, base + 3);
}

}  // namespace
