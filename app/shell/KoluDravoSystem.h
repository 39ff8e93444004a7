#pragma once
// What the Dravo client asks of the device and of other applications, and
// how it shows the authorization page: one seam, so tests can answer "the
// Dravo app is not installed", play a tablet, or capture what was opened.

#include <functional>
#include <memory>
#include <string>

#include "shell/KoluDravoParams.h"

class KoluDravoAuthorizeViewDelegate;

struct KoluDravoSystem {
  std::function<bool()> isMultitaskingSupported;
  std::function<bool()> isPad;
  // Opens the URL in another application; true when one took it.
  std::function<bool(const std::string& url)> openURL;

  // The device (UIDevice) and the application's URL opening (UIApplication).
  static KoluDravoSystem platformDefault();
};

// Shows the authorization page with these query parameters; the page reports
// to the delegate. The page's screen installs the process-wide presenter.
using KoluDravoAuthorizePresenter =
    std::function<void(const KoluDravoParams& authParams, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate)>;
