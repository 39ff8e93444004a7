/*
 * Shows, moves and hides one menu whose contents are a snapshot of the items the responder chain
 * allowed. setMenuVisible stores that snapshot in shownItems_, builds a button for each entry and
 * places the bar; update asks the chain again and rebuilds the buttons only if the answer differs.
 * Showing, hiding and resetting each raise generation_, and callbacks left from an earlier showing
 * compare it and do nothing. Presses look items up by index, so the buttons and shownItems_ must
 * stay in the same order.
 */
#include "ui/UIMenuController.h"

#include <algorithm>

#include "foundation/NSNotificationCenter.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIMenuBarView.h"
#include "ui/UIWindow.h"

namespace {

// Between the arrow's tip and the target.
constexpr CGFloat kArrowGap = 2;
constexpr CGFloat kFontSize = 14;

void postMenuNotification(const char* name) {
  NSNotificationCenter::defaultCenter().postNotificationName(name, &UIMenuController::sharedMenuController());
}

// Whether the responder chain from `first` lets `action` show: the first
// responder that says which actions it can perform decides.
bool chainCanPerform(std::shared_ptr<UIResponder> responder, const std::string& action) {
  // The depth limit ends the walk if the chain loops back on itself.
  for (int depth = 0; responder && depth < 256; ++depth) {
    // A no from this responder is final; validators further up are not asked.
    if (auto* validator = dynamic_cast<UIMenuActionValidator*>(responder.get()))
      return validator->canPerformAction(action, nullptr);
    responder = responder->nextResponder();
  }
  return true;
}

}  // namespace

UIMenuController& UIMenuController::sharedMenuController() {
  // Allocated once and not destroyed, so that callbacks can still reach it while the program
  // exits.
  static UIMenuController* shared = new UIMenuController();
  return *shared;
}

void UIMenuController::setMenuItems(std::vector<UIMenuItem> items) {
  // Items without a title or an action are dropped, so menuItems() can be shorter than the list
  // passed in. A menu already on screen keeps its buttons until update runs.
  std::erase_if(items, [](const UIMenuItem& item) { return item.title().empty() || item.action().empty(); });
  menuItems_ = std::move(items);
}

void UIMenuController::setTargetRect(CGRect rect, const UIView::Ptr& view) {
  targetRect_ = rect;
  // Held weakly: the menu does not keep its target alive, and targetView() is null once the view
  // is gone.
  targetView_ = view;
}

std::vector<UIMenuItem> UIMenuController::visibleMenuItems() const {
  // While the menu shows, the answer is the snapshot, so indices match the drawn buttons even if
  // the chain or menuItems_ has changed since.
  if (visible_) return shownItems_;
  std::vector<UIMenuItem> shown;
  auto view = targetView();
  auto window = view ? view->window() : nullptr;
  auto first = window ? window->firstResponder() : nullptr;
  if (!first) return shown;
  for (const auto& item : menuItems_) {
    if (chainCanPerform(first, item.action())) shown.push_back(item);
  }
  return shown;
}

CGRect UIMenuController::menuFrame() const { return visible_ && menuView_ ? menuView_->frame() : CGRectZero; }

void UIMenuController::setMenuVisible(bool visible, bool animated) {
  if (!visible) {
    // Hiding a hidden menu posts no notifications.
    if (!visible_) return;
    postMenuNotification(UIMenuControllerWillHideMenuNotification);
    visible_ = false;
    // Stops a fade-in still running from reporting that the menu was shown.
    ++generation_;
    removeMenuView();
    shownItems_.clear();
    postMenuNotification(UIMenuControllerDidHideMenuNotification);
    return;
  }
  if (visible_) {
    update();
    return;
  }
  auto view = targetView();
  if (!view || !view->window()) return;
  // Must come before visible_ is set, or it would return the old shownItems_ without asking the
  // chain.
  auto items = visibleMenuItems();
  if (items.empty()) return;
  postMenuNotification(UIMenuControllerWillShowMenuNotification);
  visible_ = true;
  shownItems_ = std::move(items);
  // Raised before the buttons are built, because each button captures the current number.
  const unsigned generation = ++generation_;
  buildMenuView(shownItems_);
  placeMenuView();
  if (!animated) {
    postMenuNotification(UIMenuControllerDidShowMenuNotification);
    return;
  }
  // The animation blocks share ownership of the view, so it stays valid if the menu is hidden
  // during the fade.
  auto menu = menuView_;
  menu->setAlpha(0);
  UIView::animateWithDuration(kAnimationDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                              [menu] { menu->setAlpha(1); },
                              [generation](bool) {
                                auto& controller = UIMenuController::sharedMenuController();
                                // Checking visible_ alone would not do: a menu hidden and shown
                                // again during the fade is visible but belongs to a later
                                // generation.
                                if (controller.visible_ && controller.generation_ == generation)
                                  postMenuNotification(UIMenuControllerDidShowMenuNotification);
                              });
}

void UIMenuController::update() {
  if (!visible_) return;
  auto view = targetView();
  if (!view || !view->window()) {
    setMenuVisible(false);
    return;
  }
  visible_ = false;  // ask the chain again rather than answer the shown list
  auto items = visibleMenuItems();
  // Restored before the empty check, because setMenuVisible(false) returns at once while visible_
  // is false and would leave the bar on screen.
  visible_ = true;
  if (items.empty()) {
    setMenuVisible(false);
    return;
  }
  if (items != shownItems_) {
    shownItems_ = std::move(items);
    buildMenuView(shownItems_);
  }
  placeMenuView();
  postMenuNotification(UIMenuControllerMenuFrameDidChangeNotification);
}

// Lays the buttons end to end from x = 0 and sets only the bar's size. Their vertical position
// depends on the arrow's side, so placeMenuView must follow.
void UIMenuController::buildMenuView(const std::vector<UIMenuItem>& items) {
  removeMenuView();
  auto bar = UIMenuBarView::create(CGRectZero);
  menuView_ = bar;
  auto font = UIFont::boldSystemFontOfSize(kFontSize);
  CGFloat x = 0;
  std::vector<CGFloat> separators;
  const unsigned generation = generation_;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Titles 30 and 50 wide give buttons of 54 and 74, one separator at 54 and a bar 128 wide.
    const CGFloat width = NSStringDrawing::sizeWithFont(items[i].title(), font).width + 2 * kItemPadding;
    auto button = UIButton::create(CGRectMake(x, 0, width, kMenuHeight));
    button->setTitle(items[i].title(), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateHighlighted);
    button->titleLabel()->setFont(font);
    // The menu controller lives for the whole run; the generation keeps a
    // stale button from pressing an item of a later menu.
    button->addTarget(nullptr, std::function<void()>([i, generation] {
                        auto& controller = UIMenuController::sharedMenuController();
                        if (controller.generation_ == generation) controller.pressMenuItemAtIndex(i);
                      }),
                      UIControlEventTouchUpInside);
    menuView_->addSubview(button);
    x += width;
    if (i + 1 < items.size()) separators.push_back(x);
  }
  bar->setSeparators(std::move(separators));
  menuView_->setBounds(CGRectMake(0, 0, x, kMenuHeight + UIMenuBarView::kArrowHeight));
}

void UIMenuController::placeMenuView() {
  auto view = targetView();
  auto window = view ? view->window() : nullptr;
  auto bar = std::dynamic_pointer_cast<UIMenuBarView>(menuView_);
  if (!bar || !window) return;
  const CGRect target = view->convertRectToView(targetRect_, nullptr);
  const CGRect screen = window->bounds();
  const CGSize size = bar->bounds().size;
  const CGFloat statusBar = 20;
  // Only Up puts the menu below the target here; Left and Right are treated like Down.
  bool above = arrowDirection_ != UIMenuControllerArrowUp;
  // The menu is 48 high, so in a window starting at 0 the target's top must be at 70 or lower to
  // leave room for the gap and the status bar. At 69 the menu goes below.
  if (arrowDirection_ == UIMenuControllerArrowDefault)
    above = CGRectGetMinY(target) - kArrowGap - size.height >= CGRectGetMinY(screen) + statusBar;
  CGFloat y = above ? CGRectGetMinY(target) - kArrowGap - size.height : CGRectGetMaxY(target) + kArrowGap;
  // Keeping the bar in the window takes priority over the gap, so it may cover a target that
  // leaves too little room. The inner max keeps the limits in order when the window is smaller
  // than the bar.
  y = std::clamp(y, CGRectGetMinY(screen), std::max(CGRectGetMinY(screen), CGRectGetMaxY(screen) - size.height));
  CGFloat x = CGRectGetMidX(target) - size.width / 2;
  // The arrow is set from the bar's final x, so it still points at the target after this shift: a
  // 128 wide bar for a target centred at 30 moves from -34 to 0, and the tip is at 30.
  x = std::clamp(x, CGRectGetMinX(screen), std::max(CGRectGetMinX(screen), CGRectGetMaxX(screen) - size.width));
  bar->setFrame(CGRectMake(x, y, size.width, size.height));
  // Above the target the arrow points down at it; below, up.
  bar->setArrow(above, CGRectGetMidX(target) - x);
  // Read after setArrow, because the bar starts at 0 with the arrow below it and at 8 with the
  // arrow above.
  const CGFloat buttonsTop = CGRectGetMinY(bar->barRect());
  for (const auto& button : bar->subviews()) {
    CGRect f = button->frame();
    f.origin.y = buttonsTop;
    button->setFrame(f);
  }
  if (bar->superview() != window) window->addSubview(bar);
  else window->bringSubviewToFront(bar);
}

void UIMenuController::removeMenuView() {
  if (menuView_) menuView_->removeFromSuperview();
  menuView_.reset();
}

bool UIMenuController::pressMenuItemAtIndex(std::size_t index) {
  if (!visible_ || index >= shownItems_.size()) return false;
  // Copied first, because hiding clears shownItems_. The action is sent after the hide, so its
  // handler finds the menu closed and may show it again.
  const std::string action = shownItems_[index].action();
  setMenuVisible(false);
  UIApplication::sharedApplication()->sendAction(action, nullptr, nullptr);
  return true;
}

bool UIMenuController::pressMenuItemWithTitle(const std::string& title) {
  // shownItems_ is empty while the menu is hidden, so nothing matches then. Of items with equal
  // titles the first is pressed.
  for (std::size_t i = 0; i < shownItems_.size(); ++i) {
    if (shownItems_[i].title() == title) return pressMenuItemAtIndex(i);
  }
  return false;
}

void UIMenuController::touchBeganOn(const UIView::Ptr& hit) {
  if (!visible_ || !menuView_) return;
  // A touch on the bar itself, such as on its arrow, also keeps the menu open.
  if (hit && (hit == menuView_ || hit->isDescendantOfView(menuView_))) return;
  setMenuVisible(false, true);
}

// Unlike setMenuVisible(false), this posts no notifications.
void UIMenuController::reset() {
  ++generation_;
  removeMenuView();
  visible_ = false;
  shownItems_.clear();
  menuItems_.clear();
  targetRect_ = CGRectZero;
  targetView_.reset();
  arrowDirection_ = UIMenuControllerArrowDefault;
}

UIView::Ptr UIMenuController::buttonViewAtIndex(std::size_t index) const {
  // The buttons are added to the bar in item order, so a subview's index is its item's index.
  if (!visible_ || !menuView_ || index >= menuView_->subviews().size()) return nullptr;
  return menuView_->subviews()[index];
}
