#pragma once
// The settings channel's root screen (channel 4): account, feedback, skin,
// downloads, software settings, update check, rating and About rows, with a
// logout panel as the header of a fifth section while a user is logged in.
// Three rows carry attention badges (image views of tag 100 on the cell).
// Views come from the layout "SettingViewController"; observers hold the
// screen weakly and go with it.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"
#include "shell/ContentRefreshing.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

class SettingViewController : public StatisticsViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
 public:
  using Ptr = std::shared_ptr<SettingViewController>;
  static constexpr int kBadgeTag = 100;
  static constexpr double kSkinSwitchDelay = 0.1;
  static constexpr double kNewestNoticeSeconds = 1.5;

  SettingViewController();
  ~SettingViewController() override;
  std::string className() const override { return "SettingViewController"; }
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- Notification handlers ----
  void onUserLoginNotificationResp();
  void onUserLogoutNotificationResp();
  void feedBackRespNotify();
  void updateSkinCellBadge();
  void updateSoftwareSettingCellBadge();
  void backFromFeedbackView();
  void reachabilityChanged();

  // ---- Actions ----
  void skinSwitch();
  void checkUpdate();
  // The analytics client's answer to the manual version check.
  void appUpdate(const Json& answer);
  void onLogoutButtonTap();
  void setThemeInfo();

  // ---- Table ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  UITableViewCell::Ptr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForHeaderInSection(UITableView& tableView, long section) override;
  UIView::Ptr viewForHeaderInSection(UITableView& tableView, long section) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UITableView::Ptr& tableView() const { return tableView_; }
  const UIView::Ptr& logoutBtnVw() const { return logoutBtnVw_; }
  const UIButton::Ptr& logoutBtn() const { return logoutBtn_; }
  UITableViewCell::Ptr feedBackCell() const { return feedBackCell_.lock(); }
  UITableViewCell::Ptr changeSkinCell() const { return changeSkinCell_.lock(); }
  UITableViewCell::Ptr softwareSettingCell() const { return softwareSettingCell_.lock(); }
  UITableViewCell::Ptr downloadCell() const { return downloadCell_.lock(); }
  const std::string& openURL() const { return openURL_; }
  bool isCheckingUpdate() const { return isCheckingUpdate_; }
  // The badge on a cell when it is shown, else null.
  static UIView::Ptr visibleBadge(const UITableViewCell::Ptr& cell);
  // The personal-centre page of a user: ids are escaped as path segments.
  static std::string personalCenterURL(const std::string& webHost, const std::string& userId,
                                       const std::string& token);

 private:
  std::weak_ptr<SettingViewController> weakSelf();
  UITableViewCell::Ptr makeOrdinaryCell(const std::string& titleKey, bool accessory, CGFloat height);
  UITableViewCell::Ptr makeSkinCell(CGFloat height);
  void presentModal(const UIViewController::Ptr& screen);
  void openFeedback();
  void rate();
  void showUpdateAlert(const Json& answer);

  std::weak_ptr<UITableViewCell> changeSkinCell_;
  std::weak_ptr<UITableViewCell> downloadCell_;
  std::weak_ptr<UITableViewCell> feedBackCell_;
  std::string openURL_;
  UIView::Ptr logoutBtnVw_;
  UIButton::Ptr logoutBtn_;
  UITableView::Ptr tableView_;
  bool isCheckingUpdate_ = false;
  std::weak_ptr<UITableViewCell> softwareSettingCell_;
  std::vector<ObserverToken> observers_;
};
