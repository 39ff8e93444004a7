#pragma once
// The comic detail page: it keeps the comic's name (as plain text), id and
// the starting sort state of its chapter list; its content comes later.

#include <memory>
#include <string>

#include "catalogue/detail/SummaryItem.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class SummaryViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<SummaryViewController>;
  SummaryViewController();
  std::string className() const override { return "SummaryViewController"; }
  void viewDidLoad() override;
  static Ptr initWithBookName(const std::string& bookName, const std::string& bookId);
  const std::string& bookName() const { return bookName_; }
  const std::string& bookId() const { return bookId_; }
  // 1 gives sort state 0, anything else 1.
  void setOrder(int order) { order_ = order; sortState_ = order == 1 ? 0 : 1; }
  int order() const { return order_; }
  int sortState() const { return sortState_; }
  // Starts a silent fetch of the detail reply when none is held; counted
  // until the page's content is built.
  void preRequestIfNeeded() { ++preRequestCount_; }
  int preRequestCount() const { return preRequestCount_; }
  // The detail reply held, or null before one arrived.
  std::shared_ptr<SummaryItem> manager() const { return manager_; }
 private:
  std::shared_ptr<SummaryItem> manager_;
  int preRequestCount_ = 0;
  ObserverToken placeholder_;
  std::string bookName_;
  std::string bookId_;
  int order_ = 1;
  int sortState_ = 0;
};
