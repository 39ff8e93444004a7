/*
 * Keeps a stack of view controllers and shows the top one's view below a navigation bar. Stack
 * changes edit stack_ first, then bring the bar's items in line, and when the top changes pass the
 * old and new top to transition(), which swaps the views. updatingBar_ marks bar changes made from
 * here, so a question from the bar about them does not pop the stack again. While transitioning_
 * is set, a further stack change swaps views at once, with no slide and no callbacks.
 */
#include "ui/UINavigationController.h"

#include <algorithm>

#include "foundation/Log.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationItem.h"
#include "ui/UIScreen.h"

UINavigationController::Ptr UINavigationController::create(const UIViewController::Ptr& root) {
  auto nav = std::make_shared<UINavigationController>();
  if (root) nav->setViewControllers({root}, false);
  return nav;
}

UINavigationController::UINavigationController() : UIViewController("") {}

void UINavigationController::loadView() {
  auto view = UIView::create(UIScreen::mainScreen().applicationFrame());
  view->setAutoresizesSubviews(true);
  navigationBar_ = UIView::makeView<UINavigationBar>(CGRectMake(0, 0, view->bounds().size.width, kBarHeight));
  navigationBar_->setDelegate(std::static_pointer_cast<UINavigationController>(sharedController()));
  barView_ = navigationBar_;
  barView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  view->addSubview(barView_);
  // The view is set before layoutBars() and contentFrame() run, because both measure view().
  setView(view);
  layoutBars();
  // Controllers pushed before the view loaded had no bar to go to, so the bar catches up with the
  // whole stack here.
  syncBarItems();
  if (auto top = topViewController()) {
    auto child = top->view();
    child->setFrame(contentFrame());
    view->insertSubviewBelowSubview(child, barView_);
  }
}

// For a 320 x 480 view this gives (0, 44, 320, 436) with the bar shown and (0, 0, 320, 480) with
// it hidden.
CGRect UINavigationController::contentFrame() {
  const CGRect b = view()->bounds();
  const double top = navigationBarHidden_ ? 0 : kBarHeight;
  return CGRectMake(0, top, b.size.width, b.size.height - top);
}

void UINavigationController::layoutBars() {
  if (!barView_) return;
  barView_->setHidden(navigationBarHidden_);
  barView_->setFrame(CGRectMake(0, 0, view()->bounds().size.width, kBarHeight));
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  const bool changed = hidden != navigationBarHidden_;
  navigationBarHidden_ = hidden;
  // Counted on each call, so the completion of an earlier slide can tell it is outdated. If a hide
  // is followed by a show within 0.2 seconds, the hide's completion finds a newer number and
  // returns instead of cutting the show short.
  ++barGeneration_;
  // Before the view loads only the flag is kept; loadView() applies it through layoutBars().
  if (!isViewLoaded()) return;
  auto top = topViewController();
  UIView::Ptr content = top && top->isViewLoaded() ? top->view() : nullptr;
  if (!animated || !changed || !barView_ || !UIView::areAnimationsEnabled()) {
    layoutBars();
    if (content) content->setFrame(contentFrame());
    return;
  }
  // Slide the bar between its place and just above the view; it stays
  // visible while it slides and hides when it is out.
  const CGRect shown = CGRectMake(0, 0, view()->bounds().size.width, kBarHeight);
  const CGRect gone = CGRectOffset(shown, 0, -kBarHeight);
  barView_->setHidden(false);
  barView_->setFrame(hidden ? shown : gone);
  auto bar = barView_;
  // navigationBarHidden_ already has its new value, so this is the frame the content ends with.
  const CGRect contentTarget = contentFrame();
  std::weak_ptr<UINavigationController> weakSelf = std::static_pointer_cast<UINavigationController>(sharedController());
  const unsigned generation = barGeneration_;
  UIView::animateWithDuration(
      kHideShowBarDuration, 0, UIViewAnimationOptionCurveEaseInOut,
      [bar, content, hidden, shown, gone, contentTarget] {
        bar->setFrame(hidden ? gone : shown);
        if (content) content->setFrame(contentTarget);
      },
      [weakSelf, generation](bool) {
        auto nav = weakSelf.lock();
        if (!nav || nav->barGeneration_ != generation) return;
        // After a hide this is what really hides the bar, which until then only sits at y = -44.
        nav->layoutBars();
      });
}

std::vector<UINavigationItem::Ptr> UINavigationController::stackItems() {
  std::vector<UINavigationItem::Ptr> items;
  for (const auto& c : stack_) {
    // Controllers without an item are skipped, so the list can be shorter than the stack.
    if (auto item = c->navigationItem()) items.push_back(item);
  }
  return items;
}

void UINavigationController::syncBarItems() {
  if (!navigationBar_) return;
  updatingBar_ = true;
  navigationBar_->setItems(stackItems(), false);
  updatingBar_ = false;
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar&, const UINavigationItem::Ptr& item) {
  // The stack has already changed when the bar is updated from here, so the answer is yes and
  // nothing more is popped.
  if (updatingBar_) return true;
  auto top = topViewController();
  if (stack_.size() >= 2 && top && top->navigationItem() == item) {
    // The pop below takes the item off the bar as well.
    auto keepAlive = sharedController();
    // keepAlive holds this controller through the pop, since delegate callbacks in it could drop
    // the last outside reference.
    popViewControllerAnimated(true);
    return true;
  }
  // The bar no longer matches the stack: show the stack's items again.
  syncBarItems();
  return false;
}

void UINavigationController::setToolbarHidden(bool hidden, bool animated) {
  (void)animated;
  toolbarHidden_ = hidden;
}

std::vector<UIViewController::Ptr> UINavigationController::appearanceChildren() const {
  // During a transition no child is reported, because transition() itself sends the appearance
  // calls to both controllers.
  if (transitioning_ || stack_.empty()) return {};
  return {stack_.back()};
}

UIViewController::Ptr UINavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

void UINavigationController::adopt(const UIViewController::Ptr& controller) {
  addChildViewController(controller);
  controller->setNavigationControllerRef(std::static_pointer_cast<UINavigationController>(sharedController()));
}

void UINavigationController::release(const UIViewController::Ptr& controller) {
  // A controller that has since moved to another parent is left alone.
  if (controller->parentViewController().get() == this) controller->removeFromParentViewController();
}

void UINavigationController::pushViewController(const UIViewController::Ptr& controller, bool animated) {
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end() ||
      controller.get() == this) {
    Log::warn() << "push: controller is missing or already on the stack";
    return;
  }
  auto outgoing = topViewController();
  adopt(controller);
  stack_.push_back(controller);
  if (navigationBar_) {
    auto items = stackItems();
    auto item = controller->navigationItem();
    // The single push is used only when the bar holds exactly the stack's items without the new
    // one: for items A, B, C the bar must show A, B. Otherwise the whole list is set below.
    if (item && !items.empty() && items.back() == item &&
        navigationBar_->items() == std::vector<UINavigationItem::Ptr>(items.begin(), items.end() - 1)) {
      updatingBar_ = true;
      navigationBar_->pushNavigationItem(item, animated);
      updatingBar_ = false;
    }
    if (navigationBar_->items() != items) syncBarItems();
  }
  transition(outgoing, controller, animated, Direction::Push, {});
}

UIViewController::Ptr UINavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return nullptr;
  // Held here because pop_back() drops the stack's own reference, while the transition and the
  // caller still need the controller.
  auto outgoing = stack_.back();
  stack_.pop_back();
  if (navigationBar_) {
    if (outgoing->navigationItem() && navigationBar_->topItem() == outgoing->navigationItem()) {
      updatingBar_ = true;
      navigationBar_->popNavigationItemAnimated(animated);
      updatingBar_ = false;
    }
    if (navigationBar_->items() != stackItems()) syncBarItems();
  }
  transition(outgoing, stack_.back(), animated, Direction::Pop, {outgoing});
  return outgoing;
}

std::vector<UIViewController::Ptr> UINavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

std::vector<UIViewController::Ptr> UINavigationController::popToViewController(const UIViewController::Ptr& controller,
                                                                               bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // Nothing is popped when the controller is not on the stack or is already the top.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  // Copied before the erase. Popping from A, B, C, D to B removes C and D; D is the outgoing one,
  // and C is just released.
  std::vector<UIViewController::Ptr> removed(it + 1, stack_.end());
  auto outgoing = stack_.back();
  stack_.erase(it + 1, stack_.end());
  syncBarItems();
  transition(outgoing, controller, animated, Direction::Pop, removed);
  return removed;
}

void UINavigationController::setViewControllers(std::vector<UIViewController::Ptr> controllers, bool animated) {
  std::erase(controllers, nullptr);
  auto outgoing = topViewController();
  std::vector<UIViewController::Ptr> removed;
  for (const auto& old : stack_) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) removed.push_back(old);
  }
  stack_ = std::move(controllers);
  for (const auto& c : stack_) {
    // Controllers kept from the old stack are still children and are not adopted twice.
    if (c->parentViewController().get() != this) adopt(c);
  }
  syncBarItems();
  auto incoming = topViewController();
  // With the same top no view has to change, so the dropped controllers are released directly.
  if (outgoing == incoming) {
    for (const auto& r : removed) release(r);
    return;
  }
  transition(outgoing, incoming, animated, Direction::Push, removed);
}

void UINavigationController::transition(const UIViewController::Ptr& outgoing, const UIViewController::Ptr& incoming,
                                        bool animated, Direction direction, std::vector<UIViewController::Ptr> removed) {
  const bool onScreen = isViewLoaded() && isVisible() && !transitioning_;
  if (!onScreen) {
    // Not shown: only the stack and the views change; no callbacks.
    if (isViewLoaded()) {
      if (outgoing && outgoing->isViewLoaded() && outgoing != incoming) outgoing->view()->removeFromSuperview();
      if (incoming) {
        auto v = incoming->view();
        v->setFrame(contentFrame());
        view()->insertSubviewBelowSubview(v, barView_);
      }
    }
    for (const auto& r : removed) release(r);
    return;
  }
  // Set before the delegate is told, so a push or pop made inside these callbacks takes the short
  // path above.
  transitioning_ = true;
  auto self = std::static_pointer_cast<UINavigationController>(sharedController());
  if (auto d = delegate(); d && incoming) d->willShowViewController(*this, incoming, animated);
  if (outgoing) outgoing->beginAppearanceTransition(false, animated);
  const CGRect frame = contentFrame();
  UIView::Ptr inView;
  if (incoming) {
    inView = incoming->view();
    inView->setFrame(frame);
    view()->insertSubviewBelowSubview(inView, barView_);
    incoming->beginAppearanceTransition(true, animated);
  }
  // A view that was never loaded is not loaded just to be taken away.
  UIView::Ptr outView = outgoing && outgoing->isViewLoaded() ? outgoing->view() : nullptr;

  std::weak_ptr<UINavigationController> weakSelf = self;
  // Holds both controllers and the outgoing view strongly, so a popped controller lives until its
  // end call. The navigation controller is held weakly; if it is gone, the view is still removed
  // and the appearance calls still end.
  auto finish = [weakSelf, outgoing, incoming, outView, animated, removed = std::move(removed)] {
    auto nav = weakSelf.lock();
    // The stack may have changed during the slide; if the outgoing controller is the top again,
    // its view stays.
    if (outView && (!nav || nav->topViewController() != outgoing)) outView->removeFromSuperview();
    if (outgoing) outgoing->endAppearanceTransition();
    if (incoming) incoming->endAppearanceTransition();
    if (!nav) return;
    // Cleared before didShowViewController, so a push made from that callback gets a full
    // transition.
    nav->transitioning_ = false;
    for (const auto& r : removed) nav->release(r);
    if (auto d = nav->delegate(); d && incoming) d->didShowViewController(*nav, incoming, animated);
  };
  // An emptied stack has no incoming view, so it finishes at once even when animated.
  if (animated && inView) {
    const double width = frame.size.width;
    const double sign = direction == Direction::Push ? 1 : -1;
    // At width 320 a push starts the new view at x = 320 and sends the old one to -320; a pop
    // starts at -320 and sends the old one to 320.
    inView->setFrame(CGRectOffset(frame, sign * width, 0));
    UIView::animateWithDuration(kTransitionDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                                [inView, outView, frame, width, sign] {
                                  inView->setFrame(frame);
                                  if (outView) outView->setFrame(CGRectOffset(frame, -sign * width, 0));
                                },
                                [finish](bool) { finish(); });
  } else {
    finish();
  }
}
