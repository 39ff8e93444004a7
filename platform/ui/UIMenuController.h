#pragma once
// UIMenuController: the shared edit menu, a small bar of buttons that points
// at a rectangle of a view. The items shown are those the responder chain
// can perform (see UIMenuActionValidator); pressing one hides the menu and
// sends its action as a target-less action, which travels the responder
// chain from the key window's first responder.
//
// Showing needs a target rectangle in a view that is in a window and at
// least one item to show. The menu shows as a view over that window: a dark
// bar of the item buttons above the target (below it when there is no room
// above), its arrow pointing at the target. A touch that lands anywhere else
// hides the menu and goes on to the view it landed on.

#include <memory>
#include <string>
#include <vector>

#include "graphics/Geometry.h"
#include "ui/UIResponder.h"
#include "ui/UIView.h"

inline constexpr char UIMenuControllerWillShowMenuNotification[] = "UIMenuControllerWillShowMenuNotification";
inline constexpr char UIMenuControllerDidShowMenuNotification[] = "UIMenuControllerDidShowMenuNotification";
inline constexpr char UIMenuControllerWillHideMenuNotification[] = "UIMenuControllerWillHideMenuNotification";
inline constexpr char UIMenuControllerDidHideMenuNotification[] = "UIMenuControllerDidHideMenuNotification";
inline constexpr char UIMenuControllerMenuFrameDidChangeNotification[] = "UIMenuControllerMenuFrameDidChangeNotification";

enum UIMenuControllerArrowDirection : int {
  UIMenuControllerArrowDefault = 0,
  UIMenuControllerArrowUp = 1,
  UIMenuControllerArrowDown = 2,
  UIMenuControllerArrowLeft = 3,
  UIMenuControllerArrowRight = 4,
};

// One entry of the menu: a title and the name of the action it sends.
class UIMenuItem {
 public:
  UIMenuItem(std::string title, std::string action) : title_(std::move(title)), action_(std::move(action)) {}
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& action() const { return action_; }
  void setAction(std::string action) { action_ = std::move(action); }
  bool operator==(const UIMenuItem&) const = default;

 private:
  std::string title_;
  std::string action_;
};

// A responder that says which menu actions it can perform. The menu asks the
// chain from the first responder up; the first responder implementing this
// that answers yes makes the item show. When no responder in the chain
// implements it, every item shows.
class UIMenuActionValidator {
 public:
  virtual ~UIMenuActionValidator() = default;
  virtual bool canPerformAction(const std::string& action, const std::shared_ptr<UIResponder>& sender) = 0;
};

class UIMenuController {
 public:
  static constexpr double kAnimationDuration = 0.15;
  static constexpr CGFloat kMenuHeight = 40;
  static constexpr CGFloat kItemPadding = 12;

  static UIMenuController& sharedMenuController();

  const std::vector<UIMenuItem>& menuItems() const { return menuItems_; }
  void setMenuItems(std::vector<UIMenuItem> items);

  // The rectangle the menu points at, in `view`'s bounds coordinates.
  void setTargetRect(CGRect rect, const UIView::Ptr& view);
  CGRect targetRect() const { return targetRect_; }
  UIView::Ptr targetView() const { return targetView_.lock(); }

  UIMenuControllerArrowDirection arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(UIMenuControllerArrowDirection d) { arrowDirection_ = d; }

  bool isMenuVisible() const { return visible_; }
  void setMenuVisible(bool visible, bool animated = false);
  // Re-reads which items the responder chain can perform and places the menu again.
  void update();

  // The items that show now, in order.
  std::vector<UIMenuItem> visibleMenuItems() const;
  // The menu's frame in its window; zero when hidden.
  CGRect menuFrame() const;
  // The menu's view while it shows (for drawing and tests).
  UIView::Ptr menuView() const { return menuView_; }

  // Presses item `index` of the visible items, as a tap would: the menu
  // hides, then the action is sent. False when hidden or out of range.
  bool pressMenuItemAtIndex(std::size_t index);
  bool pressMenuItemWithTitle(const std::string& title);
  // The drawn button of visible item `index` (nullptr when hidden or out of range).
  UIView::Ptr buttonViewAtIndex(std::size_t index) const;

  // A new touch landed on `hit` (nullptr: on nothing); the touch dispatcher
  // calls this for every new finger. Outside the menu, the menu hides.
  void touchBeganOn(const UIView::Ptr& hit);

  // Hidden, no items, no target (tests).
  void reset();

 private:
  UIMenuController() = default;
  void buildMenuView(const std::vector<UIMenuItem>& items);
  void placeMenuView();
  void removeMenuView();

  std::vector<UIMenuItem> menuItems_;
  std::vector<UIMenuItem> shownItems_;
  CGRect targetRect_{};
  std::weak_ptr<UIView> targetView_;
  UIMenuControllerArrowDirection arrowDirection_ = UIMenuControllerArrowDefault;
  bool visible_ = false;
  UIView::Ptr menuView_;
  unsigned generation_ = 0;
};
