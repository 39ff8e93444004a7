#pragma once
// The plaza channel's root screen (channel 3): its items come later; it
// counts refreshes.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class PlazaViewController : public StatisticsViewController, public ContentRefreshing {
 public:
  using Ptr = std::shared_ptr<PlazaViewController>;
  PlazaViewController();
  std::string className() const override { return "PlazaViewController"; }
  void viewDidLoad() override;

  // Reloads the content (counted until the content is built).
  void performRefreshContent() override { ++refreshCount_; }
  int refreshCount() const { return refreshCount_; }
 private:
  ObserverToken placeholder_;
  int refreshCount_ = 0;
};
