#pragma once
// The custom column page of one category: it keeps its title and category
// id; its list comes later.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class BookStoreCustomColumnController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<BookStoreCustomColumnController>;
  BookStoreCustomColumnController();
  std::string className() const override { return "BookStoreCustomColumnController"; }
  void viewDidLoad() override;
  static Ptr initWithTitle(const std::string& title, const std::string& cateId);
  const std::string& columnTitle() const { return columnTitle_; }
  const std::string& cateId() const { return cateId_; }
 private:
  ObserverToken placeholder_;
  std::string columnTitle_;
  std::string cateId_;
};
