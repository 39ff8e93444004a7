#pragma once
// The settings channel's root screen (channel 4); its rows come later.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"

class SettingViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<SettingViewController>;
  SettingViewController();
  std::string className() const override { return "SettingViewController"; }
  void viewDidLoad() override;
 private:
  ObserverToken placeholder_;
};
