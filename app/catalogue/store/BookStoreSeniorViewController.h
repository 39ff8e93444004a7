#pragma once
// The senior column of the store channel (menu position 2): the tag list
// on its left 50 points and, beside it, one content list per tag of the
// column list's senior column (the category grid, the weekly ranking, then
// one list per further category), or the grid "9" and the ranking "10"
// while the column list has no tags. Switching tags slides the old list out
// and the new one in, vertically; a new column list rebuilds every list.
//
// Sound behaviour kept over the plain algorithm: a switch to or from a row
// outside the lists is ignored.

#include <memory>
#include <vector>

#include "catalogue/store/BookStoreContentController.h"
#include "catalogue/store/BookStoreSeniorTagController.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"

class BookStoreViewController;

class BookStoreSeniorViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<BookStoreSeniorViewController>;
  static constexpr int kTagListTag = 10001;
  static constexpr double kContentLeft = 50;
  static constexpr double kContentWidth = 270;
  static constexpr double kSlideGap = 200;

  static Ptr initWithParentVC(const std::shared_ptr<BookStoreViewController>& parent);
  explicit BookStoreSeniorViewController(std::weak_ptr<BookStoreViewController> parent);
  ~BookStoreSeniorViewController() override;
  std::string className() const override { return "BookStoreSeniorViewController"; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // The list on show reloads from its first page now.
  void requestCurrentView();
  // The list on show slides its tile names in and reloads once if stale.
  void currentViewIsNeedRefresh();
  // Marks every list stale.
  void setNeedRefresh();
  // Whether a status-bar tap scrolls the lists to the top.
  void setAllScrollToTop(bool on);
  // Called by the tag list: shows list `curSelect` in place of `preSelect`.
  void changeSeniorColumnByCurSelect(int curSelect, int preSelect);
  // Builds one list per tag and shows the first.
  void restArray();
  void columnRequestSuccessEvent();
  void themeChanged();

  const BookStoreSeniorTagController::Ptr& tagTableCtl();
  const std::vector<BookStoreContentController::Ptr>& contentTableCtlArray() const { return contentTableCtlArray_; }
  int curViewPos() const { return curViewPos_; }
  bool scrollsToTop() const { return scrollsToTop_; }
  // The frame of every content list.
  static CGRect contentFrame();

 private:
  std::weak_ptr<BookStoreViewController> parentVC_;
  BookStoreSeniorTagController::Ptr tagTableCtl_;
  std::vector<BookStoreContentController::Ptr> contentTableCtlArray_;
  int curViewPos_ = 0;
  bool scrollsToTop_ = false;
  ObserverToken columnObserver_;
  ObserverToken themeObserver_;
};
