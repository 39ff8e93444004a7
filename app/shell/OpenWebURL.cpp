/*
 * Hands http and https addresses to the application and, when the caller wants to hear of a late
 * failure, remembers the address until a URLOpener notification reports its outcome.
 */
#include "shell/OpenWebURL.h"

#include <memory>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSURL.h"
#include "services/URLOpener.h"
#include "ui/UIApplication.h"

namespace {
// The addresses handed to the browser whose outcome someone waits for.
struct PendingWebOpen {
  std::string url;
  std::function<void()> failed;
};

std::vector<PendingWebOpen>& pendingWebOpens() {
  // Allocated once and never deleted, so the list stays valid for a notification that arrives
  // during shutdown.
  static auto* pending = new std::vector<PendingWebOpen>();
  return *pending;
}

void watchWebOpens() {
  // The static token registers the observer on the first call only; later calls change nothing.
  static ObserverToken token = NSNotificationCenter::defaultCenter().addObserver(
      URLOpenerDidFinishNotification, [](const NSNotification& note) {
        const std::string url = note.userInfo.is_object() ? note.userInfo.value("url", "") : "";
        const bool opened = note.userInfo.is_object() && note.userInfo.value("opened", false);
        auto& pending = pendingWebOpens();
        for (auto it = pending.begin(); it != pending.end(); ++it) {
          if (it->url != url) continue;
          // The callback is moved out and its entry erased before it runs, because it may open
          // another address and so change this vector. One notification settles one entry, the
          // oldest with that address.
          auto failed = std::move(it->failed);
          pending.erase(it);
          if (!opened && failed) failed();
          return;
        }
      });
}
}  // namespace

bool openWebURLExternally(const std::string& url, std::function<void()> failed) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return false;
  if (!UIApplication::sharedApplication()->openURL(*parsed)) return false;
  // A headless run only records the address: nothing more will be known.
  if (failed && !URLOpener::isHeadless()) {
    watchWebOpens();
    // Stored as absoluteString, since the observer finds the entry by comparing the exact text.
    pendingWebOpens().push_back({parsed->absoluteString(), std::move(failed)});
  }
  return true;
}
