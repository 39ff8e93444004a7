/*
 * Lays a stretched image behind a tab bar's items while the controller is constructed.
 */
#include "common/TabBarWithBGViewController.h"

#include "common/UITabBarController+private.h"

TabBarWithBGViewController::Ptr TabBarWithBGViewController::create() {
  return std::make_shared<TabBarWithBGViewController>();
}

TabBarWithBGViewController::TabBarWithBGViewController() {
  const CGSize size = tabBar()->bounds().size;
  background_ = UIImageView::create(CGRectMake(0, 0, size.width, size.height));
  background_->setImage(UIImage::imageNamed("tabbar.png"));
  background_->setContentMode(UIViewContentModeScaleToFill);
  // The bar's size is read only once, above, so these masks keep the image filling the bar when it
  // is resized.
  background_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Index 0 is the back of the bar, so the image covers no item.
  tabBar()->insertSubviewAtIndex(background_, 0);
}

void TabBarWithBGViewController::viewDidLoad() { UITabBarControllerPrivate::viewDidLoad(*this); }
