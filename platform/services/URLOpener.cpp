/*
 * Routes URLs by scheme through handlers that install registers on the shared application. Web
 * addresses are checked, recorded and then either logged or handed to a child process, whose end
 * is reported later by notification. The program's own schemes are queued back to the application
 * instead. The record and the headless flag sit in one process-wide state without a lock.
 */
#include "URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIApplication.h"

extern char** environ;

namespace {
struct OpenerState {
  bool headless = false;
  std::vector<std::string> browserURLs;
};

OpenerState& openerState() {
  // Allocated once and never freed, so the state stays usable while other static objects are
  // destroyed at exit.
  static auto* s = new OpenerState();
  return *s;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Starts `xdg-open URL` as a child with an argument vector (no shell reads
// the URL) and reaps it in the background.
bool spawnBrowser(const std::string& url) {
  std::string program = "xdg-open";
  // posix_spawnp takes pointers to mutable characters, so both arguments are held in local strings
  // that outlive the call.
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not in errno. Zero means only that the child
  // started; the thread below learns how it ended.
  const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (error != 0) {
    Log::warn() << "cannot start xdg-open (error " << error << ")";
    return false;
  }
  // xdg-open ends with a non-zero status when it found no browser to start.
  std::thread([pid, url] {
    int status = 0;
    // waitpid blocks until the child ends, hence the separate thread, and it keeps the child from
    // staying a zombie. If it fails, status is still 0 and would look like success, so reaped is
    // tested too.
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    const bool opened = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!opened) Log::warn() << "no browser could open the address (xdg-open status " << status << ")";
    Dispatch::asyncMain([url, opened] {
      NSNotificationCenter::defaultCenter().postNotificationName(URLOpenerDidFinishNotification, nullptr,
                                                                 Json{{"url", url}, {"opened", opened}});
    });
  }).detach();
  return true;
}

bool openInBrowser(const NSURL& url) {
  const std::string& text = url.absoluteString();
  // Control characters and blanks have no place in a URL handed on.
  if (url.host().empty() ||
      std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    return false;
  }
  // Recorded before the launch, so an address whose browser could not be started is in the list as
  // well.
  openerState().browserURLs.push_back(text);
  if (openerState().headless) {
    Log::info() << "headless: would open " << text;
    return true;
  }
  return spawnBrowser(text);
}

bool returnToApplication(const NSURL& url) {
  // The URL is captured by value because the block runs after this function has returned. The true
  // below means queued, not handled.
  Dispatch::asyncMain([url] {
    UIApplication::sharedApplication()->handleIncomingURL(url, NSBundle::mainBundle().bundleIdentifier());
  });
  return true;
}
}  // namespace

std::vector<std::string> URLOpener::ownSchemes() {
  std::vector<std::string> schemes;
  auto add = [&](const std::string& scheme) {
    const std::string s = lower(scheme);
    // The web schemes are left out because install gives them to the browser. Duplicates are found
    // after lower-casing, so "Foo" and "foo" yield one entry.
    if (!s.empty() && s != "http" && s != "https" && std::find(schemes.begin(), schemes.end(), s) == schemes.end())
      schemes.push_back(s);
  };
  const Json types = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleURLTypes");
  if (types.is_array()) {
    for (const auto& type : types) {
      if (!type.is_object() || !type.contains("CFBundleURLSchemes") || !type["CFBundleURLSchemes"].is_array()) continue;
      for (const auto& scheme : type["CFBundleURLSchemes"]) {
        if (scheme.is_string()) add(scheme.get<std::string>());
      }
    }
  }
  // Settings may point the messaging app id or the sign-on scheme elsewhere.
  add(NSBundle::mainBundle().buildSetting("KLMessagingAppId"));
  add(NSBundle::mainBundle().buildSetting("KLDravoSSOScheme"));
  return schemes;
}

// The own schemes are read once here; a setting changed later has no effect on the handlers until
// install runs again.
void URLOpener::install(bool headless) {
  openerState().headless = headless;
  auto app = UIApplication::sharedApplication();
  app->registerURLHandler("http", openInBrowser);
  app->registerURLHandler("https", openInBrowser);
  for (const auto& scheme : ownSchemes()) app->registerURLHandler(scheme, returnToApplication);
}

bool URLOpener::isHeadless() { return openerState().headless; }

const std::vector<std::string>& URLOpener::browserURLs() { return openerState().browserURLs; }

// The handlers stay registered; after this they act as not headless until install sets the flag
// again.
void URLOpener::resetForTesting() {
  openerState().browserURLs.clear();
  openerState().headless = false;
}
