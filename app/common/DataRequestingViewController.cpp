/*
 * Paints the loading banner from the active theme once when its view loads and again on each theme
 * change, through the same setThemeImage.
 */
#include "common/DataRequestingViewController.h"

#include "common/ThemeManager.h"

DataRequestingViewController::DataRequestingViewController() : UIViewController("DataRequestingViewController") {}

std::map<std::string, LayoutOwner::OutletSetter> DataRequestingViewController::outletBindings() {
  // Extends the base class's bindings, so outlets bound there stay connected.
  auto bindings = UIViewController::outletBindings();
  bindings["loadingTipLbl"] = bind(loadingTipLbl_);
  bindings["iconVw"] = bind(iconVw_);
  return bindings;
}

void DataRequestingViewController::viewDidLoad() {
  // Weak, so that the registered closure does not keep the controller alive.
  std::weak_ptr<DataRequestingViewController> weakSelf =
      std::static_pointer_cast<DataRequestingViewController>(sharedController());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weakSelf](const NSNotification&) {
    if (auto self = weakSelf.lock()) self->setThemeImage();
  });
  // The observer only hears of later changes; this call gives the banner its first look.
  setThemeImage();
}

void DataRequestingViewController::setThemeImage() {
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::colorWithPatternImage(theme.imageNamed("data_requesting_bg")));
  std::vector<UIImage::Ptr> frames;
  // Indices 0 to 10 give eleven frames, each on show for about 0.055 s of the 0.6 s cycle.
  for (int i = 0; i < kIconFrameCount; ++i) frames.push_back(theme.imageNamed("data_requesting_icon_" + std::to_string(i)));
  // An outlet that is not connected is skipped; the background is set regardless.
  if (loadingTipLbl_) {
    loadingTipLbl_->setTextColor(theme.refreshViewTextColor());
    theme.setShadowInfo(*loadingTipLbl_);
  }
  if (iconVw_) {
    iconVw_->setAnimationImages(std::move(frames));
    iconVw_->setContentMode(UIViewContentModeCenter);
    iconVw_->setAnimationDuration(kIconCycleSeconds);
    iconVw_->startAnimating();
  }
}
