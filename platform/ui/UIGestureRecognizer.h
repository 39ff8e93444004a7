#pragma once
// UIGestureRecognizer: turns the touches of a view (and its subviews) into a
// gesture. Subclasses override the touch hooks and move `state` with
// setState(); the base class handles the delegate, failure requirements,
// exclusion of other recognizers sharing the touches, target actions and
// cancelling the view's own touches.
//
// State machine: Possible -> Began -> Changed* -> Ended | Cancelled for
// continuous gestures, Possible -> Recognized (== Ended) for discrete ones,
// and Possible -> Failed. A recognizer that recognizes while one it requires
// to fail is still undecided waits; it fires when that one fails and fails
// when that one recognizes. Terminal states go back to Possible (reset())
// once no finger of the gesture is down.
//
// Actions are callbacks (addTarget); each captures its owner weakly. The
// delegate is held weakly.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Geometry.h"
#include "ui/UIResponder.h"

class UIView;
class UIEvent;
class UITouch;
class UIGestureRecognizer;

enum UIGestureRecognizerState : int {
  UIGestureRecognizerStatePossible = 0,
  UIGestureRecognizerStateBegan = 1,
  UIGestureRecognizerStateChanged = 2,
  UIGestureRecognizerStateEnded = 3,
  UIGestureRecognizerStateCancelled = 4,
  UIGestureRecognizerStateFailed = 5,
  UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

// Optional methods answer as the platform does by default.
class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
  virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
    (void)recognizer;
    (void)touch;
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                              UIGestureRecognizer& other) {
    (void)recognizer;
    (void)other;
    return false;
  }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
 public:
  using Ptr = std::shared_ptr<UIGestureRecognizer>;
  using Action = std::function<void(UIGestureRecognizer& recognizer)>;

  UIGestureRecognizer() = default;
  virtual ~UIGestureRecognizer();
  UIGestureRecognizer(const UIGestureRecognizer&) = delete;
  UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

  // ---- Targets ----
  // Registers `action`; `owner` is an identity for removeTarget (may be null).
  void addTarget(const void* owner, Action action);
  // Removes `owner`'s actions (null: every action).
  void removeTarget(const void* owner);
  std::size_t targetCount() const { return targets_.size(); }

  // ---- State ----
  UIGestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  // Disabling a recognizer in progress cancels (or fails) it.
  void setEnabled(bool enabled);
  std::shared_ptr<UIView> view() const { return view_.lock(); }

  std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
  // Kept for callers. Touches reach the view as they happen; a recognizer
  // that recognizes with cancelsTouchesInView cancels them afterwards.
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
  bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
  void setDelaysTouchesEnded(bool on) { delaysTouchesEnded_ = on; }

  // This recognizer recognizes only after `other` has failed.
  void requireGestureRecognizerToFail(const Ptr& other);

  // ---- Location ----
  // The centroid of the gesture's touches in `view` (nullptr: window).
  virtual CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
  CGPoint locationOfTouch(std::size_t index, const std::shared_ptr<UIView>& view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }

  // ---- Subclass hooks ----
  virtual void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  // Back to Possible; subclasses clear their gesture state (call the base).
  virtual void reset();
  // Moves the state machine (subclasses). Illegal moves are ignored.
  void setState(UIGestureRecognizerState state);

  // ---- Touch delivery (UITouchDispatcher) ----
  bool wantsTouch(const UITouch& touch);
  void deliverBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  void deliverMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  void deliverEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  void deliverCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  // Whether it is waiting for a required recognizer to fail.
  bool isWaitingForFailure() const { return pendingState_ != UIGestureRecognizerStatePossible; }

  // ---- View attachment (UIView::addGestureRecognizer) ----
  void attachToView(const std::shared_ptr<UIView>& view) { view_ = view; }

 protected:
  // The touches of the gesture that are still down.
  const UITouchSet& activeTouches() const { return touches_; }
  bool isActiveState() const {
    return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged;
  }
  bool isTerminalState() const {
    return state_ == UIGestureRecognizerStateEnded || state_ == UIGestureRecognizerStateCancelled ||
           state_ == UIGestureRecognizerStateFailed;
  }

 private:
  struct Target {
    const void* owner = nullptr;
    Action action;
  };
  void enterState(UIGestureRecognizerState state);
  void fireActions();
  void excludeOthers();
  void cancelViewTouches();
  void requirementFailed();
  void requirementRecognized();
  bool requirementsUndecided() const;
  bool anyRequirementRecognized() const;
  void resetIfIdle();
  bool canRecognizeSimultaneously(UIGestureRecognizer& other);

  UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
  UIGestureRecognizerState pendingState_ = UIGestureRecognizerStatePossible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  bool delaysTouchesEnded_ = true;
  std::weak_ptr<UIView> view_;
  std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
  std::vector<Target> targets_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> required_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> dependents_;
  UITouchSet touches_;
  CGPoint lastLocation_{};
  // Took part in the current touch sequence (cleared by reset).
  bool involved_ = false;
};
