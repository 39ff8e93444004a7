/*
 * Each hook asks the shared device or application object at the moment it is called, and openURL
 * answers false for text that does not parse, before the application is asked.
 */
#include "shell/KoluDravoSystem.h"

#include "foundation/NSURL.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"

KoluDravoSystem KoluDravoSystem::platformDefault() {
  KoluDravoSystem system;
  system.isMultitaskingSupported = [] { return UIDevice::currentDevice().isMultitaskingSupported(); };
  system.isPad = [] { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; };
  system.openURL = [](const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    return parsed && UIApplication::sharedApplication()->openURL(*parsed);
  };
  return system;
}
