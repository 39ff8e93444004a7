/*
 * Keeps a list of screens, the matching list of bar items and the selected index in step, and puts
 * the selected screen's view into a container above the bar. A tap arrives from the bar in
 * tabBarDidSelectItem, passes the delegate's veto and ends in setSelectedIndex, the same route
 * that code takes. showSelected then does the swap, and it needs the previously selected screen
 * passed in, because selectedIndex_ has already moved on when it runs.
 */
#include "ui/UITabBarController.h"

#include <algorithm>

UITabBarController::UITabBarController() : tabBar_(UITabBar::create()) {}

void UITabBarController::loadView() {
  auto view = UIView::create(fullScreenFrame(nullptr, wantsFullScreenLayout()));
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  const CGRect b = view->bounds();
  container_ = UIView::create(CGRectMake(0, 0, b.size.width, b.size.height - UITabBar::kDefaultHeight));
  container_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view->addSubview(container_);
  tabBar_->setFrame(CGRectMake(0, b.size.height - UITabBar::kDefaultHeight, b.size.width, UITabBar::kDefaultHeight));
  tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  // The bar keeps this pointer weakly, and from here on its taps reach tabBarDidSelectItem.
  tabBar_->setDelegate(std::dynamic_pointer_cast<UITabBarDelegate>(sharedController()));
  view->addSubview(tabBar_);
  setView(view);
  // Screens may have been given before the view existed; this puts the selected one in.
  showSelected(nullptr);
}

CGRect UITabBarController::contentFrame() const { return container_ ? container_->bounds() : CGRectZero; }

void UITabBarController::setViewControllers(std::vector<UIViewController::Ptr> controllers, bool) {
  std::erase(controllers, nullptr);
  auto previous = selectedViewController();
  std::vector<UITabBarItem::Ptr> items;
  for (const auto& c : controllers) {
    // Looked up while viewControllers_ still holds the old list, so a screen that stays keeps its
    // item, custom ones included.
    auto old = tabBarItemForViewController(c);
    items.push_back(old ? old : UITabBarItem::create(c->title()));
  }
  for (const auto& c : viewControllers_) {
    if (std::find(controllers.begin(), controllers.end(), c) != controllers.end()) continue;
    if (c->isViewLoaded() && c->view()->superview() == container_) c->view()->removeFromSuperview();
    c->removeFromParentViewController();
  }
  viewControllers_ = std::move(controllers);
  items_ = std::move(items);
  for (const auto& c : viewControllers_)
    if (c->parentViewController().get() != this) addChildViewController(c);
  // The bar needs the new items before showSelected runs, as it clears the selection for an item
  // it does not hold.
  tabBar_->setItems(items_);
  auto it = std::find(viewControllers_.begin(), viewControllers_.end(), previous);
  // The selection follows the screen, not the number: with B selected in A, B, C, a new list B, D
  // gives index 0. A selected screen that is gone gives 0 too.
  selectedIndex_ = viewControllers_.empty() ? -1 : (it == viewControllers_.end() ? 0 : it - viewControllers_.begin());
  showSelected(previous);
}

UIViewController::Ptr UITabBarController::selectedViewController() const {
  return selectedIndex_ >= 0 && selectedIndex_ < static_cast<long>(viewControllers_.size()) ? viewControllers_[selectedIndex_]
                                                                                          : nullptr;
}

void UITabBarController::setSelectedViewController(const UIViewController::Ptr& controller) {
  auto it = std::find(viewControllers_.begin(), viewControllers_.end(), controller);
  if (it != viewControllers_.end()) setSelectedIndex(it - viewControllers_.begin());
}

void UITabBarController::setSelectedIndex(long index) {
  if (index < 0 || index >= static_cast<long>(viewControllers_.size()) || index == selectedIndex_) return;
  auto previous = selectedViewController();
  selectedIndex_ = index;
  showSelected(previous);
}

UITabBarItem::Ptr UITabBarController::tabBarItemForViewController(const UIViewController::Ptr& controller) const {
  auto it = std::find(viewControllers_.begin(), viewControllers_.end(), controller);
  return it == viewControllers_.end() ? nullptr : items_[it - viewControllers_.begin()];
}

void UITabBarController::setTabBarItemForViewController(const UIViewController::Ptr& controller,
                                                        UITabBarItem::Ptr item) {
  auto it = std::find(viewControllers_.begin(), viewControllers_.end(), controller);
  if (it == viewControllers_.end() || !item) return;
  items_[it - viewControllers_.begin()] = std::move(item);
  // The bar drops its selection when the selected item was the one replaced, so it is set again.
  tabBar_->setItems(items_);
  tabBar_->setSelectedItem(selectedIndex_ >= 0 ? items_[selectedIndex_] : nullptr);
}

void UITabBarController::tabBarDidSelectItem(UITabBar&, const UITabBarItem::Ptr& item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  auto controller = viewControllers_[it - items_.begin()];
  auto keepAlive = sharedController();
  auto d = delegate();
  if (d && !d->shouldSelectViewController(*this, controller)) {
    // The bar has already highlighted the tapped item, so a refusal must put the old one back.
    tabBar_->setSelectedItem(selectedIndex_ >= 0 ? items_[selectedIndex_] : nullptr);
    return;
  }
  setSelectedIndex(it - items_.begin());
  // A tap on the selected tab changes nothing in setSelectedIndex but is still reported here.
  if (d) d->didSelectViewController(*this, controller);
}

std::vector<UIViewController::Ptr> UITabBarController::appearanceChildren() const {
  auto selected = selectedViewController();
  return selected ? std::vector<UIViewController::Ptr>{selected} : std::vector<UIViewController::Ptr>{};
}

void UITabBarController::showSelected(const UIViewController::Ptr& previous) {
  auto selected = selectedViewController();
  // The bar is updated even before the view loads; loadView calls this again to fill the
  // container.
  tabBar_->setSelectedItem(selected ? items_[selectedIndex_] : nullptr);
  if (!isViewLoaded() || !container_) return;
  const bool onScreen = isVisible();
  if (previous && previous != selected && previous->isViewLoaded() && previous->view()->superview() == container_) {
    if (onScreen) previous->beginAppearanceTransition(false, false);
    previous->view()->removeFromSuperview();
    if (onScreen) previous->endAppearanceTransition();
  }
  // A view already in the container is left alone, so giving the same screens again causes no
  // second appearance.
  if (selected && !(selected->isViewLoaded() && selected->view()->superview() == container_)) {
    if (onScreen) selected->beginAppearanceTransition(true, false);
    auto v = selected->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container_->addSubview(v);
    if (onScreen) selected->endAppearanceTransition();
  }
}
