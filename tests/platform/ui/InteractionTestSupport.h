/*
 * Gives each UI test a key window on reset keyboard and touch singletons, and removes alerts,
 * sheets and running animations afterwards so they do not reach the next test. Also holds a view
 * controller that appends its appearance callbacks to a vector owned by the test, so that several
 * controllers can share one log and their relative order can be compared.
 */
#pragma once
// Fixture of the interaction tests: the core UI fixture plus a key window,
// a fresh keyboard and touch state.

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "UIDriver.h"
#include "ui/UIKit.h"

class InteractionTest : public CoreUITest {
 protected:
  void SetUp() override {
    CoreUITest::SetUp();
    UIKeyboard::shared().reset();
    UITouchDispatcher::shared().reset();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Alerts and sheets go without animation, so their removal starts nothing new after animations
    // have been finished and before the window is released.
    UIDriver::finishAnimations();
    for (auto& a : UIAlertView::visibleAlerts()) a->dismissAnimated(false);
    for (auto& s : UIActionSheet::visibleSheets()) s->dismissAnimated(false);
    window.reset();
    UIKeyboard::shared().reset();
    UITouchDispatcher::shared().reset();
    CoreUITest::TearDown();
  }
  UIWindow::Ptr window;
};

// Records appearance callbacks as "name:event".
class RecordingController : public UIViewController {
 public:
  RecordingController(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_->push_back(name_ + ":load"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ":willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ":didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ":willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ":didDisappear"); }

 private:
  std::string name_;
  // Not owned: the vector must outlive the controller.
  std::vector<std::string>* log_;
};
