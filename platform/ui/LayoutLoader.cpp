/*
 * Turns JSON layout documents into trees of views, wiring them to an optional owner object. A
 * process-wide registry, guarded by one mutex, maps class names to a factory, a property setter
 * and a superclass name, and the built-in classes are entered when the registry is first needed.
 * Loading finds the file by name, parses it, collects the owner's outlets and actions, then builds
 * each top-level entry recursively. Properties are offered to the class's setter, then up the
 * superclass names, and last to the setter for plain views. Unknown properties and unresolved
 * outlets are logged and skipped, while a malformed entry or an unknown class fails the whole
 * load.
 */
#include "ui/LayoutLoader.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "graphics/UIImage.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UIPageControl.h"
#include "ui/UIPickerView.h"
#include "ui/UIScrollView.h"
#include "ui/UISearchBar.h"
#include "ui/UISlider.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIToolbar.h"

namespace {

// What the registry knows of one class name. The setter returns true when it has taken a key and
// false to pass it on, and it may be null when a class adds no keys of its own. The superclass is
// another registry name, looked up only when a property is applied, so classes can be registered
// in any order.
struct ClassEntry {
  LayoutLoader::Factory factory;
  LayoutLoader::PropertySetter setter;
  std::string superclass;
};

// The mutex guards the three other fields. It is not recursive, so code holding it must not call
// registerClass, isClassRegistered or a stored factory or setter that could do so.
struct Registry {
  std::mutex mutex;
  std::map<std::string, ClassEntry> classes;
  std::vector<std::filesystem::path> directories;
  bool builtinsDone = false;
};

// The registry is allocated once and never deleted, so it outlives static destructors that might
// still use it at exit.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

// Removes the trailing colons of a selector-style name, so "save:" and "save" both become "save".
// Owner bindings and layout actions both go through here, which is what lets the two spellings
// match.
std::string stripColon(std::string name) {
  while (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

bool isNumber(const Json& v) { return v.is_number(); }

// Accepts the enum's raw integer or one of the names below. Anything else, a misspelt name
// included, gives scale-to-fill.
UIViewContentMode contentModeFrom(const Json& v) {
  if (v.is_number_integer()) return static_cast<UIViewContentMode>(v.get<int>());
  static const std::map<std::string, UIViewContentMode> names = {
      {"scaleToFill", UIViewContentModeScaleToFill}, {"scaleAspectFit", UIViewContentModeScaleAspectFit},
      {"scaleAspectFill", UIViewContentModeScaleAspectFill}, {"redraw", UIViewContentModeRedraw},
      {"center", UIViewContentModeCenter}, {"top", UIViewContentModeTop}, {"bottom", UIViewContentModeBottom},
      {"left", UIViewContentModeLeft}, {"right", UIViewContentModeRight}, {"topLeft", UIViewContentModeTopLeft},
      {"topRight", UIViewContentModeTopRight}, {"bottomLeft", UIViewContentModeBottomLeft},
      {"bottomRight", UIViewContentModeBottomRight}};
  if (v.is_string()) {
    auto it = names.find(v.get<std::string>());
    if (it != names.end()) return it->second;
  }
  return UIViewContentModeScaleToFill;
}

// The last stop of applyProperty, reached when no registered setter took the key. A key with a
// value of the wrong JSON type, such as "hidden": "yes", returns false and ends up in the log as
// ignored. "backgroundColor" and "contentMode" are taken whatever their value, because their
// converters have an answer for bad input.
bool applyViewProperty(UIView& view, const std::string& key, const Json& v) {
  if (key == "backgroundColor") view.setBackgroundColor(LayoutLoader::colorFromJson(v));
  else if (key == "hidden" && v.is_boolean()) view.setHidden(v.get<bool>());
  else if (key == "alpha" && isNumber(v)) view.setAlpha(v.get<double>());
  else if (key == "opaque" && v.is_boolean()) view.setOpaque(v.get<bool>());
  else if (key == "clipsToBounds" && v.is_boolean()) view.setClipsToBounds(v.get<bool>());
  else if (key == "userInteractionEnabled" && v.is_boolean()) view.setUserInteractionEnabled(v.get<bool>());
  else if (key == "multipleTouchEnabled" && v.is_boolean()) view.setMultipleTouchEnabled(v.get<bool>());
  else if (key == "autoresizingMask" && v.is_number_integer()) view.setAutoresizingMask(v.get<unsigned>());
  else if (key == "contentMode") view.setContentMode(contentModeFrom(v));
  else return false;
  return true;
}

// Takes a raw integer, "center" or "right"; everything else, "left" included, falls to left
// alignment.
NSTextAlignment alignmentFrom(const Json& v) {
  if (v.is_number_integer()) return static_cast<NSTextAlignment>(v.get<int>());
  const std::string s = v.is_string() ? v.get<std::string>() : "";
  if (s == "center") return NSTextAlignmentCenter;
  if (s == "right") return NSTextAlignmentRight;
  return NSTextAlignmentLeft;
}

// ---- Value readers of the built-in setters ----

std::optional<CGSize> sizeFrom(const Json& v) {
  // Exactly two numbers are needed. An empty result makes the calling setter refuse the key, so a
  // malformed size is logged instead of being applied as zero.
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    return CGSize{v[0].get<double>(), v[1].get<double>()};
  return std::nullopt;
}

// [top, left, bottom, right]
std::optional<UIEdgeInsets> insetsFrom(const Json& v) {
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  // Each element is checked before conversion, because get<double> on a non-numeric value throws.
  // [10, 0, 20, 0] gives a top inset of 10 and a bottom inset of 20.
  for (const auto& n : v)
    if (!n.is_number()) return std::nullopt;
  return UIEdgeInsets{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

// Shared reader for enum properties: integers pass through as raw values, known names are mapped,
// and the rest gives the fallback. With the table's separator names and fallback 1, "none" gives
// 0, "singleLine" gives 1 and "dotted" gives 1. The callers treat the key as handled in each case,
// so a misspelt name produces no warning.
int enumFrom(const Json& v, const std::map<std::string, int>& names, int fallback) {
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_string()) {
    auto it = names.find(v.get<std::string>());
    if (it != names.end()) return it->second;
  }
  return fallback;
}

UIBarStyle barStyleFrom(const Json& v) {
  return static_cast<UIBarStyle>(enumFrom(
      v, {{"default", UIBarStyleDefault}, {"black", UIBarStyleBlack}, {"blackTranslucent", UIBarStyleBlackTranslucent}},
      UIBarStyleDefault));
}

UIKeyboardType keyboardTypeFrom(const Json& v) {
  return static_cast<UIKeyboardType>(enumFrom(
      v, {{"default", UIKeyboardTypeDefault}, {"asciiCapable", UIKeyboardTypeASCIICapable},
          {"numbersAndPunctuation", UIKeyboardTypeNumbersAndPunctuation}, {"url", UIKeyboardTypeURL},
          {"numberPad", UIKeyboardTypeNumberPad}, {"phonePad", UIKeyboardTypePhonePad},
          {"emailAddress", UIKeyboardTypeEmailAddress}, {"decimalPad", UIKeyboardTypeDecimalPad}},
      UIKeyboardTypeDefault));
}

UIReturnKeyType returnKeyFrom(const Json& v) {
  return static_cast<UIReturnKeyType>(enumFrom(
      v, {{"default", UIReturnKeyDefault}, {"go", UIReturnKeyGo}, {"next", UIReturnKeyNext},
          {"search", UIReturnKeySearch}, {"send", UIReturnKeySend}, {"done", UIReturnKeyDone}},
      UIReturnKeyDefault));
}

// Registers scroll views, tables, cells and pickers. The style variants of tables and cells are
// separate registry entries, because their style is an argument of create and has to be known
// before the view exists.
void registerScrollingClasses() {
  LayoutLoader::registerClass("UIScrollView", [] { return UIScrollView::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    // The downcast is unchecked. applyProperty reaches this setter for each class whose superclass
    // chain names UIScrollView, such as UITableView and UITextView, so a class may name it as
    // superclass only if its factory makes a UIScrollView. The same rule holds for the casts in
    // the other setters.
    auto& sv = static_cast<UIScrollView&>(view);
    // The flag is also false for a value that is not a boolean, so the branches below still test
    // is_boolean. Without that test "bounces": 1 would quietly turn bouncing off.
    const bool flag = v.is_boolean() && v.get<bool>();
    // The reader is called once as a test and again for the value. If it yields nothing, the chain
    // runs on to the final return false and the key is reported as ignored.
    if (key == "contentSize" && sizeFrom(v)) sv.setContentSize(*sizeFrom(v));
    else if (key == "contentInset" && insetsFrom(v)) sv.setContentInset(*insetsFrom(v));
    else if (key == "pagingEnabled" && v.is_boolean()) sv.setPagingEnabled(flag);
    else if (key == "scrollEnabled" && v.is_boolean()) sv.setScrollEnabled(flag);
    else if (key == "bounces" && v.is_boolean()) sv.setBounces(flag);
    else if (key == "alwaysBounceVertical" && v.is_boolean()) sv.setAlwaysBounceVertical(flag);
    else if (key == "alwaysBounceHorizontal" && v.is_boolean()) sv.setAlwaysBounceHorizontal(flag);
    else if (key == "showsHorizontalScrollIndicator" && v.is_boolean()) sv.setShowsHorizontalScrollIndicator(flag);
    else if (key == "showsVerticalScrollIndicator" && v.is_boolean()) sv.setShowsVerticalScrollIndicator(flag);
    else if (key == "scrollsToTop" && v.is_boolean()) sv.setScrollsToTop(flag);
    else if (key == "minimumZoomScale" && isNumber(v)) sv.setMinimumZoomScale(v.get<double>());
    else if (key == "maximumZoomScale" && isNumber(v)) sv.setMaximumZoomScale(v.get<double>());
    else return false;
    return true;
  });
  // The table style is fixed at creation: a view entry chooses it with
  // "style" ("plain" or "grouped").
  auto tableSetter = [](UIView& view, const std::string& key, const Json& v) {
    // Keys not listed here return false and go on to the UIScrollView setter through the
    // superclass name given at registration.
    auto& tv = static_cast<UITableView&>(view);
    if (key == "rowHeight" && isNumber(v)) tv.setRowHeight(v.get<double>());
    else if (key == "sectionHeaderHeight" && isNumber(v)) tv.setSectionHeaderHeight(v.get<double>());
    else if (key == "sectionFooterHeight" && isNumber(v)) tv.setSectionFooterHeight(v.get<double>());
    else if (key == "separatorColor") tv.setSeparatorColor(LayoutLoader::colorFromJson(v));
    else if (key == "separatorStyle")
      tv.setSeparatorStyle(static_cast<UITableViewCellSeparatorStyle>(enumFrom(v, {{"none", 0}, {"singleLine", 1}}, 1)));
    else if (key == "allowsSelection" && v.is_boolean()) tv.setAllowsSelection(v.get<bool>());
    else if (key == "allowsSelectionDuringEditing" && v.is_boolean()) tv.setAllowsSelectionDuringEditing(v.get<bool>());
    else return false;
    return true;
  };
  LayoutLoader::registerClass("UITableView", [] { return UITableView::create(CGRectZero, UITableViewStylePlain); },
                              tableSetter, "UIScrollView");
  // A variant has no setter of its own and names the base class as superclass, so its properties
  // run through tableSetter and then the scroll view's setter. A new style needs only another
  // entry of this form.
  LayoutLoader::registerClass("UITableView.plain", [] { return UITableView::create(CGRectZero, UITableViewStylePlain); },
                              nullptr, "UITableView");
  LayoutLoader::registerClass("UITableView.grouped",
                              [] { return UITableView::create(CGRectZero, UITableViewStyleGrouped); }, nullptr,
                              "UITableView");

  auto cellSetter = [](UIView& view, const std::string& key, const Json& v) {
    auto& cell = static_cast<UITableViewCell&>(view);
    // These keys are shortcuts into the cell's own labels; further views of a cell come from the
    // entry's "subviews" and are placed in its content view by buildView.
    if (key == "reuseIdentifier" && v.is_string()) cell.setReuseIdentifier(v.get<std::string>());
    else if (key == "text" && v.is_string()) cell.textLabel()->setText(v.get<std::string>());
    else if (key == "detailText" && v.is_string()) {
      // The detail label can be null. The text is then dropped without a warning, since the key
      // still counts as handled.
      if (auto detail = cell.detailTextLabel()) detail->setText(v.get<std::string>());
    } else if (key == "selectionStyle")
      cell.setSelectionStyle(static_cast<UITableViewCellSelectionStyle>(
          enumFrom(v, {{"none", 0}, {"blue", 1}, {"gray", 2}}, UITableViewCellSelectionStyleBlue)));
    else if (key == "accessoryType")
      cell.setAccessoryType(static_cast<UITableViewCellAccessoryType>(enumFrom(
          v, {{"none", 0}, {"disclosureIndicator", 1}, {"detailDisclosureButton", 2}, {"checkmark", 3}}, 0)));
    else return false;
    return true;
  };
  // The first member of each pair becomes the suffix of a registry name: "value1" is registered as
  // "UITableViewCell.value1", which an entry selects with "style": "value1".
  const std::pair<const char*, UITableViewCellStyle> cellStyles[] = {{"default", UITableViewCellStyleDefault},
                                                                      {"value1", UITableViewCellStyleValue1},
                                                                      {"value2", UITableViewCellStyleValue2},
                                                                      {"subtitle", UITableViewCellStyleSubtitle}};
  LayoutLoader::registerClass("UITableViewCell", [] { return UITableViewCell::create(UITableViewCellStyleDefault, ""); },
                              cellSetter);
  for (const auto& [name, style] : cellStyles) {
    // A structured binding cannot be captured by name in a C++17 lambda, so the style is copied
    // into an ordinary variable first. The factory keeps that value after the loop and the array
    // are gone.
    const UITableViewCellStyle cellStyle = style;
    LayoutLoader::registerClass(std::string("UITableViewCell.") + name,
                                [cellStyle] { return UITableViewCell::create(cellStyle, ""); }, nullptr,
                                "UITableViewCell");
  }

  LayoutLoader::registerClass("UIPickerView", [] { return UIPickerView::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& picker = static_cast<UIPickerView&>(view);
    if (key == "showsSelectionIndicator" && v.is_boolean()) picker.setShowsSelectionIndicator(v.get<bool>());
    else return false;
    return true;
  });
}

// The classes registered with "UIControl" as superclass also take its "enabled", "selected" and
// "highlighted" keys, which their own setters turn down. The activity indicator is registered
// without it.
void registerValueControls() {
  LayoutLoader::registerClass("UISwitch", [] { return UISwitch::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& sw = static_cast<UISwitch&>(view);
    if (key == "on" && v.is_boolean()) sw.setOn(v.get<bool>());
    else if (key == "onTintColor") sw.setOnTintColor(LayoutLoader::colorFromJson(v));
    else return false;
    return true;
  }, "UIControl");
  LayoutLoader::registerClass("UISlider", [] { return UISlider::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& slider = static_cast<UISlider&>(view);
    // Bounds first in a file are not guaranteed: each setter keeps the value inside them.
    if (key == "minimumValue" && isNumber(v)) slider.setMinimumValue(v.get<float>());
    else if (key == "maximumValue" && isNumber(v)) slider.setMaximumValue(v.get<float>());
    else if (key == "value" && isNumber(v)) slider.setValue(v.get<float>());
    else if (key == "continuous" && v.is_boolean()) slider.setContinuous(v.get<bool>());
    else return false;
    return true;
  }, "UIControl");
  LayoutLoader::registerClass("UIActivityIndicatorView", [] { return UIActivityIndicatorView::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& spinner = static_cast<UIActivityIndicatorView&>(view);
    // This "style" is read from inside the entry's "properties". A "style" placed directly on the
    // entry is a different thing: buildView would look for a class named
    // "UIActivityIndicatorView.gray", find none and log a warning.
    if (key == "style")
      spinner.setActivityIndicatorViewStyle(static_cast<UIActivityIndicatorViewStyle>(
          enumFrom(v, {{"whiteLarge", 0}, {"white", 1}, {"gray", 2}}, UIActivityIndicatorViewStyleWhite)));
    else if (key == "hidesWhenStopped" && v.is_boolean()) spinner.setHidesWhenStopped(v.get<bool>());
    else if (key == "color") spinner.setColor(LayoutLoader::colorFromJson(v));
    else if (key == "animating" && v.is_boolean()) {
      // The value is carried out as a command, so false actively stops the spinner.
      if (v.get<bool>()) spinner.startAnimating();
      else spinner.stopAnimating();
    } else return false;
    return true;
  });
  LayoutLoader::registerClass("UIPageControl", [] { return UIPageControl::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& pages = static_cast<UIPageControl&>(view);
    if (key == "numberOfPages" && v.is_number_integer()) pages.setNumberOfPages(v.get<long>());
    else if (key == "currentPage" && v.is_number_integer()) pages.setCurrentPage(v.get<long>());
    else if (key == "hidesForSinglePage" && v.is_boolean()) pages.setHidesForSinglePage(v.get<bool>());
    else if (key == "pageIndicatorTintColor") pages.setPageIndicatorTintColor(LayoutLoader::colorFromJson(v));
    else if (key == "currentPageIndicatorTintColor") pages.setCurrentPageIndicatorTintColor(LayoutLoader::colorFromJson(v));
    else return false;
    return true;
  }, "UIControl");
}

// Navigation bars and toolbars take the same layout properties.
template <typename Bar>
bool applyBarProperty(UIView& view, const std::string& key, const Json& v) {
  // Bar must be the type made by the factory this function is registered with, because the cast is
  // unchecked. The template is instantiated once for each of the two bar classes and passed as an
  // ordinary setter.
  auto& bar = static_cast<Bar&>(view);
  if (key == "barStyle") bar.setBarStyle(barStyleFrom(v));
  else if (key == "tintColor") bar.setTintColor(LayoutLoader::colorFromJson(v));
  else if (key == "translucent" && v.is_boolean()) bar.setTranslucent(v.get<bool>());
  else if (key == "backgroundImage") bar.setBackgroundImage(LayoutLoader::imageFromJson(v), UIBarMetricsDefault);
  else return false;
  return true;
}

// Registers bars and text inputs. A text field inherits control keys and a text view inherits
// scroll view keys, so "enabled" works on the first and "contentInset" on the second without being
// listed in their setters.
void registerBarsAndText() {
  LayoutLoader::registerClass("UINavigationBar", [] { return UINavigationBar::create(); }, applyBarProperty<UINavigationBar>);
  LayoutLoader::registerClass("UIToolbar", [] { return UIToolbar::create(); }, applyBarProperty<UIToolbar>);
  LayoutLoader::registerClass("UITextField", [] { return UITextField::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& field = static_cast<UITextField&>(view);
    if (key == "text" && v.is_string()) field.setText(v.get<std::string>());
    else if (key == "placeholder" && v.is_string()) field.setPlaceholder(v.get<std::string>());
    else if (key == "font") field.setFont(LayoutLoader::fontFromJson(v));
    else if (key == "textColor") field.setTextColor(LayoutLoader::colorFromJson(v));
    else if (key == "textAlignment") field.setTextAlignment(alignmentFrom(v));
    else if (key == "borderStyle")
      field.setBorderStyle(static_cast<UITextBorderStyle>(
          enumFrom(v, {{"none", 0}, {"line", 1}, {"bezel", 2}, {"roundedRect", 3}}, UITextBorderStyleNone)));
    else if (key == "clearButtonMode")
      field.setClearButtonMode(static_cast<UITextFieldViewMode>(
          enumFrom(v, {{"never", 0}, {"whileEditing", 1}, {"unlessEditing", 2}, {"always", 3}}, 0)));
    else if (key == "secureTextEntry" && v.is_boolean()) field.setSecureTextEntry(v.get<bool>());
    else if (key == "clearsOnBeginEditing" && v.is_boolean()) field.setClearsOnBeginEditing(v.get<bool>());
    else if (key == "keyboardType") field.setKeyboardType(keyboardTypeFrom(v));
    else if (key == "returnKeyType") field.setReturnKeyType(returnKeyFrom(v));
    else return false;
    return true;
  }, "UIControl");
  LayoutLoader::registerClass("UITextView", [] { return UITextView::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& tv = static_cast<UITextView&>(view);
    if (key == "text" && v.is_string()) tv.setText(v.get<std::string>());
    else if (key == "font") tv.setFont(LayoutLoader::fontFromJson(v));
    else if (key == "textColor") tv.setTextColor(LayoutLoader::colorFromJson(v));
    else if (key == "textAlignment") tv.setTextAlignment(alignmentFrom(v));
    else if (key == "editable" && v.is_boolean()) tv.setEditable(v.get<bool>());
    else if (key == "keyboardType") tv.setKeyboardType(keyboardTypeFrom(v));
    else if (key == "returnKeyType") tv.setReturnKeyType(returnKeyFrom(v));
    else return false;
    return true;
  }, "UIScrollView");
  LayoutLoader::registerClass("UISearchBar", [] { return UISearchBar::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    // The search bar has its own setter instead of applyBarProperty: its background image is set
    // without bar metrics, and it adds text and keyboard keys while leaving out "translucent".
    auto& bar = static_cast<UISearchBar&>(view);
    if (key == "text" && v.is_string()) bar.setText(v.get<std::string>());
    else if (key == "placeholder" && v.is_string()) bar.setPlaceholder(v.get<std::string>());
    else if (key == "showsCancelButton" && v.is_boolean()) bar.setShowsCancelButton(v.get<bool>());
    else if (key == "barStyle") bar.setBarStyle(barStyleFrom(v));
    else if (key == "tintColor") bar.setTintColor(LayoutLoader::colorFromJson(v));
    else if (key == "backgroundImage") bar.setBackgroundImage(LayoutLoader::imageFromJson(v));
    else if (key == "keyboardType") bar.setKeyboardType(keyboardTypeFrom(v));
    else return false;
    return true;
  });
}

// UIView gets no setter because applyProperty ends in applyViewProperty anyway, and its superclass
// name is empty, which ends the walk up the chain.
void registerBuiltins() {
  // Called with the registry unlocked, once.
  LayoutLoader::registerClass("UIView", [] { return UIView::create(); }, nullptr, "");
  LayoutLoader::registerClass("UIControl", [] { return UIControl::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    // Runs for the control classes after their own setter has refused a key, so a subclass setter
    // can give one of these names a different meaning.
    auto& c = static_cast<UIControl&>(view);
    if (key == "enabled" && v.is_boolean()) c.setEnabled(v.get<bool>());
    else if (key == "selected" && v.is_boolean()) c.setSelected(v.get<bool>());
    else if (key == "highlighted" && v.is_boolean()) c.setHighlighted(v.get<bool>());
    else return false;
    return true;
  });
  LayoutLoader::registerClass("UILabel", [] { return UILabel::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& l = static_cast<UILabel&>(view);
    if (key == "text" && v.is_string()) l.setText(v.get<std::string>());
    else if (key == "font") l.setFont(LayoutLoader::fontFromJson(v));
    else if (key == "textColor") l.setTextColor(LayoutLoader::colorFromJson(v));
    else if (key == "textAlignment") l.setTextAlignment(alignmentFrom(v));
    else if (key == "numberOfLines" && v.is_number_integer()) l.setNumberOfLines(v.get<int>());
    else return false;
    return true;
  });
  LayoutLoader::registerClass("UIImageView", [] { return UIImageView::create(CGRectZero); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& iv = static_cast<UIImageView&>(view);
    // A value that is not a string, or is empty, becomes a null image and is passed on as such;
    // the key still counts as handled.
    if (key == "image") iv.setImage(LayoutLoader::imageFromJson(v));
    else if (key == "highlightedImage") iv.setHighlightedImage(LayoutLoader::imageFromJson(v));
    else return false;
    return true;
  });
  LayoutLoader::registerClass("UIButton", [] { return UIButton::create(); }, [](UIView& view, const std::string& key, const Json& v) {
    auto& b = static_cast<UIButton&>(view);
    // The title, its colour and the background image are set for the normal state only. The plain,
    // selected and highlighted images each have their own key.
    if (key == "title" && v.is_string()) b.setTitle(v.get<std::string>(), UIControlStateNormal);
    else if (key == "titleColor") b.setTitleColor(LayoutLoader::colorFromJson(v), UIControlStateNormal);
    else if (key == "image") b.setImage(LayoutLoader::imageFromJson(v), UIControlStateNormal);
    else if (key == "selectedImage") b.setImage(LayoutLoader::imageFromJson(v), UIControlStateSelected);
    else if (key == "highlightedImage") b.setImage(LayoutLoader::imageFromJson(v), UIControlStateHighlighted);
    else if (key == "backgroundImage") b.setBackgroundImage(LayoutLoader::imageFromJson(v), UIControlStateNormal);
    else if (key == "font") {
      // As with a cell's detail label, a missing title label drops the font without a warning.
      if (auto label = b.titleLabel()) label->setFont(LayoutLoader::fontFromJson(v));
    } else return false;
    return true;
  }, "UIControl");
  registerScrollingClasses();
  registerValueControls();
  registerBarsAndText();
}

// Enters the built-in classes once. The flag is set before the work begins, because
// registerBuiltins calls registerClass, which comes back here for nearly every name; with the flag
// still false that would recurse without end.
void ensureBuiltins() {
  bool run = false;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.builtinsDone) {
      r.builtinsDone = true;
      run = true;
    }
  }
  // This has to run after the lock is released: registerClass takes the same mutex, and locking it
  // twice on one thread is not allowed.
  if (run) registerBuiltins();
}

// The bindings of one load, held on the stack of loadFromJson and passed by reference through the
// recursion. Whatever must outlive the load, such as a control's callback, has to copy what it
// needs from here. Without an owner both maps stay empty.
struct LoadContext {
  LayoutOwner* owner = nullptr;
  std::map<std::string, LayoutOwner::OutletSetter> outlets;
  std::map<std::string, LayoutOwner::ActionCallback> actions;
};

// Offers the key to each class in the superclass chain, nearest first, and stops at the first
// setter that takes it. For a "UITableView.grouped" with "bounces", the variant has no setter, the
// table's setter returns false and the scroll view's setter accepts. Returns false only when the
// plain view setter refuses too.
bool applyProperty(const std::string& className, UIView& view, const std::string& key, const Json& value) {
  std::string name = className;
  // The limit of 16 levels ends the walk even if registered superclass names form a cycle. A class
  // deeper than that would no longer reach the setters at the top of its chain.
  for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
    // The entry is copied under the lock and its setter called after release, so a setter can use
    // the registry itself without deadlocking, and a registration made meanwhile cannot change the
    // entry in use.
    ClassEntry entry;
    {
      auto& r = registry();
      std::lock_guard lock(r.mutex);
      auto it = r.classes.find(name);
      if (it == r.classes.end()) break;
      entry = it->second;
    }
    if (entry.setter && entry.setter(view, key, value)) return true;
    name = entry.superclass;
  }
  return applyViewProperty(view, key, value);
}

// Connects one element of "actions". An entry that cannot be connected is logged and skipped, and
// the load goes on. Each entry names a single event, so a control reacting to two events needs two
// entries.
void connectAction(UIView& view, const Json& spec, LoadContext& ctx) {
  auto* control = dynamic_cast<UIControl*>(&view);
  if (!control || !spec.is_object()) {
    Log::warn() << "layout: action on a view that is not a control";
    return;
  }
  const unsigned events = LayoutLoader::controlEventFromName(spec.value("event", std::string("touchUpInside")));
  const std::string action = spec.value("action", std::string());
  // controlEventFromName returns 0 for an unknown name, which would register the action for no
  // event at all. A missing "event" is different: it defaults to "touchUpInside" above.
  if (!events || action.empty()) {
    Log::warn() << "layout: action without a known event or a name";
    return;
  }
  const std::string target = spec.value("target", std::string("owner"));
  if (target == "owner") {
    auto it = ctx.actions.find(stripColon(action));
    if (it != ctx.actions.end()) {
      // The callback is copied into the lambda because the context's map is destroyed when loading
      // ends, while the control may fire long after.
      auto callback = it->second;
      control->addTarget(ctx.owner, [callback](UIControl& sender, const std::shared_ptr<UIEvent>& event) {
        callback(sender.sharedView(), event);
      }, events);
      return;
    }
    if (ctx.owner) Log::warn() << "layout: owner does not answer action " << action << "; sent up the responder chain";
  }
  // Reached when the target is not "owner" or the owner has no binding for the action. The name is
  // passed as written, colons included, unlike the stripped form used for the lookup above. With
  // no owner this happens without a warning.
  control->addTargetlessAction(action, events);
}

// Builds one entry and its whole subtree. The order is creation, frame, tag, properties, subviews,
// actions and outlet. An error in a nested entry is returned at once through all levels, so the
// caller never receives a partial tree.
Result<UIView::Ptr> buildView(const Json& spec, LoadContext& ctx) {
  if (!spec.is_object()) return Error::make("layout", 1, "a view entry is not an object");
  std::string className = spec.value("class", std::string("UIView"));
  // Classes whose style is fixed at creation (tables, cells) register one
  // variant per style as "Class.style"; the entry's "style" picks it.
  if (auto it = spec.find("style"); it != spec.end() && it->is_string()) {
    // "UITableView" with "style": "grouped" becomes "UITableView.grouped". The variant name then
    // replaces the class name for the factory, the property lookup and the messages. An unknown
    // style is only logged, and the base class is used.
    const std::string variant = className + "." + it->get<std::string>();
    if (LayoutLoader::isClassRegistered(variant)) className = variant;
    else Log::warn() << "layout: " << className << " has no style " << it->get<std::string>();
  }
  // Only the factory is copied under the lock; it is called after release, since a registered
  // factory is free to use the registry. It stays empty for an unknown name, which the next check
  // turns into an error.
  LayoutLoader::Factory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(className);
    if (it != r.classes.end()) factory = it->second.factory;
  }
  if (!factory) return Error::make("layout", 2, "unknown view class " + className);
  UIView::Ptr view = factory();
  if (!view) return Error::make("layout", 3, "factory of " + className + " made no view");

  if (auto it = spec.find("frame"); it != spec.end()) {
    // A frame that cannot be read leaves the view with the one its factory gave it.
    if (auto frame = LayoutLoader::rectFromJson(*it)) view->setFrame(*frame);
  }
  if (auto it = spec.find("tag"); it != spec.end() && it->is_number_integer()) view->setTag(it->get<int>());
  if (auto it = spec.find("properties"); it != spec.end() && it->is_object()) {
    for (const auto& [key, value] : it->items()) {
      if (!applyProperty(className, *view, key, value))
        Log::warn() << "layout: " << className << " ignores property " << key;
    }
  }
  if (auto it = spec.find("subviews"); it != spec.end() && it->is_array()) {
    for (const auto& sub : *it) {
      auto child = buildView(sub, ctx);
      // Unlike an ignored property, a child that cannot be built is fatal to its parent as well.
      if (!child.ok()) return child.error();
      // A cell's views live in its content view, as the table expects.
      if (auto* cell = dynamic_cast<UITableViewCell*>(view.get())) cell->contentView()->addSubview(child.value());
      else view->addSubview(child.value());
    }
  }
  if (auto it = spec.find("actions"); it != spec.end() && it->is_array()) {
    for (const auto& action : *it) connectAction(*view, action, ctx);
  }
  // The outlet comes last, so the owner receives a view whose properties, subviews and actions are
  // already in place. Outlets inside the subtree are therefore set before the outlet of the view
  // that contains them.
  if (auto it = spec.find("outlet"); it != spec.end() && it->is_string()) {
    auto outlet = ctx.outlets.find(it->get<std::string>());
    if (outlet != ctx.outlets.end()) outlet->second(view);
    else if (ctx.owner) Log::warn() << "layout: owner has no outlet " << it->get<std::string>();
  }
  return view;
}

// Returns a copy, so the file system is probed without holding the lock. Directories come newest
// first: after adding A and then B, the order is B, A and finally the bundle's "layouts" folder,
// so an added directory can override a bundled layout.
std::vector<std::filesystem::path> searchDirectories() {
  std::vector<std::filesystem::path> dirs;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    dirs.assign(r.directories.rbegin(), r.directories.rend());
  }
  dirs.push_back(std::filesystem::path(NSBundle::mainBundle().resourcePath()) / "layouts");
  return dirs;
}

// Returns the first match in search order, or nothing for a refused or unknown name. The extension
// is added here, so callers pass "main" and not "main.json".
std::optional<std::filesystem::path> findLayout(const std::string& name) {
  // Names are bundle resource names, never paths.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return std::nullopt;
  for (const auto& dir : searchDirectories()) {
    // The overload taking an error code does not throw, so a directory that is missing or
    // unreadable counts as having no match and the search moves on.
    std::error_code ec;
    auto path = dir / (name + ".json");
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return std::nullopt;
}

// Reads two hex digits at the given position as a fraction of 255: in "#FF8000", position 1 gives
// 1.0, position 3 gives 128 / 255, about 0.502, and position 5 gives 0. std::stoi throws on text
// that is not a number, so the caller must have checked the digits and the length.
double component(const std::string& hex, std::size_t at) {
  return std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
}

}  // namespace

void LayoutLoader::registerClass(const std::string& className, Factory factory, PropertySetter setter,
                                 const std::string& superclass) {
  // The built-ins go in first, so that a caller registering one of their names replaces the
  // built-in entry instead of being overwritten by it later.
  if (className != "UIView") ensureBuiltins();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Assignment replaces an existing entry of the same name. Views already built are untouched;
  // later loads use the new factory and setter.
  r.classes[className] = ClassEntry{std::move(factory), std::move(setter), superclass};
}

bool LayoutLoader::isClassRegistered(const std::string& className) {
  // Lets the question be asked before the first load and still find the built-in classes.
  ensureBuiltins();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.classes.count(className) > 0;
}

// The directory added last is searched first. Duplicates are kept and merely searched twice.
void LayoutLoader::addSearchDirectory(const std::filesystem::path& directory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.directories.push_back(directory);
}

// Only added directories are removed; the bundle's folder is appended at each search and stays in
// effect.
void LayoutLoader::clearSearchDirectories() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.directories.clear();
}

// Tells only that a file is found under this name; load can still fail on its contents.
bool LayoutLoader::layoutExists(const std::string& name) { return findLayout(name).has_value(); }

// Resolves the name, reads the file whole and hands the parsed document to loadFromJson. The error
// codes tell the stages apart: 4 for no such layout, 5 for text that is not JSON, 6 and 1 to 3 for
// faults in the document's structure.
Result<std::vector<UIView::Ptr>> LayoutLoader::load(const std::string& name, LayoutOwner* owner) {
  auto path = findLayout(name);
  if (!path) return Error::make("layout", 4, "no layout named " + name);
  std::ifstream in(*path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json doc = JsonReading::parse(buffer.str());
  if (doc.is_discarded()) return Error::make("layout", 5, "layout " + name + " is not JSON");
  return loadFromJson(doc, owner);
}

// Entry point for documents already in memory, also used by load. An empty "objects" array
// succeeds with no views. The first entry that fails ends the load, and the views built before it
// are released with the local vector.
Result<std::vector<UIView::Ptr>> LayoutLoader::loadFromJson(const Json& document, LayoutOwner* owner) {
  ensureBuiltins();
  const Json* objects = nullptr;
  if (document.is_object()) {
    auto it = document.find("objects");
    if (it != document.end() && it->is_array()) objects = &*it;
  }
  if (!objects) return Error::make("layout", 6, "layout has no \"objects\" array");
  LoadContext ctx;
  ctx.owner = owner;
  if (owner) {
    ctx.outlets = owner->outletBindings();
    // Keys are stored without colons to match the lookup in connectAction. If the owner binds both
    // "save" and "save:", they share one key and the one visited later wins.
    for (auto& [name, cb] : owner->actionBindings()) ctx.actions[stripColon(name)] = cb;
  }
  std::vector<UIView::Ptr> views;
  for (const auto& spec : *objects) {
    auto view = buildView(spec, ctx);
    if (!view.ok()) return view.error();
    views.push_back(std::move(view.value()));
  }
  return views;
}

// Reads "clear", "#RRGGBB", "#RRGGBBAA", an array of three or four numbers, or an object with
// "white" and an optional "alpha". Anything else gives null, which the setters here pass on as the
// colour.
UIColor::Ptr LayoutLoader::colorFromJson(const Json& v) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "clear") return UIColor::clearColor();
    if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // Alpha is the last pair, at position 7, and is opaque when absent: "#FF000080" is red at
      // 128 / 255, about half transparent.
      const double a = s.size() == 9 ? component(s, 7) : 1.0;
      return UIColor::colorWithRGBA(component(s, 1), component(s, 3), component(s, 5), a);
    }
  } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    for (const auto& c : v)
      if (!c.is_number()) return nullptr;
    // Array components are passed on unscaled, so they are fractions like those the hex form
    // produces: [1, 0.5, 0] is an opaque orange, not [255, 128, 0].
    return UIColor::colorWithRGBA(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                                  v.size() == 4 ? v[3].get<double>() : 1.0);
  } else if (v.is_object() && v.contains("white")) {
    return UIColor::colorWithWhite(v.value("white", 0.0), v.value("alpha", 1.0));
  }
  return nullptr;
}

// A bare number is a system font size. In an object "system" wins over "bold", and both win over
// "name" with "size". Any other kind of value gives the system font at its standard size.
UIFont::Ptr LayoutLoader::fontFromJson(const Json& v) {
  if (v.is_number()) return UIFont::systemFontOfSize(v.get<double>());
  if (!v.is_object()) return UIFont::systemFontOfSize(UIFont::systemFontSize());
  if (v.contains("system")) return UIFont::systemFontOfSize(v.value("system", UIFont::systemFontSize()));
  if (v.contains("bold")) return UIFont::boldSystemFontOfSize(v.value("bold", UIFont::systemFontSize()));
  const double size = v.value("size", UIFont::systemFontSize());
  if (v.contains("name")) {
    // A font name that yields nothing falls through to the system font at the requested size, so
    // {"name": "Missing", "size": 20} still gives 20 points.
    if (auto f = UIFont::fontWithName(v.value("name", std::string()), size)) return f;
  }
  return UIFont::systemFontOfSize(size);
}

std::shared_ptr<UIImage> LayoutLoader::imageFromJson(const Json& v) {
  if (!v.is_string() || v.get<std::string>().empty()) return nullptr;
  return UIImage::imageNamed(v.get<std::string>());
}

// The array form is x, y, width, height and needs all four numbers. The object form fills absent
// fields with zero, so {"width": 320, "height": 44} gives a rectangle at the origin.
std::optional<CGRect> LayoutLoader::rectFromJson(const Json& v) {
  if (v.is_array() && v.size() == 4) {
    for (const auto& c : v)
      if (!c.is_number()) return std::nullopt;
    return CGRectMake(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
  }
  if (v.is_object()) {
    return CGRectMake(v.value("x", 0.0), v.value("y", 0.0), v.value("width", 0.0), v.value("height", 0.0));
  }
  return std::nullopt;
}

// Maps a layout's event name to its control event bit. Names are case-sensitive, and an unknown
// one gives 0, which connectAction relies on to reject the entry.
unsigned LayoutLoader::controlEventFromName(const std::string& name) {
  static const std::map<std::string, unsigned> events = {
      {"touchDown", UIControlEventTouchDown},
      {"touchDownRepeat", UIControlEventTouchDownRepeat},
      {"touchDragInside", UIControlEventTouchDragInside},
      {"touchDragOutside", UIControlEventTouchDragOutside},
      {"touchUpInside", UIControlEventTouchUpInside},
      {"touchUpOutside", UIControlEventTouchUpOutside},
      {"touchCancel", UIControlEventTouchCancel},
      {"valueChanged", UIControlEventValueChanged},
      {"editingDidBegin", UIControlEventEditingDidBegin},
      {"editingChanged", UIControlEventEditingChanged},
      {"editingDidEnd", UIControlEventEditingDidEnd},
      {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
  };
  auto it = events.find(name);
  return it == events.end() ? 0 : it->second;
}
