#pragma once
// The view a web view draws its page in, inside its scroll view: as large as
// the page, drawing only the part the scroll view shows. A finger on a link
// or button shows it pressed; lifting it there follows the link or submits
// the form; a tap on a text field focuses it and the keyboard types into it
// (the view is then the first responder); return submits the field's form.

#include <functional>
#include <memory>
#include <string>

#include "ui/UITextInput.h"
#include "ui/UIView.h"

class WebPage;
struct WebFormControl;

class WebPageView : public UIView, public UIKeyInput {
 public:
  using Ptr = std::shared_ptr<WebPageView>;
  static Ptr create(CGRect frame = CGRectZero) { return makeView<WebPageView>(frame); }
  explicit WebPageView(CGRect frame = CGRectZero);

  void setPage(std::shared_ptr<WebPage> page);
  // The same page made again: a focused field stays focused, the keyboard up.
  void replacePage(std::shared_ptr<WebPage> page);
  const std::shared_ptr<WebPage>& page() const { return page_; }

  // What a finger asks of the web view.
  std::function<void(const std::string& url)> onLink;
  std::function<void(const WebFormControl& submitter)> onSubmit;
  // The page's size may have changed (typing, focus).
  std::function<void()> onPageChanged;

  void drawRect(CGRect rect) override;
  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) override {}

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // ---- UIKeyInput ----
  bool hasText() const override;
  void insertText(const std::string& text) override;
  void deleteBackward() override;

 private:
  void changed();
  std::shared_ptr<WebPage> page_;
};
