#pragma once
// The bookshelf channel's root screen (channel 0): My Shelf (navType 0) or
// Recently Read (navType 1). Its pages come later; it counts swipes and
// refreshes.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class BookshelfViewController : public StatisticsViewController, public ContentRefreshing {
 public:
  using Ptr = std::shared_ptr<BookshelfViewController>;
  BookshelfViewController();
  std::string className() const override { return "BookshelfViewController"; }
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
  int navType() const { return navType_; }
  void setNavType(int type) { navType_ = type; }
  // Back to My Shelf.
  void switchToBookshelfView() { navType_ = 0; }

  // Reloads the content (counted until the content is built).
  void performRefreshContent() override { ++refreshCount_; }
  int refreshCount() const { return refreshCount_; }
 private:
  ObserverToken placeholder_;
  int leftSwipes_ = 0;
  int rightSwipes_ = 0;
  int navType_ = 0;
  int refreshCount_ = 0;
};
