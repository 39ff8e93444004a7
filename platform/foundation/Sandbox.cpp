/*
 * Chooses the application's home folder, creates its sub-folders and hands out paths below it.
 * setHome() stores the path in gHome under gMutex, and only after each sub-folder could be
 * created. home() returns the stored path, or resolves one and passes it through setHome() when
 * none is stored yet. The five path getters build on home(), so merely asking for a path can
 * create folders on disk.
 */
#include "Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
std::string gHome;

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one give the same empty string, so callers need only test
  // empty().
  return v && *v ? std::string(v) : std::string();
}
}  // namespace

std::string Sandbox::resolveHome(const std::optional<std::string>& explicitHome) {
  if (explicitHome && !explicitHome->empty()) return *explicitHome;
  if (auto env = envOr("KOLULUMETA_HOME"); !env.empty()) return env;
  if (auto xdg = envOr("XDG_DATA_HOME"); !xdg.empty()) return (fs::path(xdg) / "kolulumeta").string();
  const std::string userHome = envOr("HOME");
  return (fs::path(userHome.empty() ? "/tmp" : userHome) / ".local/share/kolulumeta").string();
}

Status Sandbox::setHome(const std::string& path) {
  std::error_code ec;
  for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "Library/Credentials"}) {
    fs::create_directories(fs::path(path) / sub, ec);
    if (ec) return Error::make("io", ec.value(), "cannot create " + (fs::path(path) / sub).string() + ": " + ec.message());
  }
  fs::permissions(fs::path(path) / "Library/Credentials", fs::perms::owner_all, fs::perm_options::replace, ec);
  std::lock_guard lock(gMutex);
  gHome = path;
  return Status::success();
}

std::string Sandbox::home() {
  {
    std::lock_guard lock(gMutex);
    if (!gHome.empty()) return gHome;
  }
  // The lock is already released here because setHome() takes gMutex itself, and locking a
  // std::mutex twice on one thread would deadlock.
  const std::string resolved = resolveHome();
  (void)setHome(resolved);
  return resolved;
}

std::string Sandbox::documentsPath() { return (fs::path(home()) / "Documents").string(); }
std::string Sandbox::libraryPath() { return (fs::path(home()) / "Library").string(); }
std::string Sandbox::cachesPath() { return (fs::path(home()) / "Library/Caches").string(); }
std::string Sandbox::preferencesPath() { return (fs::path(home()) / "Library/Preferences").string(); }
std::string Sandbox::credentialsPath() { return (fs::path(home()) / "Library/Credentials").string(); }
