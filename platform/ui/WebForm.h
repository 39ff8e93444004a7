#pragma once
// The form controls of a laid-out page: their values, what they show, and
// the request a submission sends.
//
// Text and password fields show their value (a password as one bullet per
// character) as a text child the layout engine lays out inside the control,
// so the page's own style for the control applies to it. Submission sends
// the successful controls of the form in document order, URL-encoded: GET
// replaces the action's query, POST sends them as the body. Controls are
// never run by scripts.

#include <litehtml.h>

#include <optional>
#include <string>
#include <vector>

#include "net/NSURLRequest.h"

struct WebFormControl {
  litehtml::element::ptr element;
  std::string tag;    // "input", "button", "textarea", "select"
  std::string type;   // lower case; "text" for fields without one
  std::string name;
  std::string value;  // the current value (typed, or from the page)

  bool isTextField() const;  // text, password, email, search... and textarea
  bool isSubmit() const;     // a submit input or button
  bool isPassword() const { return type == "password"; }
};

class WebForm {
 public:
  // Finds the page's controls, in document order, and shows their values.
  void attach(const litehtml::document::ptr& document);
  std::vector<WebFormControl>& controls() { return controls_; }
  const std::vector<WebFormControl>& controls() const { return controls_; }
  // The control for an element or any element inside it.
  WebFormControl* controlFor(const litehtml::element::ptr& element);
  // Shows a control's value again after it changed.
  void show(WebFormControl& control);

  // The control a return key in `field` submits with: the first submit
  // control of its form, else the field itself.
  const WebFormControl& submitterFor(const WebFormControl& field) const;

  // The request that submitting `submitter`'s form sends (the submitter's
  // own name and value included when it has a name); `pageURL` resolves
  // the action. Nothing when the control is in no form.
  std::optional<NSMutableURLRequest> submission(const WebFormControl& submitter, const std::string& pageURL) const;

 private:
  litehtml::document::ptr document_;
  std::vector<WebFormControl> controls_;
};
