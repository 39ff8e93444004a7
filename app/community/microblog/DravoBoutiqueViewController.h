#pragma once
// The boutique channel's root screen (channel 1): the feed of Dravo posts
// comes later; it counts refreshes.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class DravoBoutiqueViewController : public StatisticsViewController, public ContentRefreshing {
 public:
  using Ptr = std::shared_ptr<DravoBoutiqueViewController>;
  DravoBoutiqueViewController();
  std::string className() const override { return "DravoBoutiqueViewController"; }
  void viewDidLoad() override;

  // Reloads the content (counted until the content is built).
  void performRefreshContent() override { ++refreshCount_; }
  int refreshCount() const { return refreshCount_; }
 private:
  ObserverToken placeholder_;
  int refreshCount_ = 0;
};
