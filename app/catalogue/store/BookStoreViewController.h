#pragma once
// The store channel's root screen (channel 2). Its columns come later; for
// now it keeps the column a click type selects and counts swipes and
// refreshes.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class BookStoreViewController : public StatisticsViewController, public ContentRefreshing {
 public:
  using Ptr = std::shared_ptr<BookStoreViewController>;
  BookStoreViewController();
  std::string className() const override { return "BookStoreViewController"; }
  void viewDidLoad() override;
  void onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override {
    (void)gesture;
    ++leftSwipes_;
  }
  void onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override {
    (void)gesture;
    ++rightSwipes_;
  }
  int leftSwipes() const { return leftSwipes_; }
  int rightSwipes() const { return rightSwipes_; }
  // 10 to 13 select the first, second, added or senior column (menu
  // positions 0, 1, 3, 2); other values do nothing.
  void locatedTabByClickType(int clickType);
  // The selected menu position, -1 before any.
  int selectedMenuPosition() const { return selectedMenuPosition_; }

  // Reloads the content (counted until the content is built).
  void performRefreshContent() override { ++refreshCount_; }
  int refreshCount() const { return refreshCount_; }
 private:
  ObserverToken placeholder_;
  int leftSwipes_ = 0;
  int rightSwipes_ = 0;
  int selectedMenuPosition_ = -1;
  int refreshCount_ = 0;
};
