/*
 * Shows one page, hands touches and typed text on to it, and keeps the keyboard in step with the
 * page's focused control. A touch presses the page and is then released or cancelled; its end may
 * focus a text field, submit a form or follow a link. The last two are left to the onSubmit and
 * onLink callbacks, while edits and focus changes are reported through onPageChanged.
 */
#include "ui/WebPageView.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "ui/UITouch.h"
#include "ui/WebPage.h"

WebPageView::WebPageView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::clearColor());
}

void WebPageView::setPage(std::shared_ptr<WebPage> page) {
  // Has to come before the swap: resigning clears the focus of whatever page_ holds, and that must
  // still be the old page.
  if (isFirstResponder()) resignFirstResponder();
  page_ = std::move(page);
  setNeedsDisplay();
}

void WebPageView::replacePage(std::shared_ptr<WebPage> page) {
  page_ = std::move(page);
  // Tested after the swap, so the keyboard stays up when the new page brings a focused control of
  // its own.
  if (isFirstResponder() && (!page_ || !page_->focusedControl())) resignFirstResponder();
  setNeedsDisplay();
}

void WebPageView::changed() {
  setNeedsDisplay();
  if (onPageChanged) onPageChanged();
}

void WebPageView::drawRect(CGRect rect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!page_ || !context) return;
  double x0, y0, x1, y1;
  cairo_clip_extents(context->cairo(), &x0, &y0, &x1, &y1);
  const CGRect visible = CGRectIntersection(rect, CGRectMake(x0, y0, x1 - x0, y1 - y0));
  if (CGRectIsEmpty(visible)) return;
  page_->draw(context, visible);
}

void WebPageView::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  if (!page_ || touches.empty()) return;
  if (page_->press(touches.front()->locationInView(sharedView()))) setNeedsDisplay();
}

void WebPageView::touchesCancelled(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  if (page_ && page_->cancelPress()) setNeedsDisplay();
}

void WebPageView::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  if (!page_ || touches.empty()) return;
  // The view and the page are held until the end because the callbacks below may let go of either,
  // while `control` is a plain pointer obtained from the page.
  const auto keepAlive = sharedView();
  const auto page = page_;
  const CGPoint point = touches.front()->locationInView(sharedView());
  WebFormControl* control = page->controlAt(point);
  const std::string link = page->releaseOnLink(point);
  setNeedsDisplay();
  if (control && control->isTextField()) {
    // The focus is set first, since canBecomeFirstResponder() holds only while the page has a
    // focused control.
    page->focus(control);
    becomeFirstResponder();
    changed();
    return;
  }
  if (isFirstResponder()) resignFirstResponder();
  if (control && control->isSubmit()) {
    const WebFormControl submitter = *control;
    if (onSubmit) onSubmit(submitter);
    return;
  }
  if (!link.empty() && onLink) onLink(link);
}

bool WebPageView::canBecomeFirstResponder() const { return page_ && page_->focusedControl(); }

bool WebPageView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  UIKeyboard::shared().beginHandOver();
  const bool became = UIView::becomeFirstResponder();
  UIKeyboard::shared().endHandOver();
  if (became) UIKeyboard::shared().show();
  return became;
}

bool WebPageView::resignFirstResponder() {
  if (!isFirstResponder()) return UIView::resignFirstResponder();
  // A refusal leaves both the keyboard and the page's focus as they were.
  if (!UIView::resignFirstResponder()) return false;
  UIKeyboard::shared().hide();
  if (page_) page_->focus(nullptr);
  changed();
  return true;
}

bool WebPageView::hasText() const {
  return page_ && page_->focusedControl() && !page_->focusedControl()->value.empty();
}

void WebPageView::insertText(const std::string& text) {
  if (!page_ || !page_->focusedControl()) return;
  if (text == "\n" && page_->focusedControl()->tag != "textarea") {
    // Looked up and copied before resigning, which clears the focus it is found from.
    const WebFormControl submitter = page_->form().submitterFor(*page_->focusedControl());
    const auto keepAlive = sharedView();
    resignFirstResponder();
    if (onSubmit) onSubmit(submitter);
    return;
  }
  page_->insertText(text);
  changed();
}

void WebPageView::deleteBackward() {
  if (page_ && page_->deleteBackward()) changed();
}
