#pragma once
// The reader's settings: whether roast comments are shown, the read mode
// (page, frame by frame, mixed) and the autoplay interval (3, 5 or 8
// seconds). Presented modally by the reader; closing hands all three
// choices to the delegate, which stores and applies them. Views come from
// the layout named after the class. It reports no page views.

#include <memory>
#include <string>

#include "common/UIAnimatedViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "reader/CartoonSettingViewDelegate.h"
#include "ui/LayoutOwner.h"
#include "ui/UIButton.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

class CartoonSettingViewController : public UIAnimatedViewController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate {
 public:
  using Ptr = std::shared_ptr<CartoonSettingViewController>;
  static constexpr double kHeaderHeight = 44;
  static constexpr double kFontSize = 15;

  static Ptr create();
  CartoonSettingViewController();

  std::shared_ptr<CartoonSettingViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CartoonSettingViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The roast-comment switch cannot be changed (imported comics).
  void disabelSwitchBtn();

  int currIndex() const { return currIndex_; }
  bool alwaysShow() const { return alwaysShow_; }
  float intervalTimeIndex() const { return intervalTimeIndex_; }
  const UITableView::Ptr& myTable() const { return myTable_; }
  const UISwitch::Ptr& alwaysShowSwitch() const { return alwaysShowSwitch_; }
  const UIButton::Ptr& backBtn() const { return backBtn_; }

  void viewDidLoad() override;
  void switchBtnPress();
  void backBtnPress();
  void setThemeInfo();

  // ---- Table ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  UITableViewCell::Ptr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForHeaderInSection(UITableView& tableView, long section) override;
  UIView::Ptr viewForHeaderInSection(UITableView& tableView, long section) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  std::weak_ptr<CartoonSettingViewController> weakSelf();
  // The checked row of a choice section (1 read mode, 2 interval).
  int checkedRow(long section) const;

  int currIndex_ = 1;
  bool alwaysShow_ = true;
  float intervalTimeIndex_ = 0;
  bool switchDisabled_ = false;
  std::weak_ptr<CartoonSettingViewDelegate> delegate_;
  UITableView::Ptr myTable_;
  UISwitch::Ptr alwaysShowSwitch_;
  UIButton::Ptr backBtn_;
  ObserverToken themeObserver_;
};
