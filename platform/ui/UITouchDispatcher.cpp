#include "ui/UITouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "ui/UIApplication.h"
#include "ui/UIEvent.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIScrollView.h"
#include "ui/UITouch.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace {
constexpr double kTapInterval = 0.35;
constexpr double kTapSlop = 20.0;

std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersFor(const std::shared_ptr<UIView>& hit) {
  std::vector<std::shared_ptr<UIGestureRecognizer>> out;
  for (auto v = hit; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) out.push_back(r);
  }
  return out;
}

// Groups touches by recognizer so each recognizer hears one call per phase.
template <class Fn>
void forEachRecognizer(const UITouchSet& touches, Fn fn) {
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

// Groups touches by hit view for the responder hooks.
template <class Fn>
void forEachView(const UITouchSet& touches, Fn fn) {
  std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> groups;
  for (const auto& t : touches) {
    auto v = t->view();
    if (!v || t->cancelledForView()) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == v; });
    if (it == groups.end()) groups.push_back({v, {t}});
    else it->second.push_back(t);
  }
  for (auto& [v, set] : groups) fn(v, set);
}
}  // namespace

UITouchDispatcher& UITouchDispatcher::shared() {
  static UITouchDispatcher* dispatcher = new UITouchDispatcher();
  return *dispatcher;
}

void UITouchDispatcher::reset() {
  active_.clear();
  lastTapTime_ = -1;
  lastTapCount_ = 0;
}

std::shared_ptr<UIEvent> UITouchDispatcher::makeEvent() const {
  auto event = std::make_shared<UIEvent>(UIEventTypeTouches);
  event->setTimestamp(Clock::now());
  event->setAllTouches(active_);
  return event;
}

UITouchSet UITouchDispatcher::touchesBegan(const std::shared_ptr<UIWindow>& window, const std::vector<CGPoint>& points) {
  UITouchSet began;
  if (!window) return began;
  const double now = Clock::now();
  const bool ignoring = UIApplication::sharedApplication()->isIgnoringInteractionEvents();
  for (const CGPoint p : points) {
    auto touch = std::make_shared<UITouch>();
    touch->setPhase(UITouchPhaseBegan);
    touch->setTimestamp(now);
    touch->setWindow(window);
    touch->setInitialLocation(p);
    int tapCount = 1;
    if (lastTapTime_ >= 0 && now - lastTapTime_ <= kTapInterval &&
        std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kTapSlop)
      tapCount = lastTapCount_ + 1;
    touch->setTapCount(tapCount);
    if (!ignoring) {
      auto event = std::make_shared<UIEvent>(UIEventTypeTouches);
      if (auto hit = window->hitTest(p, event)) {
        touch->setView(hit);
        std::vector<std::weak_ptr<UIGestureRecognizer>> accepted;
        for (const auto& r : recognizersFor(hit)) {
          if (r->wantsTouch(*touch)) accepted.push_back(r);
        }
        touch->setGestureRecognizers(std::move(accepted));
      }
    }
    active_.push_back(touch);
    began.push_back(touch);
  }
  auto event = makeEvent();
  forEachRecognizer(began, [&](const auto& r, const UITouchSet& set) { r->deliverBegan(set, event); });
  forEachView(began, [&](const auto& v, const UITouchSet& set) {
    // A scroll view holding the view may keep the touches from its content.
    if (!UIScrollView::contentTouchesShouldBegin(set, event, v)) {
      for (const auto& t : set) t->setCancelledForView(true);
      return;
    }
    for (const auto& t : set) t->setDeliveredToView(true);
    v->touchesBegan(set, event);
  });
  return began;
}

void UITouchDispatcher::touchesMoved(const UITouchSet& touches, const std::vector<CGPoint>& points) {
  const double now = Clock::now();
  for (std::size_t i = 0; i < touches.size() && i < points.size(); ++i) {
    touches[i]->moveTo(points[i]);
    touches[i]->setPhase(UITouchPhaseMoved);
    touches[i]->setTimestamp(now);
  }
  deliver(touches, Phase::Moved);
}

void UITouchDispatcher::touchesEnded(const UITouchSet& touches) {
  const double now = Clock::now();
  for (const auto& t : touches) {
    t->setPhase(UITouchPhaseEnded);
    t->setTimestamp(now);
  }
  deliver(touches, Phase::Ended);
  if (!touches.empty()) {
    lastTapTime_ = now;
    lastTapPoint_ = touches.back()->windowLocation();
    lastTapCount_ = touches.back()->tapCount();
  }
  for (const auto& t : touches) std::erase(active_, t);
}

void UITouchDispatcher::touchesCancelled(const UITouchSet& touches) {
  for (const auto& t : touches) t->setPhase(UITouchPhaseCancelled);
  deliver(touches, Phase::Cancelled);
  for (const auto& t : touches) std::erase(active_, t);
  lastTapTime_ = -1;
}

void UITouchDispatcher::deliver(const UITouchSet& touches, Phase phase) {
  auto event = makeEvent();
  forEachRecognizer(touches, [&](const auto& r, const UITouchSet& set) {
    switch (phase) {
      case Phase::Moved: r->deliverMoved(set, event); break;
      case Phase::Ended: r->deliverEnded(set, event); break;
      case Phase::Cancelled: r->deliverCancelled(set, event); break;
    }
  });
  forEachView(touches, [&](const auto& v, const UITouchSet& set) {
    switch (phase) {
      case Phase::Moved: v->touchesMoved(set, event); break;
      case Phase::Ended: v->touchesEnded(set, event); break;
      case Phase::Cancelled: v->touchesCancelled(set, event); break;
    }
  });
}
