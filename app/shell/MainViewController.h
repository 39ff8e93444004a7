#pragma once
// The root screen: five channels (0 bookshelf, 1 boutique, 2 store, 3
// plaza, 4 settings), each a UIBGNavigationController with its own root
// screen, one shown at a time above the bottom bar. Channels are built on
// first use (the store at the first appearance), animated when they change,
// refreshed when their button is tapped again, and all but the shown one
// released on a memory warning. Horizontal swipes go to the shown channel's
// root screen. The shown channel's navigation controller follows the root
// screen's appearance, so each channel screen reports one page view per
// appearance.

#include <array>
#include <memory>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIGestureRecognizer.h"

class SettingViewController;
class UISwipeGestureRecognizer;

class MainViewController : public StatisticsViewController, public UIGestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<MainViewController>;
  enum Channel : int { Bookshelf = 0, DravoBoutique = 1, BookStore = 2, Plaza = 3, Setting = 4 };
  static constexpr double kSinkDuration = 0.5;
  static constexpr double kBlowupDuration = 0.6;

  // Made from the layout "MainViewController".
  static Ptr create();
  MainViewController();
  ~MainViewController() override;
  std::string className() const override { return "MainViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // Channel navigation controllers, created on first use; every call sets
  // the view's frame (the root view less the bar).
  UIBGNavigationController::Ptr bookShelfNC();
  UIBGNavigationController::Ptr dravoChoiceNC();
  UIBGNavigationController::Ptr bookStoreNC();
  UIBGNavigationController::Ptr plazaNC();
  UIBGNavigationController::Ptr settingNC();
  // The channel's root screen as the class its layer made it, or null.
  template <class Screen>
  std::shared_ptr<Screen> channelScreen(int channel) const {
    return std::dynamic_pointer_cast<Screen>(controllerWithChannelType(channel));
  }
  std::shared_ptr<SettingViewController> settingVC() const;
  const BottomNavigateBarViewController::Ptr& bottomNavBarVC() const { return bottomNavBarVC_; }

  // Unknown values give channel 1.
  UIBGNavigationController::Ptr navVCWithChannelType(int channel);
  UIViewController::Ptr controllerWithChannelType(int channel) const;
  // The navigation controller held for the channel, without creating it.
  UIBGNavigationController::Ptr heldNavWithChannelType(int channel) const;

  void initComponents();
  void switchNavChannelFromChannel(int from, int to);
  void onSwipeLeftEvent();
  void onSwipeRightEvent();
  void releaseDeactivatedVC();
  void setThemeInfo();
  void backToBookshelfView();

  // 6 to 9 select channels 0, 1, 3 and 2; other values do nothing.
  void navigateByClickType(int clickType);
  // 10 to 13 select the store and its first, second, added or senior column.
  void locatedTabstripByClickType(int clickType);

  // ---- UIGestureRecognizerDelegate ----
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

  // The launch image while it fades (null afterwards).
  UIView::Ptr launchImageView() const { return launchImageView_.lock(); }

 protected:
  std::vector<UIViewController::Ptr> appearanceChildren() const override;

 private:
  struct ChannelSlot {
    UIViewController::Ptr root;
    UIBGNavigationController::Ptr nav;
  };
  UIViewController::Ptr makeRoot(int channel) const;
  void showLaunchImage();
  std::weak_ptr<MainViewController> weakSelf();

  std::array<ChannelSlot, 5> channels_;
  BottomNavigateBarViewController::Ptr bottomNavBarVC_;
  std::shared_ptr<UISwipeGestureRecognizer> swipeLeft_;
  std::shared_ptr<UISwipeGestureRecognizer> swipeRight_;
  ObserverToken themeObserver_;
  ObserverToken memoryObserver_;
  bool appearedOnce_ = false;
  std::weak_ptr<UIView> launchImageView_;
};
