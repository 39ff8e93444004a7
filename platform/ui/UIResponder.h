#pragma once
// UIResponder: the responder chain (views, their controllers, windows, the
// application), the first responder, touch hooks and target-less actions.
//
// Touch types: UITouch and UIEvent are only declared here; the interaction
// module (ui/UITouch.h, ui/UIEvent.h) defines them. Touch hooks take the
// touches as a UITouchSet (shared pointers, in the order the touches began)
// and the event as a shared pointer that may be null.
//
// Controllers: UIViewController derives from UIResponder. A view whose
// controller is set (UIView::setViewControllerResponder) answers that
// controller as its next responder; the controller answers its view's
// superview (its own override of nextResponder).

#include <memory>
#include <string>
#include <vector>

class UITouch;
class UIEvent;
class UIWindow;

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
 public:
  virtual ~UIResponder() = default;

  // The next object up the chain, or nullptr at its end.
  virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

  // First responder. The window this responder belongs to tracks it; a
  // responder without a window uses the application's key window.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Becomes first responder after the current one resigns; false when this
  // responder refuses, the current one refuses to resign, or no window exists.
  virtual bool becomeFirstResponder();
  // Gives up first responder status; false when it refuses.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // Touch hooks. The default passes each call to the next responder.
  virtual void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);
  virtual void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event);

  // Target-less actions: answers whether this responder handled `action`.
  // Override to handle actions by name; the default handles none.
  virtual bool performAction(const std::string& action, std::shared_ptr<UIResponder> sender) {
    (void)action;
    (void)sender;
    return false;
  }
  // Offers `action` to this responder, then to each next responder, until one
  // handles it. True when one did.
  bool tryToPerform(const std::string& action, std::shared_ptr<UIResponder> sender);

 protected:
  // The window that tracks this responder's first-responder status. Views
  // answer their window; the default is the application's key window.
  virtual std::shared_ptr<UIWindow> responderWindow() const;
};
