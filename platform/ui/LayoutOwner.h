#pragma once
// LayoutOwner: the object a layout file is loaded for. It declares which
// outlet names it takes (name -> setter) and which action names it answers
// (name -> callback). The loader calls the setters during the load only; the
// action callbacks are stored by the controls, so they must capture the owner
// weakly.

#include <functional>
#include <map>
#include <memory>
#include <string>

class UIView;
class UIEvent;

class LayoutOwner {
 public:
  using OutletSetter = std::function<void(const std::shared_ptr<UIView>& view)>;
  using ActionCallback = std::function<void(const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>& event)>;

  virtual ~LayoutOwner() = default;
  virtual std::map<std::string, OutletSetter> outletBindings() { return {}; }
  virtual std::map<std::string, ActionCallback> actionBindings() { return {}; }

  // A setter that stores the view into `member` when it is a T (else logs).
  template <class T>
  static OutletSetter bind(std::shared_ptr<T>& member) {
    return [&member](const std::shared_ptr<UIView>& view) { member = std::dynamic_pointer_cast<T>(view); };
  }
};
