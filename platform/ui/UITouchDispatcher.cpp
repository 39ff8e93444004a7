/*
 * Turns touch events into calls on gesture recognizers, scroll views and hit views. The senders
 * create or update touches and post them as application events; dispatch sorts an event's touches
 * by phase and runs began, moved, ended and cancelled. In each phase the recognizers hear first,
 * so their state is current when scroll views compete for a drag. active_ lists the touches that
 * are down, and a move, lift or cancel for any other touch is dropped. Flags on the touch record
 * whether its hit view has heard it, is still waiting, or has lost it to a scroll view.
 */
#include "ui/UITouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "foundation/NSTimer.h"
#include "ui/UIApplication.h"
#include "ui/UIEvent.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIMenuController.h"
#include "ui/UIScrollView.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UITouch.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace {
// Longest time in seconds from the last lift to a new press that still continues a series of taps.
constexpr double kTapInterval = 0.35;
constexpr double kTapSlop = 20.0;

// Walks from the hit view to the root, so the recognizers of the innermost view come first.
std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersFor(const std::shared_ptr<UIView>& hit) {
  std::vector<std::shared_ptr<UIGestureRecognizer>> out;
  for (auto v = hit; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) out.push_back(r);
  }
  return out;
}

// Nearest first, an order that moved relies on to offer a drag to the inner scroll view before the
// outer ones.
std::vector<std::weak_ptr<UIView>> scrollViewsAround(const std::shared_ptr<UIView>& hit) {
  std::vector<std::weak_ptr<UIView>> out;
  for (auto v = hit; v; v = v->superview()) {
    if (std::dynamic_pointer_cast<UIScrollView>(v)) out.push_back(v);
  }
  return out;
}

std::vector<std::shared_ptr<UIScrollView>> scrollViewsOf(const std::shared_ptr<UITouch>& touch) {
  std::vector<std::shared_ptr<UIScrollView>> out;
  for (const auto& v : touch->trackingScrollViews()) {
    if (auto s = std::dynamic_pointer_cast<UIScrollView>(v)) out.push_back(s);
  }
  return out;
}

// A recognizer of the scroll view's content (not of the scroll view itself
// or its ancestors).
bool insideContent(const std::shared_ptr<UIGestureRecognizer>& r, const std::shared_ptr<UIScrollView>& s) {
  // A recognizer without a view counts as outside the content. The test against s keeps the scroll
  // view's own recognizers out.
  auto view = r->view();
  return view && view != s && view->isDescendantOfView(s);
}

// A gesture of the content already running with this touch keeps it from the scroll view.
bool contentGestureRunning(const std::shared_ptr<UITouch>& touch, const std::shared_ptr<UIScrollView>& s) {
  for (const auto& r : touch->gestureRecognizers()) {
    const auto state = r->state();
    // A recognizer that is still Possible does not hold the scroll view back.
    if (insideContent(r, s) && (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged))
      return true;
  }
  return false;
}

// A scroll view that starts dragging a touch wins it over the swipe
// recognizers of itself and its ancestors: those still undecided fail, so a
// drag across a paging banner never also swipes the screen around it.
void failSwipesAround(const std::shared_ptr<UITouch>& touch, const std::shared_ptr<UIScrollView>& s) {
  for (const auto& r : touch->gestureRecognizers()) {
    // Swipes inside the content are skipped here, since takeFromContent cancels them.
    if (insideContent(r, s) || !std::dynamic_pointer_cast<UISwipeGestureRecognizer>(r)) continue;
    if (r->state() == UIGestureRecognizerStatePossible) r->setState(UIGestureRecognizerStateFailed);
  }
}

// Groups touches by recognizer so each recognizer hears one call per phase.
template <class Fn>
void forEachRecognizer(const UITouchSet& touches, Fn fn) {
  // A vector keeps the recognizers in the order they were first met. If t1 carries r1 and t2
  // carries r1 and r2, r1 hears {t1, t2} once and r2 hears {t2}.
  std::vector<std::pair<std::shared_ptr<UIGestureRecognizer>, UITouchSet>> groups;
  for (const auto& t : touches) {
    for (const auto& r : t->gestureRecognizers()) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == r; });
      if (it == groups.end()) groups.push_back({r, {t}});
      else it->second.push_back(t);
    }
  }
  for (auto& [r, set] : groups) fn(r, set);
}

// Groups the touches the hit views have heard (and not lost) by hit view.
template <class Fn>
void forEachView(const UITouchSet& touches, Fn fn) {
  std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> groups;
  for (const auto& t : touches) {
    auto v = t->view();
    // Skips touches without a view, those still waiting out the delay and those taken away, so a
    // view gets no move or end without a begin.
    if (!v || t->cancelledForView() || !t->deliveredToView()) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == v; });
    if (it == groups.end()) groups.push_back({v, {t}});
    else it->second.push_back(t);
  }
  for (auto& [v, set] : groups) fn(v, set);
}
}  // namespace

UITouchDispatcher& UITouchDispatcher::shared() {
  // Allocated once and not deleted here, so no destructor runs for it at exit.
  static UITouchDispatcher* dispatcher = new UITouchDispatcher();
  return *dispatcher;
}

void UITouchDispatcher::reset() {
  active_.clear();
  // A negative time means there is no earlier tap to continue; began tests for it.
  lastTapTime_ = -1;
  lastTapCount_ = 0;
}

std::shared_ptr<UIEvent> UITouchDispatcher::makeEvent() const {
  auto event = std::make_shared<UIEvent>(UIEventTypeTouches);
  event->setTimestamp(Clock::now());
  // Lists every finger that is down, not just the ones that changed, so a receiver can see the
  // whole gesture.
  event->setAllTouches(active_);
  return event;
}

void UITouchDispatcher::send(const UITouchSet& touches) {
  auto event = std::make_shared<UIEvent>(UIEventTypeTouches);
  event->setTimestamp(Clock::now());
  // Carries just the given touches. Phases are not reset after delivery, so a resting finger
  // included here would have its last phase delivered again.
  event->setAllTouches(touches);
  UIApplication::sharedApplication()->sendEvent(event);
}

// ---- Point-based senders ----

UITouchSet UITouchDispatcher::touchesBegan(const std::shared_ptr<UIWindow>& window, const std::vector<CGPoint>& points) {
  UITouchSet touches;
  if (!window) return touches;
  for (const CGPoint p : points) {
    auto touch = std::make_shared<UITouch>();
    touch->setPhase(UITouchPhaseBegan);
    touch->setWindow(window);
    touch->setInitialLocation(p);
    touches.push_back(touch);
  }
  send(touches);
  // The caller must pass these same objects to the later senders, because active touches are
  // matched by pointer.
  return touches;
}

void UITouchDispatcher::touchesMoved(const UITouchSet& touches, const std::vector<CGPoint>& points) {
  for (std::size_t i = 0; i < touches.size() && i < points.size(); ++i) {
    touches[i]->moveTo(points[i]);
    touches[i]->setPhase(UITouchPhaseMoved);
  }
  send(touches);
}

void UITouchDispatcher::touchesEnded(const UITouchSet& touches) {
  for (const auto& t : touches) t->setPhase(UITouchPhaseEnded);
  send(touches);
}

void UITouchDispatcher::touchesCancelled(const UITouchSet& touches) {
  for (const auto& t : touches) t->setPhase(UITouchPhaseCancelled);
  send(touches);
}

// ---- Delivery ----

void UITouchDispatcher::dispatch(const std::shared_ptr<UIEvent>& event) {
  if (!event || event->type() != UIEventTypeTouches) return;
  UITouchSet b, m, e, c;
  // One time for the whole event, so touches delivered together get equal timestamps.
  const double now = Clock::now();
  for (const auto& t : event->allTouches()) {
    if (!t) continue;
    t->setTimestamp(now);
    switch (t->phase()) {
      case UITouchPhaseBegan: b.push_back(t); break;
      case UITouchPhaseMoved: m.push_back(t); break;
      case UITouchPhaseEnded: e.push_back(t); break;
      case UITouchPhaseCancelled: c.push_back(t); break;
      // Stationary touches get a new timestamp but are not delivered.
      default: break;
    }
  }
  // Only touches that are down can move or lift.
  auto isActive = [this](const std::shared_ptr<UITouch>& t) {
    return std::find(active_.begin(), active_.end(), t) != active_.end();
  };
  std::erase_if(m, [&](const auto& t) { return !isActive(t); });
  std::erase_if(e, [&](const auto& t) { return !isActive(t); });
  std::erase_if(c, [&](const auto& t) { return !isActive(t); });
  // New fingers go first, so they are already in active_ when the moves of the same event are
  // handled.
  if (!b.empty()) began(b);
  if (!m.empty()) moved(m);
  if (!e.empty()) ended(e);
  if (!c.empty()) cancelled(c);
}

void UITouchDispatcher::began(const UITouchSet& touches) {
  const double now = Clock::now();
  const bool ignoring = UIApplication::sharedApplication()->isIgnoringInteractionEvents();
  for (const auto& touch : touches) {
    const CGPoint p = touch->windowLocation();
    int tapCount = 1;
    // After a first tap lifts at time 10.0 at (100, 100), a press at 10.2 at (110, 110) is about
    // 14.1 away and counts as tap 2. A press at 10.4 is too late and counts as 1.
    if (lastTapTime_ >= 0 && now - lastTapTime_ <= kTapInterval &&
        std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kTapSlop)
      tapCount = lastTapCount_ + 1;
    touch->setTapCount(tapCount);
    auto window = touch->window();
    // While interaction is ignored the touch gets no hit view or recognizers, yet it still joins
    // active_, so its later phases are accepted and reach nobody.
    if (!ignoring && window) {
      auto probe = std::make_shared<UIEvent>(UIEventTypeTouches);
      auto hit = window->hitTest(p, probe);
      // A finger anywhere but on the edit menu hides it, then carries on.
      UIMenuController::sharedMenuController().touchBeganOn(hit);
      if (hit) {
        touch->setView(hit);
        std::vector<std::weak_ptr<UIGestureRecognizer>> accepted;
        // Each recognizer is asked once, at the start. One that declines hears nothing more of
        // this touch.
        for (const auto& r : recognizersFor(hit)) {
          if (r->wantsTouch(*touch)) accepted.push_back(r);
        }
        touch->setGestureRecognizers(std::move(accepted));
        auto scrollViews = scrollViewsAround(hit);
        for (const auto& weak : scrollViews) {
          // The static cast holds because scrollViewsAround collects nothing but scroll views.
          auto s = std::static_pointer_cast<UIScrollView>(weak.lock());
          // One enabled scroll view that delays, anywhere up the chain, is enough to make the hit
          // view wait.
          if (s->delaysContentTouches() && s->isScrollEnabled()) touch->setDelayedForView(true);
        }
        touch->setTrackingScrollViews(std::move(scrollViews));
      }
    }
    active_.push_back(touch);
  }
  // Made after the loop, so it includes all the new touches.
  auto event = makeEvent();
  forEachRecognizer(touches, [&](const auto& r, const UITouchSet& set) { r->deliverBegan(set, event); });
  for (const auto& t : touches)
    for (const auto& s : scrollViewsOf(t)) s->trackTouchBegan(t);
  for (const auto& t : touches) {
    if (!t->view()) continue;
    if (!t->isDelayedForView()) {
      if (admitToContent(t, event)) t->setDeliveredToView(true);
      continue;
    }
    // The timer holds the touch weakly, so it does not keep a finished touch alive until it fires.
    std::weak_ptr<UITouch> weak = t;
    NSTimer::scheduledTimerWithTimeInterval(UIScrollView::kContentTouchDelay, false, [weak](NSTimer&) {
      if (auto touch = weak.lock()) UITouchDispatcher::shared().deliverDelayedBegan(touch);
    });
  }
  // Delayed touches are not marked delivered yet, so they are left out here.
  forEachView(touches, [&](const auto& v, const UITouchSet& set) { v->touchesBegan(set, event); });
}

void UITouchDispatcher::deliverDelayedBegan(const std::shared_ptr<UITouch>& touch) {
  // The finger may have lifted during the delay; ended has then already handled its begin.
  if (std::find(active_.begin(), active_.end(), touch) == active_.end()) return;
  // Also stops when a scroll view took the touch during the delay.
  if (touch->deliveredToView() || touch->cancelledForView()) return;
  auto view = touch->view();
  if (!view) return;
  auto event = makeEvent();
  if (!admitToContent(touch, event)) return;
  // Set before the call, so events sent from inside touchesBegan already find the touch delivered.
  touch->setDeliveredToView(true);
  view->touchesBegan({touch}, event);
}

bool UITouchDispatcher::admitToContent(const std::shared_ptr<UITouch>& touch, const std::shared_ptr<UIEvent>& event) {
  // A scroll view holding the view may keep the touch from its content; it
  // is asked once, when the content would first hear of the touch.
  if (UIScrollView::contentTouchesShouldBegin({touch}, event, touch->view())) return true;
  // The refusal is final: the flag keeps this touch's later phases from the view as well.
  touch->setCancelledForView(true);
  return false;
}

// Called when s starts using the touch. Content recognizers lose it in any case; what the hit view
// hears depends on whether s may cancel content touches and whether the view has had its begin.
void UITouchDispatcher::takeFromContent(const std::shared_ptr<UITouch>& touch,
                                        const std::shared_ptr<UIScrollView>& s,
                                        const std::shared_ptr<UIEvent>& event) {
  // The content's recognizers lose the touch; the scroll view's own and its
  // ancestors' keep it.
  std::vector<std::weak_ptr<UIGestureRecognizer>> keep;
  for (const auto& r : touch->gestureRecognizers()) {
    if (insideContent(r, s)) r->deliverCancelled({touch}, event);
    else keep.push_back(r);
  }
  // Replaced after the loop, so the cancelled recognizers get no further moves or an end for this
  // touch.
  touch->setGestureRecognizers(std::move(keep));
  if (touch->cancelledForView()) return;
  if (!touch->deliveredToView()) {
    if (s->canCancelContentTouches()) {
      touch->setCancelledForView(true);  // the content never hears of it
    } else if (auto view = touch->view(); view && admitToContent(touch, event)) {
      touch->setDeliveredToView(true);
      view->touchesBegan({touch}, event);
    }
    return;
  }
  // The view goes on hearing the touch while the scroll view uses it too.
  if (!s->canCancelContentTouches()) return;
  // Set before touchesCancelled, and it also makes the forEachView call at the end of moved skip
  // this touch.
  touch->setCancelledForView(true);
  if (auto view = touch->view()) view->touchesCancelled({touch}, event);
}

void UITouchDispatcher::moved(const UITouchSet& touches) {
  auto event = makeEvent();
  // Runs before the scroll views, so contentGestureRunning sees states that already reflect this
  // move.
  forEachRecognizer(touches, [&](const auto& r, const UITouchSet& set) { r->deliverMoved(set, event); });
  for (const auto& t : touches) {
    const auto scrollViews = scrollViewsOf(t);
    // Once a scroll view owns the touch it alone follows it, and the contest below is skipped.
    auto owner = std::find_if(scrollViews.begin(), scrollViews.end(), [&](const auto& s) { return s->ownsTouch(t); });
    if (owner != scrollViews.end()) {
      (*owner)->trackTouchMoved(t);
      continue;
    }
    for (const auto& s : scrollViews) {
      // A running gesture in an inner view lies inside the content of the outer scroll views too,
      // so it holds all of those back.
      if (contentGestureRunning(t, s)) continue;
      // False means the scroll view has not taken the touch, so the next one out is tried. True
      // ends the contest: the others forget the touch and the content loses it.
      if (!s->trackTouchMoved(t)) continue;
      for (const auto& other : scrollViews)
        if (other != s) other->forgetTouch(t);
      // A pinch takes every finger it holds.
      for (const auto& a : UITouchSet(active_))
        if (a == t || s->ownsTouch(a)) takeFromContent(a, s, event);
      // A pinch without a drag leaves the surrounding swipes undecided.
      if (s->isDragging()) failSwipesAround(t, s);
      break;
    }
  }
  forEachView(touches, [&](const auto& v, const UITouchSet& set) { v->touchesMoved(set, event); });
}

void UITouchDispatcher::ended(const UITouchSet& touches) {
  const double now = Clock::now();
  auto event = makeEvent();
  forEachRecognizer(touches, [&](const auto& r, const UITouchSet& set) { r->deliverEnded(set, event); });
  // A finger that lifts before the delay is over is a quick tap: the content
  // hears it begin and end at once.
  UITouchSet late;
  for (const auto& t : touches) {
    // Also asks the scroll views around it, so even a quick tap can be kept from the content.
    if (t->view() && !t->deliveredToView() && !t->cancelledForView() && admitToContent(t, event)) {
      t->setDeliveredToView(true);
      late.push_back(t);
    }
  }
  // Sent before touchesEnded, so these views hear a begin and then an end in one pass.
  forEachView(late, [&](const auto& v, const UITouchSet& set) { v->touchesBegan(set, event); });
  forEachView(touches, [&](const auto& v, const UITouchSet& set) { v->touchesEnded(set, event); });
  for (const auto& t : touches)
    for (const auto& s : scrollViewsOf(t)) s->trackTouchEnded(t, false);
  if (!touches.empty()) {
    // Remembers the time, place and count of the last touch in the set, which began compares with
    // the next press.
    lastTapTime_ = now;
    lastTapPoint_ = touches.back()->windowLocation();
    lastTapCount_ = touches.back()->tapCount();
  }
  // Removed last, so the touches still count as down during the callbacks above.
  for (const auto& t : touches) std::erase(active_, t);
}

void UITouchDispatcher::cancelled(const UITouchSet& touches) {
  auto event = makeEvent();
  forEachRecognizer(touches, [&](const auto& r, const UITouchSet& set) { r->deliverCancelled(set, event); });
  // A view still waiting for its begin hears neither begin nor cancel.
  forEachView(touches, [&](const auto& v, const UITouchSet& set) { v->touchesCancelled(set, event); });
  for (const auto& t : touches)
    for (const auto& s : scrollViewsOf(t)) s->trackTouchEnded(t, true);
  for (const auto& t : touches) std::erase(active_, t);
  // A cancelled touch ends the tap series, so the next press counts as 1.
  lastTapTime_ = -1;
}
