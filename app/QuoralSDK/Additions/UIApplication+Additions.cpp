/*
 * Finds the window to present on and wraps the sandbox's Documents and Caches paths as file URLs.
 */
#include "QuoralSDK/Additions/UIApplication+Additions.h"

#include "foundation/Sandbox.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace UIApplicationAdditions {

std::shared_ptr<UIWindow> mainWindow() {
  auto app = UIApplication::sharedApplication();
  if (!app) return nullptr;
  // The key window wins; the front of the list serves only while no window is key, and an empty
  // list gives nullptr.
  if (auto key = app->keyWindow()) return key;
  auto windows = app->windows();
  return windows.empty() ? nullptr : windows.front();
}

std::optional<NSURL> applicationDocumentsDirectory() { return NSURL::fileURLWithPath(Sandbox::documentsPath()); }

std::optional<NSURL> applicationCachesDirectory() { return NSURL::fileURLWithPath(Sandbox::cachesPath()); }

}  // namespace UIApplicationAdditions
