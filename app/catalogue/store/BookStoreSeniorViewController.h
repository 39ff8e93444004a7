#pragma once
// The senior column of the store channel (menu position 2). Its tag lists
// come later; for now it is an empty page that takes the container's calls
// and remembers them.

#include <memory>

#include "common/StatisticsViewController.h"

class BookStoreViewController;

class BookStoreSeniorViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<BookStoreSeniorViewController>;

  static Ptr initWithParentVC(const std::shared_ptr<BookStoreViewController>& parent);
  explicit BookStoreSeniorViewController(std::weak_ptr<BookStoreViewController> parent);
  std::string className() const override { return "BookStoreSeniorViewController"; }

  // Reloads the list on show.
  void requestCurrentView() { ++currentViewRequests_; }
  // Marks every list stale.
  void setNeedRefresh() { needRefresh_ = true; }
  // The column became the one on show: a stale list reloads.
  void currentViewIsNeedRefresh() {
    if (needRefresh_) ++currentViewRequests_;
    needRefresh_ = false;
  }
  // Whether a status-bar tap scrolls the lists to the top.
  void setAllScrollToTop(bool on) { scrollsToTop_ = on; }

  int currentViewRequests() const { return currentViewRequests_; }
  bool needRefresh() const { return needRefresh_; }
  bool scrollsToTop() const { return scrollsToTop_; }

 private:
  std::weak_ptr<BookStoreViewController> parentVC_;
  int currentViewRequests_ = 0;
  bool needRefresh_ = false;
  bool scrollsToTop_ = false;
};
