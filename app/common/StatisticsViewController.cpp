/*
 * Reports a screen's appearing and disappearing to analytics under its class name, and drops its
 * associated objects when it is destroyed.
 */
#include "common/StatisticsViewController.h"

#include "QuoralSDK/Additions/NSObject+AssociatedObjects.h"
#include "services/Analytics.h"

StatisticsViewController::StatisticsViewController(std::string nibName)
    : UIAnimatedViewController(std::move(nibName)) {}

// The cast picks the address of the UIViewController base, which can differ from that of another
// base.
StatisticsViewController::~StatisticsViewController() { NSObjectAssociatedObjects::removeAll(static_cast<const UIViewController*>(this)); }

void StatisticsViewController::viewWillAppear(bool animated) {
  UIAnimatedViewController::viewWillAppear(animated);
  Analytics::sharedInstance().beginLogPageView(className());
}

void StatisticsViewController::viewWillDisappear(bool animated) {
  UIAnimatedViewController::viewWillDisappear(animated);
  Analytics::sharedInstance().endLogPageView(className());
}
