/*
 * Collects a page's form controls into a list, shows their values as text inside the page, and
 * builds the request that a submission sends. attach walks the element tree once and copies each
 * control's type, name and starting value; from then on the copied value, not the page's
 * attribute, is what show displays and submission sends. Which form a control belongs to is not
 * stored but found by climbing its parents each time. Pointers to controls last only until the
 * next attach, which clears the list.
 */
#include "ui/WebForm.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <litehtml/el_text.h>

#include "foundation/TextEncoding.h"
#include "net/FormEncoding.h"
#include "ui/HTMLDocument.h"

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of UTF-8 text can be.
std::string formLowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A missing attribute and an empty one both give an empty string; callers that must tell them
// apart use hasAttr.
std::string attr(const litehtml::element::ptr& element, const char* name) {
  const char* value = element ? element->get_attr(name) : nullptr;
  return value ? value : "";
}
bool hasAttr(const litehtml::element::ptr& element, const char* name) {
  return element && element->get_attr(name) != nullptr;
}
std::string tagOf(const litehtml::element::ptr& element) {
  const char* tag = element ? element->get_tagName() : nullptr;
  return tag ? formLowercase(tag) : "";
}

void eachElement(const litehtml::element::ptr& element, const std::function<void(const litehtml::element::ptr&)>& f) {
  if (!element) return;
  // Visiting the element before its children gives document order, which the control list and the
  // submitted fields inherit.
  f(element);
  for (std::size_t i = 0, n = element->get_children_count(); i < n; ++i) eachElement(element->get_child(int(i)), f);
}

bool isInside(litehtml::element::ptr element, const litehtml::element::ptr& ancestor) {
  for (; element; element = element->parent())
    if (element == ancestor) return true;
  return false;
}

litehtml::element::ptr formOf(litehtml::element::ptr element) {
  for (; element; element = element->parent())
    if (tagOf(element) == "form") return element;
  return nullptr;
}

// The value a select sends: its selected option's, else its first option's.
std::string selectValue(const litehtml::element::ptr& select) {
  litehtml::element::ptr first, chosen;
  eachElement(select, [&](const litehtml::element::ptr& e) {
    if (tagOf(e) != "option") return;
    if (!first) first = e;
    if (!chosen && hasAttr(e, "selected")) chosen = e;
  });
  const auto option = chosen ? chosen : first;
  if (!option) return "";
  // An empty value attribute still counts and is sent as empty; the option's text stands in only
  // when the attribute is missing.
  if (hasAttr(option, "value")) return attr(option, "value");
  std::string text;
  option->get_text(text);
  return text;
}

}  // namespace

bool WebFormControl::isTextField() const {
  if (tag == "textarea") return true;
  return tag == "input" && (type == "text" || type == "password" || type == "email" || type == "search" ||
                            type == "tel" || type == "url" || type == "number");
}

bool WebFormControl::isSubmit() const {
  return (tag == "input" && (type == "submit" || type == "image")) || (tag == "button" && type == "submit");
}

void WebForm::attach(const litehtml::document::ptr& document) {
  document_ = document;
  controls_.clear();
  if (!document) return;
  eachElement(document->root(), [&](const litehtml::element::ptr& e) {
    const std::string tag = tagOf(e);
    if (tag != "input" && tag != "button" && tag != "textarea" && tag != "select") return;
    WebFormControl control;
    control.element = e;
    control.tag = tag;
    control.type = formLowercase(attr(e, "type"));
    // A button without a type submits its form, while an input without one is a text field.
    // Textareas and selects also get "text" here, so code that tests the type checks the tag as
    // well.
    if (control.type.empty()) control.type = tag == "button" ? "submit" : "text";
    control.name = attr(e, "name");
    if (tag == "textarea") {
      e->get_text(control.value);
    } else if (tag == "select") {
      control.value = selectValue(e);
    } else {
      control.value = attr(e, "value");
    }
    controls_.push_back(std::move(control));
  });
  // Runs after the walk has ended, because show removes and adds children in the tree being
  // walked. Buttons and selects keep the content the page gave them.
  for (auto& control : controls_) {
    if (control.tag == "input" || control.tag == "textarea") show(control);
  }
}

WebFormControl* WebForm::controlFor(const litehtml::element::ptr& element) {
  for (auto e = element; e; e = e->parent()) {
    for (auto& control : controls_)
      if (control.element == e) return &control;
  }
  return nullptr;
}

void WebForm::show(WebFormControl& control) {
  if (!document_ || !control.element) return;
  if (control.tag == "input" && (control.type == "hidden" || control.type == "checkbox" || control.type == "radio" ||
                                 control.type == "file"))
    return;
  std::string shown = control.value;
  if (control.isPassword()) {
    shown.clear();
    // Counts UTF-16 units rather than bytes: é takes two bytes in UTF-8 but gives one bullet.
    for (std::size_t i = 0, n = TextEncoding::toUtf16(control.value).size(); i < n; ++i) shown += "\xE2\x80\xA2";
  }
  // Tests for the attribute, not for an empty value, so a button whose page sets an empty value
  // does not get this label.
  if (control.tag == "input" && control.isSubmit() && !hasAttr(control.element, "value")) shown = "提交";
  // A no-break space keeps an empty field one line high.
  if (shown.empty()) shown = "\xC2\xA0";
  auto& element = *control.element;
  while (element.get_children_count() > 0) element.removeChild(element.get_child(0));
  auto text = std::make_shared<litehtml::el_text>(shown.c_str(), document_);
  element.appendChild(text);
  // Comes after appendChild because the text takes its font and other inherited styles from its
  // parent.
  text->parse_styles(false);
}

const WebFormControl& WebForm::submitterFor(const WebFormControl& field) const {
  const auto form = formOf(field.element);
  for (const auto& control : controls_)
    if (form && control.isSubmit() && isInside(control.element, form)) return control;
  return field;
}

std::optional<NSMutableURLRequest> WebForm::submission(const WebFormControl& submitter, const std::string& pageURL) const {
  const auto form = formOf(submitter.element);
  if (!form) return std::nullopt;
  HttpHeaders fields;
  for (const auto& control : controls_) {
    if (control.name.empty() || hasAttr(control.element, "disabled") || !isInside(control.element, form)) continue;
    if (control.tag == "button" || (control.tag == "input" && (control.isSubmit() || control.type == "button" ||
                                                              control.type == "reset"))) {
      // Of several buttons only the one used is sent. Comparing elements as well lets the caller
      // pass a copy of the control.
      if (&control != &submitter && control.element != submitter.element) continue;
    }
    if ((control.type == "checkbox" || control.type == "radio") && control.tag == "input") {
      if (!hasAttr(control.element, "checked")) continue;
      // A checked box without a value attribute sends "on"; an unchecked one sends nothing at all.
      fields.emplace_back(control.name, hasAttr(control.element, "value") ? control.value : "on");
      continue;
    }
    if (control.type == "file") continue;
    fields.emplace_back(control.name, control.value);
  }

  const std::string action = attr(form, "action");
  std::string target = action.empty() ? pageURL : HTMLDocument::resolveURL(pageURL, action);
  const std::string body = FormEncoding::urlEncoded(fields);
  const bool post = formLowercase(attr(form, "method")) == "post";
  NSMutableURLRequest request(post ? target : std::string());
  if (post) {
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(Data(body.begin(), body.end()));
  } else {
    // Drops the fragment and the old query: a target ending in /find?a=1#top with one field q set
    // to x ends in /find?q=x. When a mark is absent, find returns npos and substr keeps the whole
    // text.
    target = target.substr(0, target.find('#'));
    target = target.substr(0, target.find('?'));
    request.setURL(target + "?" + body);
  }
  return request;
}
