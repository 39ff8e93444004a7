#pragma once
// The store channel's root screen (channel 2): the top menu over four
// columns, one shown at a time: three column pages (positions 0, 1 and 3,
// bound to the column list's categories, "1", "2" and "7" before it
// arrives) and the senior column (position 2). On screen, and for swipes
// and the direction of the switch, the order is 0, 1, 3, 2. A switch slides
// the old column out and the new one in (0.6 s each). One refresh of the
// column on show comes 300 s after the screen is shown or the column
// changes (re-armed by each of these, cancelled when the screen is left,
// not re-armed when it fires). A new column list re-binds and reloads the
// column on show and marks the other created column pages stale.

#include <memory>
#include <string>

#include "catalogue/store/BookStoreChangeColumnController.h"
#include "catalogue/store/BookStoreSeniorViewController.h"
#include "catalogue/store/BookStoreTopMenuBarController.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class NSTimer;

class BookStoreViewController : public StatisticsViewController, public ContentRefreshing {
 public:
  using Ptr = std::shared_ptr<BookStoreViewController>;
  static constexpr double kRefreshSeconds = 300;
  static constexpr double kMenuHeight = 44;

  BookStoreViewController();
  ~BookStoreViewController() override;
  std::string className() const override { return "BookStoreViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
  void setThemeInfo();

  // The columns, created on first call; every call places the view in the
  // column frame.
  BookStoreChangeColumnController::Ptr fristColumn();
  BookStoreChangeColumnController::Ptr secondColumn();
  BookStoreChangeColumnController::Ptr add1Column();
  BookStoreSeniorViewController::Ptr seniorColumn();
  const BookStoreTopMenuBarController::Ptr& topMenuBar() const { return topMenuBar_; }
  int curViewPos() const { return curViewPos_; }
  // Below the menu, the screen's width by its height less 112.
  static CGRect columnFrame();

  void switchMenuFromChannel(int from, int to);
  void onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override;
  void onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override;
  // The column on show reloads: a column page from its first page, the
  // senior column its current list.
  void performRefreshContent() override;
  // 10 to 13 select positions 0, 1, 3 and 2; other values do nothing.
  void locatedTabByClickType(int clickType);
  void startTimingSyncRequest();
  void cancelTimingSyncRequest();
  bool isTimingSyncArmed() const;
  void columnRequestSuccessEvent();
  // The 300 s refresh.
  void witchResquest();
  // Without a column list in force: asks for it again (its arrival reloads
  // the columns) and answers true; the columns' own requests wait for it.
  bool askForMissingColumnList();

  // What the root screen sent (its tests read them).
  int leftSwipes() const { return leftSwipes_; }
  int rightSwipes() const { return rightSwipes_; }
  int refreshCount() const { return refreshCount_; }
  int selectedMenuPosition() const { return curViewPos_; }

 private:
  std::weak_ptr<BookStoreViewController> weakSelf();
  void buildTopMenu();
  BookStoreChangeColumnController::Ptr columnPage(BookStoreChangeColumnController::Ptr& slot, int position);
  // The column page of position 0, 1 or 3 when it exists, else nullptr.
  BookStoreChangeColumnController::Ptr existingPage(int position) const;
  UIViewController::Ptr columnAt(int position);
  // The column list's category of a position, else its default.
  static std::string cateIdOf(int position);
  void selectByScreenStep(int step);

  BookStoreTopMenuBarController::Ptr topMenuBar_;
  BookStoreChangeColumnController::Ptr fristColumn_;
  BookStoreChangeColumnController::Ptr secondColumn_;
  BookStoreChangeColumnController::Ptr add1Column_;
  BookStoreSeniorViewController::Ptr seniorColumn_;
  int curViewPos_ = 0;
  std::shared_ptr<NSTimer> refreshTimer_;
  ObserverToken columnObserver_;
  ObserverToken columnFailureObserver_;
  ObserverToken themeObserver_;
  int leftSwipes_ = 0;
  int rightSwipes_ = 0;
  int refreshCount_ = 0;
};
