/*
 * Reads the command line into a plain record, then applies the part of it that shapes the main
 * bundle. parse only stores values and touches no file, so a wrong path surfaces later, in
 * applyBundleAndSettings. Error codes follow that split: 1 for a command line that cannot be read,
 * 2 for a value that cannot be used.
 */
#include "LaunchOptions.h"

#include <map>
#include <sys/stat.h>

#include "foundation/NSBundle.h"

Result<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  // Both spellings, "--home DIR" and "--home=DIR", look their option up here, so a new option with
  // a value needs one entry plus its field and its line in usage.
  const std::map<std::string, std::optional<std::string> LaunchOptions::*> valued = {
      {"--home", &LaunchOptions::home},         {"--bundle", &LaunchOptions::bundle},
      {"--settings", &LaunchOptions::settings}, {"--open-url", &LaunchOptions::openUrl},
      {"--push", &LaunchOptions::push},         {"--screens", &LaunchOptions::screens},
      {"--script", &LaunchOptions::script},
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (auto it = valued.find(arg); it != valued.end()) {
      if (i + 1 >= arguments.size()) return Error::make("usage", 1, arg + " needs a value");
      // The next argument is taken as it stands, even when it begins with dashes, and the
      // increment keeps the loop from reading it as an option.
      options.*(it->second) = arguments[++i];
    } else if (auto eq = arg.find('='); eq != std::string::npos && valued.count(arg.substr(0, eq))) {
      // Splits at the first equals sign only: "--open-url=a:b?x=1" stores "a:b?x=1". "--home="
      // stores an empty string, which still counts as given.
      options.*(valued.at(arg.substr(0, eq))) = arg.substr(eq + 1);
    } else {
      return Error::make("usage", 1, "unknown option " + arg);
    }
  }
  return options;
}

Status LaunchOptions::applyBundleAndSettings() const {
  if (bundle) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted.
    if (::stat(bundle->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return Error::make("usage", 2, "--bundle " + *bundle + ": not a folder");
    }
    // Set before the settings are read, so that the overrides go to the bundle chosen here.
    NSBundle::setMainBundlePath(*bundle);
  }
  if (settings) {
    auto overrides = NSBundle::readSettingsFile(*settings);
    if (!overrides) return Error::make("usage", 2, "--settings: " + overrides.error().message);
    NSBundle::mainBundle().setSettingsOverrides(*overrides);
  }
  return Status::success();
}

std::string LaunchOptions::usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "KoluLumeta, the phone client of an online comic service.\n\n"
         "  --home DIR        application home (default $KOLULUMETA_HOME, else $XDG_DATA_HOME/kolulumeta)\n"
         "  --bundle DIR      resources folder (default: the build's resources/)\n"
         "  --settings FILE   property list or JSON overriding Info.plist build settings (hosts, keys)\n"
         "  --open-url URL    launch with a URL (kl-invoke:, kolu-lumeta:, ...); a client\n"
         "                    already running in the same home receives it instead\n"
         "  --push JSON       launch with a push notification payload (likewise)\n"
         "  --headless        run without a window\n"
         "  --screens DIR     headless: write a PNG of each screen passed\n"
         "  --script FILE     follow a list of actions: tap tag N, tap label TEXT,\n"
         "                    wait SECONDS, open-url URL, screenshot NAME, quit\n"
         "  --help            print this help\n";
}
