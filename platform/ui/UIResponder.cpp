/*
 * Moves first responder status between responders through the window that records it, and passes
 * unhandled touches and actions along nextResponder. The status is held by the window, not by a
 * flag here, so each check compares the window's pointer with this object.
 */
#include "ui/UIResponder.h"

#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

std::shared_ptr<UIWindow> UIResponder::responderWindow() const {
  return UIApplication::sharedApplication()->keyWindow();
}

bool UIResponder::isFirstResponder() const {
  auto window = responderWindow();
  return window && window->firstResponder().get() == this;
}

bool UIResponder::becomeFirstResponder() {
  auto window = responderWindow();
  if (!window) return false;
  auto current = window->firstResponder();
  // Already being first responder succeeds without asking canBecomeFirstResponder again.
  if (current.get() == this) return true;
  if (!canBecomeFirstResponder()) return false;
  // The old responder must give way before the window's record changes; a refusal leaves it in
  // place.
  if (current) {
    if (!current->canResignFirstResponder()) return false;
    if (!current->resignFirstResponder()) return false;
  }
  window->setFirstResponder(shared_from_this());
  return true;
}

bool UIResponder::resignFirstResponder() {
  if (!canResignFirstResponder()) return false;
  auto window = responderWindow();
  // Clears the window's record just when it names this object, so a call from another responder
  // cannot drop the current one. That call still returns true.
  if (window && window->firstResponder().get() == this) window->setFirstResponder(nullptr);
  return true;
}

void UIResponder::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  // A chain that ends here drops the touch.
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool UIResponder::tryToPerform(const std::string& action, std::shared_ptr<UIResponder> sender) {
  // Guard against a chain that loops back on itself.
  int hops = 0;
  for (std::shared_ptr<UIResponder> r = shared_from_this(); r && hops < 10000; r = r->nextResponder(), ++hops) {
    if (r->performAction(action, sender)) return true;
  }
  return false;
}
