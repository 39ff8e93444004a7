#include "ui/UIDevice.h"

#include "foundation/NSNotificationCenter.h"

UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // Posted whether or not someone asked for the notifications: observers
  // that did not ask simply do not listen.
  NSNotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification, this);
}

void UIDevice::reset() {
  orientation_ = UIDeviceOrientationPortrait;
  generating_ = 0;
}
