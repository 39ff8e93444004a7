/*
 * Declares one screen object that itself implements the table, picker and picker-cell callback
 * interfaces, so their answers can draw on the same cells and state. Views and actions are tied to
 * the layout by name through outletBindings and actionBindings, while the switch handlers take
 * plain values and so can be called without a control. The screen shares ownership of its views,
 * except for one cell that it only observes.
 */
#pragma once
// The software settings: the comic-update reminder (mirrored to the comic
// service), download only on Wi-Fi, 1 to 10 simultaneous chapter downloads
// (a picker under a dark shade), image-cache clearing and the on/off
// switches of the status-bar notices. Presented modally by the settings
// screen; closing it always posts "UpdateTipCellNotificationKey". Views come
// from the layout "SoftwareSettingViewController".

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "shell/BottomNavigateBarViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIPickerView.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "widgets/PickerInputTableViewCell.h"

// Being an inline variable, this is one array shared by every source file that includes the
// header, so poster and observer use the same text.
inline constexpr char UpdateTipCellNotificationKey[] = "UpdateTipCellNotificationKey";

class SoftwareSettingViewController : public StatisticsViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public UIPickerViewDataSource,
                                      public UIPickerViewDelegate,
                                      public PickerInputTableViewCellDelegate {
 public:
  using Ptr = std::shared_ptr<SoftwareSettingViewController>;
  static constexpr int kBadgeTag = 100;
  static constexpr int kMinCount = 1;
  // Both ends are allowed, which gives 10 - 1 + 1 = 10 choices; a stored 0 is shown as 1 and a
  // stored 25 as 10.
  static constexpr int kMaxCount = 10;
  static constexpr double kShadeAlpha = 0.4;
  static constexpr double kShadeFade = 0.3;
  static constexpr double kClearDelay = 0.1;
  static constexpr double kClearedNoticeSeconds = 1.5;

  SoftwareSettingViewController();
  ~SoftwareSettingViewController() override;
  std::string className() const override { return "SoftwareSettingViewController"; }
  void viewDidLoad() override;
  // Upside-down portrait is a separate enum value and is refused too. Keep this answer,
  // shouldAutorotate and the mask in agreement. UIBGNavigationController answers from its own rule
  // without asking these three, so a change here alone does not alter what that container allows.
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // The stored count as shown: clamped to 1..10 as the download queue clamps it.
  static int storedDownloadCount();
  static bool isRemoteNotificationTypeNone();
  // Empties a folder without following symbolic links: links are removed
  // as links, sub-folders with their contents.
  static void removeFolderEntries(const std::string& folder);

  // ---- Actions ----
  void onGengSwitchChanged(bool on);
  void onOnlyWifiSwitchChanged(bool on);
  // Takes the key as well as the state, so one handler can serve several switches; the two
  // handlers above get only the state.
  void onSwitchValueChanged(const std::string& key, bool on);
  void onTapBgCtlTap();
  void onPickerInputTableViewCellDone();
  void onBackBtnTap();
  void clearCache();
  void updateTipCellBadge();
  void setThemeInfo();
  void themeChanged();

  // ---- Table ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  UITableViewCell::Ptr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForFooterInSection(UITableView& tableView, long section) override;
  UIView::Ptr viewForFooterInSection(UITableView& tableView, long section) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  // ---- Picker ----
  long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
  long numberOfRowsInComponent(UIPickerView& pickerView, long component) override;
  std::optional<std::string> titleForRow(UIPickerView& pickerView, long row, long component) override;
  void didSelectRow(UIPickerView& pickerView, long row, long component) override;
  void tableViewCell(PickerInputTableViewCell& cell, const std::string& value) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UIControl::Ptr& tapBgCtl() const { return tapBgCtl_; }
  const PickerInputTableViewCell::Ptr& dlTogetherCountCell() const { return dlTogetherCountCell_; }
  const UITableViewCell::Ptr& onlyWifiCell() const { return onlyWifiCell_; }
  const UITableView::Ptr& tableView() const { return tableView_; }
  // Returned by value because only a weak pointer is stored: the result is null once the cell has
  // been destroyed, so test it before use.
  UITableViewCell::Ptr updateTipCell() const { return updateTipCell_.lock(); }
  const UIButton::Ptr& backBtn() const { return backBtn_; }
  const UISwitch::Ptr& onlyWifiSwitch() const { return onlyWifiSwitch_; }
  const UITableViewCell::Ptr& clearCacheCell() const { return clearCacheCell_; }

 private:
  // For callbacks that may run after the screen is gone: lock the result and give up if it is
  // null.
  std::weak_ptr<SoftwareSettingViewController> weakSelf();
  UITableViewCell::Ptr switchCell(UITableView& table, const std::string& identifier);
  void sendSubscription(bool on);
  void showShade();

  UIControl::Ptr tapBgCtl_;
  PickerInputTableViewCell::Ptr dlTogetherCountCell_;
  UITableViewCell::Ptr onlyWifiCell_;
  UITableView::Ptr tableView_;
  // Does not keep the cell alive, unlike the shared pointers around it.
  std::weak_ptr<UITableViewCell> updateTipCell_;
  UIButton::Ptr backBtn_;
  UISwitch::Ptr onlyWifiSwitch_;
  UITableViewCell::Ptr clearCacheCell_;
  std::vector<ObserverToken> observers_;
  // A flag on the heap rather than a plain bool, so a delayed callback can hold its own copy of
  // the pointer and still read it after the screen is destroyed. The pointer itself can be null.
  std::shared_ptr<bool> clearPending_;
};
