#pragma once
// The rating prompt: a dimmed overlay on the main window with a picture
// panel (portrait or landscape, following the status-bar orientation) whose
// buttons either open the store's review page or just close the overlay.
// Any button ends the prompting for good ("baseCounter" = 2147483647).
// Type 0 is the prompt after some time of use, type 1 the prompt after an
// update. One overlay exists at a time, from the first display until its
// closing animation ends. Views come from the layout "AwardStarViewController".

#include <memory>
#include <string>
#include <vector>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"

class AwardStarViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<AwardStarViewController>;
  static constexpr int kPortraitPanelTag = 100;
  static constexpr int kLandscapePanelTag = 101;
  static constexpr int kPortraitImageTag = 401;
  static constexpr int kLandscapeImageTag = 402;
  static constexpr int kRateButtonTag = 200;
  static constexpr int kRateButtonTag2 = 300;
  static constexpr char kShowAnimationKey[] = "showAnimation";

  AwardStarViewController();
  ~AwardStarViewController() override;
  std::string className() const override { return "AwardStarViewController"; }
  void viewDidLoad() override;

  // Shows the overlay on the main window; false, with nothing made, while
  // there is no window to show it on.
  static bool displayVCWithType(int type);
  // Opens the store's review page; when the system refuses, says so in a
  // "Tips" alert and answers false.
  static bool openStoreReviewPage();
  // The overlay while it exists, else null.
  static Ptr current();
  // The types shown so far in this process, oldest first.
  static const std::vector<int>& displayedTypes();
  static void resetForTesting();

  void setShowType(int type);
  void show();
  // firstShowing: the showing animation; else the orientation change (at once).
  void positionAlert(bool firstShowing, const Json& userInfo = nullptr);
  void buttonAction(const UIView& button);
  static UIView::Ptr findFirstResponderInView(const UIView::Ptr& view);

  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  ObserverToken orientationObserver_;
};
