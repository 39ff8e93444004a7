#pragma once
// UIDevice: the phone itself: model "iPhone", system version "6.0",
// multitasking, and the orientation with its change notification.

#include <string>

#include "ui/UIOrientation.h"

inline constexpr char UIDeviceOrientationDidChangeNotification[] = "UIDeviceOrientationDidChangeNotification";

enum UIUserInterfaceIdiom : int { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

class UIDevice {
 public:
  static UIDevice& currentDevice();

  std::string model() const { return "iPhone"; }
  std::string localizedModel() const { return "iPhone"; }
  std::string name() const { return name_; }
  std::string systemName() const { return "iPhone OS"; }
  std::string systemVersion() const { return "6.0"; }
  bool isMultitaskingSupported() const { return true; }
  UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiomPhone; }

  UIDeviceOrientation orientation() const { return orientation_; }
  // Host and tests: the device turned. Posts the change notification (sender:
  // this device) whenever the orientation changes.
  void setOrientation(UIDeviceOrientation orientation);
  void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
  void endGeneratingDeviceOrientationNotifications() {
    if (generating_ > 0) --generating_;
  }
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

  bool isBatteryMonitoringEnabled() const { return false; }
  bool isProximityMonitoringEnabled() const { return false; }

  // Portrait, notifications counted from zero.
  void reset();

 private:
  UIDevice() = default;
  std::string name_ = "KoluLumeta Phone";
  UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
  int generating_ = 0;
};
