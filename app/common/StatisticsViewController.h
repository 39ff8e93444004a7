#pragma once
// Base of every full screen: reports each page view to the analytics client
// under the screen's class name (page start when the screen will appear, end
// when it will disappear), and offers the swipe handlers the root screen
// sends to the current channel's screen (they do nothing unless a channel
// screen overrides them).
//
// C++ has no runtime class names: every subclass returns its own from
// className(). The objects a screen keeps with it (its loading banner and
// default pull-to-refresh header) go with the screen.

#include <memory>
#include <string>

#include "common/UIAnimatedViewController.h"

class UIGestureRecognizer;

class StatisticsViewController : public UIAnimatedViewController {
 public:
  explicit StatisticsViewController(std::string nibName = "");
  ~StatisticsViewController() override;

  // The name page views are reported under.
  virtual std::string className() const { return "StatisticsViewController"; }

  // Subclasses that override these call the base first.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  virtual void onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) { (void)gesture; }
  virtual void onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) { (void)gesture; }
};
