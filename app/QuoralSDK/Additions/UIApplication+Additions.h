#pragma once
// Application additions: the window every overlay, notice and panel is put
// on, and the URLs of the user's Documents and Caches folders.

#include <memory>
#include <optional>

#include "foundation/NSURL.h"

class UIWindow;

namespace UIApplicationAdditions {

// The key window, else the first window; nullptr when there is none.
std::shared_ptr<UIWindow> mainWindow();
std::optional<NSURL> applicationDocumentsDirectory();
std::optional<NSURL> applicationCachesDirectory();

}  // namespace UIApplicationAdditions
