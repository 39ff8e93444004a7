/*
 * Models the on-screen keyboard as a visibility flag plus notifications. show() and hide() flip
 * the flag, post the "will" notification at once and schedule the "did" one for the end of the
 * slide. A generation counter makes outdated scheduled posts do nothing, and a hand-over count
 * holds back hides while first responder moves between inputs. Typing is passed to the key
 * window's first responder if it implements UIKeyInput.
 */
#include "ui/UITextInput.h"

#include "foundation/Clock.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace {
Json rectJson(CGRect r) {
  return Json{{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}
CGSize interfaceSize() {
  CGSize size = UIScreen::mainScreen().bounds().size;
  // The screen's bounds are taken as portrait, so landscape swaps the sides.
  if (UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication()->statusBarOrientation()))
    std::swap(size.width, size.height);
  return size;
}
}  // namespace

UIKeyboard& UIKeyboard::shared() {
  // Never deleted, so the scheduled callbacks that capture this stay valid.
  static UIKeyboard* keyboard = new UIKeyboard();
  return *keyboard;
}

double UIKeyboard::heightForOrientation(UIInterfaceOrientation orientation) {
  return UIInterfaceOrientationIsLandscape(orientation) ? kLandscapeHeight : kPortraitHeight;
}

CGRect UIKeyboard::shownFrame() {
  const CGSize s = interfaceSize();
  const double h = heightForOrientation(UIApplication::sharedApplication()->statusBarOrientation());
  // On a 320 by 480 portrait screen the top is at 480 - 216 = 264; hidden, it sits at 480, just
  // below the edge.
  return CGRectMake(0, s.height - h, s.width, h);
}

CGRect UIKeyboard::hiddenFrame() {
  const CGSize s = interfaceSize();
  const double h = heightForOrientation(UIApplication::sharedApplication()->statusBarOrientation());
  return CGRectMake(0, s.height, s.width, h);
}

CGRect UIKeyboard::frame() const { return visible_ ? shownFrame() : CGRectZero; }

void UIKeyboard::post(const char* name, CGRect begin, CGRect end) {
  Json info{{UIKeyboardFrameBeginUserInfoKey, rectJson(begin)},
            {UIKeyboardFrameEndUserInfoKey, rectJson(end)},
            {UIKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
            {UIKeyboardAnimationCurveUserInfoKey, static_cast<int>(UIViewAnimationCurveEaseInOut)}};
  NSNotificationCenter::defaultCenter().postNotificationName(name, nullptr, std::move(info));
}

void UIKeyboard::show() {
  // A show overrides a hide recorded earlier in the hand-over.
  hideRequestedDuringHandOver_ = false;
  if (visible_) return;
  // Set before posting, so observers that ask for frame() already get the shown one.
  visible_ = true;
  const unsigned generation = ++generation_;
  const CGRect begin = hiddenFrame(), end = shownFrame();
  post(UIKeyboardWillShowNotification, begin, end);
  NSRunLoop::main().scheduleAt(Clock::now() + kAnimationDuration, [this, generation, begin, end] {
    // If hide() ran 0.1 s into the slide, the generation has moved on and this post is skipped.
    if (generation_ == generation && visible_) post(UIKeyboardDidShowNotification, begin, end);
  });
}

void UIKeyboard::hide() {
  if (handOver_ > 0) {
    hideRequestedDuringHandOver_ = true;
    return;
  }
  if (!visible_) return;
  visible_ = false;
  const unsigned generation = ++generation_;
  const CGRect begin = shownFrame(), end = hiddenFrame();
  post(UIKeyboardWillHideNotification, begin, end);
  NSRunLoop::main().scheduleAt(Clock::now() + kAnimationDuration, [this, generation, begin, end] {
    if (generation_ == generation && !visible_) post(UIKeyboardDidHideNotification, begin, end);
  });
}

void UIKeyboard::endHandOver() {
  // The guard keeps an unmatched call from taking the count below zero.
  if (handOver_ > 0) --handOver_;
  if (handOver_ == 0 && hideRequestedDuringHandOver_) {
    hideRequestedDuringHandOver_ = false;
    // The recorded hide is carried out only if first responder didn't end up on another text
    // input.
    if (!currentInput()) hide();
  }
}

std::shared_ptr<UIKeyInput> UIKeyboard::currentInput() const {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return nullptr;
  // The cast gives null when the first responder is absent or takes no text.
  return std::dynamic_pointer_cast<UIKeyInput>(window->firstResponder());
}

bool UIKeyboard::typeText(const std::string& text) {
  auto input = currentInput();
  if (!input) return false;
  input->insertText(text);
  return true;
}

bool UIKeyboard::pressDelete() {
  auto input = currentInput();
  if (!input) return false;
  input->deleteBackward();
  return true;
}

std::optional<CGRect> UIKeyboard::frameFromUserInfo(const Json& userInfo, const char* key) {
  if (!userInfo.is_object()) return std::nullopt;
  auto it = userInfo.find(key);
  if (it == userInfo.end() || !it->is_object()) return std::nullopt;
  // A missing coordinate reads as 0; a missing or non-object frame has already returned nullopt.
  return CGRectMake(it->value("x", 0.0), it->value("y", 0.0), it->value("width", 0.0), it->value("height", 0.0));
}

void UIKeyboard::reset() {
  visible_ = false;
  handOver_ = 0;
  hideRequestedDuringHandOver_ = false;
  // Disarms the "did" posts still waiting in the run loop.
  ++generation_;
}
