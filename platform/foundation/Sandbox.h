#pragma once
// The application's home folder and its standard sub-folders:
//   Documents/            archives the user copies in for import
//   Library/Caches/       caches, stores, settings list
//   Library/Preferences/  user defaults
//   Library/Credentials/  the secure credential store
// The home is --home DIR, else $KOLULUMETA_HOME, else
// $XDG_DATA_HOME/kolulumeta (~/.local/share/kolulumeta).

#include <optional>
#include <string>

#include "Result.h"

class Sandbox {
 public:
  // Picks the home by the rule above; `explicitHome` is the --home option.
  static std::string resolveHome(const std::optional<std::string>& explicitHome = std::nullopt);
  // Sets the home and creates its folders.
  static Status setHome(const std::string& path);
  // The current home; resolved by the rule above on first use.
  static std::string home();

  static std::string documentsPath();
  static std::string libraryPath();
  static std::string cachesPath();
  static std::string preferencesPath();
  static std::string credentialsPath();
};
