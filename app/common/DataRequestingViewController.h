#pragma once
// The loading banner: a themed strip with an animated icon and a tip label
// that list screens show while they load their next page. Its view comes
// from the layout "DataRequestingViewController"; it follows theme changes
// by itself from the moment its view loads.

#include <memory>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"

class DataRequestingViewController : public UIViewController {
 public:
  using Ptr = std::shared_ptr<DataRequestingViewController>;
  static constexpr int kIconFrameCount = 11;
  static constexpr double kIconCycleSeconds = 0.6;

  DataRequestingViewController();

  void viewDidLoad() override;
  // Background pattern "data_requesting_bg", tip colour and shadow, and the
  // icon frames "data_requesting_icon_0" to "_10" cycling every 0.6 s.
  void setThemeImage();

  const UILabel::Ptr& loadingTipLbl() const { return loadingTipLbl_; }
  const UIImageView::Ptr& iconVw() const { return iconVw_; }
  UITableView::Ptr boundTableView() const { return boundTableView_.lock(); }
  void setBoundTableView(const UITableView::Ptr& table) { boundTableView_ = table; }
  UIScrollView::Ptr boundScrollView() const { return boundScrollView_.lock(); }
  void setBoundScrollView(const UIScrollView::Ptr& scrollView) { boundScrollView_ = scrollView; }
  int iconIndex() const { return iconIndex_; }
  void setIconIndex(int index) { iconIndex_ = index; }

  std::map<std::string, OutletSetter> outletBindings() override;

 private:
  UILabel::Ptr loadingTipLbl_;
  UIImageView::Ptr iconVw_;
  std::weak_ptr<UITableView> boundTableView_;
  std::weak_ptr<UIScrollView> boundScrollView_;
  int iconIndex_ = 0;
  ObserverToken themeObserver_;
};
