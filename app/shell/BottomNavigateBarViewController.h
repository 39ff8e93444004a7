#pragma once
// The bar of five channel buttons at the bottom of the root screen:
// bookshelf, Dravo boutique, store, plaza and settings (channels 0 to 4,
// buttons tagged 100 to 104). It owns the selected channel, animates the
// change of selection, reports every selection to the statistics host (and
// a tap also as an analytics event), keeps the shelf's update badge and the
// settings badge, and tells the root screen through blocks when to refresh
// or switch the channel. One bar lives in the process (fakeInstance).

#include <functional>
#include <memory>
#include <vector>

#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UIViewController.h"

class HttpRequest;

inline constexpr char MainChannelDidChangedNotificationKey[] = "MainChannelDidChangedNotificationKey";
inline constexpr char NotiKeyFeedBackCountChanged[] = "NotiKeyFeedBackCountChanged";
// Settings-store count of feedback replies not yet read.
inline constexpr char FeedBackRespKey[] = "FeedBackResp";
// User default set once the comic-update reminder was chosen (either way).
inline constexpr char AppNotificationOfBookUpdateKey[] = "AppNotificationOfBookUpdateKey";

class BottomNavigateBarViewController : public UIViewController {
 public:
  using Ptr = std::shared_ptr<BottomNavigateBarViewController>;
  using AfterSwitchBlock = std::function<void(int oldIndex, int newIndex)>;
  using BeforeTapBlock = std::function<void(int index)>;
  using BeforeSwitchBlock = std::function<bool(int oldIndex, int newIndex)>;

  static constexpr double kHeight = 48;
  static constexpr int kFirstTag = 100;
  static constexpr int kShelfBadgeTag = 201;
  static constexpr int kSettingBadgeTag = 100;
  static constexpr double kFadeDuration = 0.4;

  // The bar most recently created (held weakly).
  static Ptr fakeInstance();
  // init: loads the layout of the same name and becomes the process's bar.
  static Ptr create();
  BottomNavigateBarViewController();
  ~BottomNavigateBarViewController() override;

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
  bool shouldAutorotate() override { return false; }

  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  void onNavButtonTap(const UIButton::Ptr& button);

  // The shelf's badge: shown for any count but 0.
  void notifyBookshelfUpdatedWithCount(int count);
  void updateSettingBadgeCount();
  void setThemeImage();
  void feedBackCheck(const NSNotification& notification);

  // The button of channel `index` (0 to 4), else null.
  UIButton::Ptr buttonAtIndex(int index) const;
  const UIButton::Ptr& bookshelfBtn() const { return bookshelfBtn_; }
  const UIButton::Ptr& draVo() const { return draVo_; }
  const UIButton::Ptr& bookStoreBtn() const { return bookStoreBtn_; }
  const UIButton::Ptr& squareBtn() const { return squareBtn_; }
  const UIButton::Ptr& moreButton() const { return moreButton_; }
  const ThemeImageView::Ptr& selectedBadgeView() const { return selectedBadgeView_; }
  const ThemeImageView::Ptr& tabItemBgImgView() const { return tabItemBgImgView_; }
  const ThemeImageView::Ptr& backgroundImgView() const { return backgroundImgView_; }

  void setNavAfterSwitchBlock(AfterSwitchBlock block) { navAfterSwitchBlock_ = std::move(block); }
  void setNavBeforeTapBlock(BeforeTapBlock block) { navBeforeTapBlock_ = std::move(block); }
  void setNavBeforeSwitchBlock(BeforeSwitchBlock block) { navBeforeSwitchBlock_ = std::move(block); }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  void reportTabHit(int index);
  void showBadge(const UIButton::Ptr& button, int tag, bool shown);
  void moveMarker(const UIButton::Ptr& oldButton, const UIButton::Ptr& newButton);
  std::weak_ptr<BottomNavigateBarViewController> weakSelf();

  UIButton::Ptr bookshelfBtn_;
  ThemeImageView::Ptr selectedBadgeView_;
  UIButton::Ptr draVo_;
  UIButton::Ptr bookStoreBtn_;
  ThemeImageView::Ptr tabItemBgImgView_;
  ThemeImageView::Ptr backgroundImgView_;
  UIButton::Ptr moreButton_;
  UIButton::Ptr squareBtn_;
  AfterSwitchBlock navAfterSwitchBlock_;
  BeforeTapBlock navBeforeTapBlock_;
  int selectedIndex_ = 2;
  BeforeSwitchBlock navBeforeSwitchBlock_;
  std::vector<ObserverToken> observers_;
  std::vector<std::shared_ptr<HttpRequest>> reports_;
};
