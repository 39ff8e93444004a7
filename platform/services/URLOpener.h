#pragma once
// Opening URLs in other applications, installed as the application's URL
// handlers:
// - http and https go to the desktop's browser: `xdg-open URL` started with
//   posix_spawnp (never through a shell), or are only recorded when headless;
// - the program's own schemes (Info.plist CFBundleURLTypes) come back to the
//   application delegate on the next run-loop turn;
// - any other scheme has no handler and is refused.
//
// Whether the browser opened the address is known only once `xdg-open`
// ends: URLOpenerDidFinishNotification then tells, on the main run loop.

#include <string>
#include <vector>

// Posted on the main run loop when the browser program started for an
// address has ended. User info: "url" (the address as handed over) and
// "opened" (false when no browser could be started for it).
inline constexpr char URLOpenerDidFinishNotification[] = "URLOpenerDidFinishNotification";

class URLOpener {
 public:
  // Registers the handlers on the shared application.
  static void install(bool headless);
  static bool isHeadless();
  // http(s) URLs handed to the browser (or recorded), in order.
  static const std::vector<std::string>& browserURLs();
  // The program's own URL schemes from the bundle (lower case).
  static std::vector<std::string> ownSchemes();

  // Tests: clears the record.
  static void resetForTesting();
};
