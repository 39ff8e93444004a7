/*
 * Shows one picture full screen on black and lets the user zoom, save or leave. create puts the
 * picture in a zoom view that is found again only by its tag, so the controller keeps no pointer
 * to it. The layout fills the buttons through the outlet table and reaches the two events through
 * the action table.
 */
#include "community/microblog/DravoPlayerViewController.h"

#include "common/ThemeManager.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UIScreen.h"

DravoPlayerViewController::Ptr DravoPlayerViewController::create(UIImage::Ptr image) {
  auto controller = std::make_shared<DravoPlayerViewController>();
  const CGRect screen = UIScreen::mainScreen().bounds();
  // On a screen 480 high the zoom view is 480 - 60 = 420 high, starting at the top.
  auto zoom = MRZoomScrollView::create(CGRectMake(0, 0, screen.size.width, screen.size.height - kBottomMargin),
                                       std::move(image));
  zoom->setTag(kZoomViewTag);
  controller->view()->addSubview(zoom);
  return controller;
}

DravoPlayerViewController::DravoPlayerViewController() : UIAnimatedViewController("DravoPlayerViewController") {}

std::map<std::string, LayoutOwner::OutletSetter> DravoPlayerViewController::outletBindings() {
  // The base class's outlets are kept and the two buttons added to them.
  auto bindings = UIAnimatedViewController::outletBindings();
  bindings["backButton"] = bind(backButton_);
  bindings["saveButton"] = bind(saveButton_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> DravoPlayerViewController::actionBindings() {
  // The callbacks hold the controller weakly, so the table does not keep it alive and an event
  // after its end does nothing.
  std::weak_ptr<DravoPlayerViewController> weak = std::static_pointer_cast<DravoPlayerViewController>(sharedController());
  auto action = [weak](void (DravoPlayerViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"backBtnEvent:", action(&DravoPlayerViewController::backBtnEvent)},
      {"saveBtnEvent:", action(&DravoPlayerViewController::saveBtnEvent)},
  };
}

void DravoPlayerViewController::viewDidLoad() {
  UIAnimatedViewController::viewDidLoad();
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::blackColor());
  // A button the layout did not supply is null and simply leaves its side of the navigation bar
  // unset.
  if (backButton_) {
    backButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backButton_));
  }
  if (saveButton_) {
    saveButton_->setImage(theme.imageNamed("dlmgr_item_status_icon_downloading"), UIControlStateNormal);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(saveButton_));
  }
}

MRZoomScrollView::Ptr DravoPlayerViewController::zoomView() {
  // Null when no view has the tag or it is of another type, so callers must check the result.
  return std::dynamic_pointer_cast<MRZoomScrollView>(view()->viewWithTag(kZoomViewTag));
}

void DravoPlayerViewController::backBtnEvent() {
  if (auto navigation = navigationController()) navigation->dismissModalViewControllerAnimated(true);
}

void DravoPlayerViewController::saveBtnEvent() {
  if (auto zoom = zoomView()) zoom->saveImage();
}
