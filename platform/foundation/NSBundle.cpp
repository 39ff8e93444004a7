/*
 * Finds files under a resources folder and reads settings and localized texts from them. A lookup
 * in Info.plist or a string table copies the folder path and the cache pointer under the bundle's
 * mutex, releases it, then loads and searches under the cache's own mutex, so slow file reads do
 * not hold up path lookups. Pointing the main bundle elsewhere swaps in a new cache, and a lookup
 * already running finishes on the old pair. The .strings parser works on single bytes, so UTF-16
 * files are converted first.
 */
#include "NSBundle.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

#include "Log.h"
#include "NSFileManager.h"
#include "TextEncoding.h"
#include "foundation/JsonReading.h"

#ifndef KL_DEFAULT_BUNDLE
#define KL_DEFAULT_BUNDLE "resources"
#endif

// The bundle's mutex_ guards the pointer to this cache; the mutex in here guards the contents. An
// unset `info` means not read yet, while an empty dictionary can also mean that the file could not
// be read.
struct NSBundle::Cache {
  std::mutex mutex;
  std::optional<PlistDictionary> info;  // loaded on first use
  std::map<std::string, std::map<std::string, std::string>> tables;
};

namespace {
bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Resource names come from code and sometimes from data (theme image
// names); none may climb out of the bundle.
bool isSafeRelativePath(const std::string& path) {
  // An empty path passes because `directory` is empty when no folder is asked for;
  // pathForResource() rejects an empty name itself.
  if (path.empty()) return true;
  // A NUL byte would cut the path short once it is passed on as a C string, so the checked path
  // and the opened one would differ.
  if (path.front() == '/' || path.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Only a whole segment of two dots is refused: "a/../b" fails, "a..b" passes.
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- .strings parsing

class StringsParser {
 public:
  explicit StringsParser(std::string_view text) : text_(text) {}

  Result<std::map<std::string, std::string>> parse() {
    std::map<std::string, std::string> table;
    for (;;) {
      if (!skipBlanks()) return failure("unterminated comment");
      if (pos_ >= text_.size()) return table;
      auto key = readString();
      if (!key) return failure("expected a quoted key");
      if (!skipBlanks()) return failure("unterminated comment");
      // A key with no value stands for itself: "OK"; maps OK to OK.
      std::string value = *key;
      if (peek() == '=') {
        ++pos_;
        if (!skipBlanks()) return failure("unterminated comment");
        auto read = readString();
        if (!read) return failure("expected a quoted value");
        value = *read;
        if (!skipBlanks()) return failure("unterminated comment");
      }
      if (peek() != ';') return failure("expected ';'");
      ++pos_;
      // A repeated key keeps its last value.
      table[*key] = value;
    }
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  Error failure(const std::string& what) const {
    int line = 1;
    // An unterminated comment leaves pos_ at its start, but an unclosed quote has been read to the
    // end of the text, so that error names the line where the text ends.
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
    return Error::make("strings", line, what + " at line " + std::to_string(line));
  }

  // Skips whitespace and comments; false for a comment left open.
  bool skipBlanks() {
    for (;;) {
      while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      // pos_ never passes the end of the text, which compare() relies on: it throws for a start
      // beyond the size but accepts the size itself.
      if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const auto close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) return false;
        pos_ = close + 2;
      } else {
        return true;
      }
    }
  }

  static bool isBareChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
  }

  std::optional<std::string> readString() {
    if (peek() != '"') {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && isBareChar(text_[pos_])) ++pos_;
      if (pos_ == start) return std::nullopt;
      return std::string(text_.substr(start, pos_ - start));
    }
    ++pos_;
    std::u16string pendingUnits;  // \U escapes, joined so surrogate pairs combine
    std::string out;
    // Has to run before anything else is added to `out`, or the escapes would land after the text
    // that follows them. Holding the units back lets \UD83D\UDE00 become the single character
    // U+1F600.
    auto flushUnits = [&] {
      if (!pendingUnits.empty()) out += TextEncoding::fromUtf16(pendingUnits);
      pendingUnits.clear();
    };
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') {
        flushUnits();
        return out;
      }
      if (c != '\\') {
        flushUnits();
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      if ((e == 'U' || e == 'u') && pos_ + 4 <= text_.size()) {
        const std::string hex(text_.substr(pos_, 4));
        char* end = nullptr;
        const long unit = std::strtol(hex.c_str(), &end, 16);
        // When strtol stops early the escape is not taken: \U12zz yields a plain U and then 12zz
        // as ordinary text.
        if (end == hex.c_str() + 4) {
          pendingUnits.push_back(static_cast<char16_t>(unit));
          pos_ += 4;
          continue;
        }
      }
      flushUnits();
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '0': out.push_back('\0'); break;
        default: out.push_back(e); break;  // \" \\ \' and anything else stand for themselves
      }
    }
    return std::nullopt;  // no closing quote
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};
}  // namespace

// ---- NSBundle

std::string NSBundle::defaultBundlePath() {
  if (const char* env = std::getenv("KOLULUMETA_BUNDLE"); env && *env) return env;
  return KL_DEFAULT_BUNDLE;
}

NSBundle& NSBundle::mainBundle() {
  static NSBundle* bundle = new NSBundle(defaultBundlePath());  // lives for the whole run
  return *bundle;
}

void NSBundle::setMainBundlePath(const std::string& resourcesDir) {
  NSBundle& bundle = mainBundle();
  std::lock_guard lock(bundle.mutex_);
  bundle.resourcePath_ = resourcesDir;
  // A new cache rather than a cleared one: a thread still loading into the old one cannot leave
  // the old folder's texts in the new.
  bundle.cache_ = std::make_shared<Cache>();
}

NSBundle::NSBundle(std::string resourcePath) : resourcePath_(std::move(resourcePath)), cache_(std::make_shared<Cache>()) {}

// The mutex cannot be copied and the cache starts empty, so a copy reads its files again; path and
// overrides are taken together under the source's lock.
NSBundle::NSBundle(const NSBundle& other) : cache_(std::make_shared<Cache>()) {
  std::lock_guard lock(other.mutex_);
  resourcePath_ = other.resourcePath_;
  overrides_ = other.overrides_;
}

NSBundle& NSBundle::operator=(const NSBundle& other) {
  if (this == &other) return *this;
  // The two locks are taken one after the other, never together, so a = b and b = a on two threads
  // cannot deadlock.
  std::string path;
  Json overrides;
  {
    std::lock_guard lock(other.mutex_);
    path = other.resourcePath_;
    overrides = other.overrides_;
  }
  std::lock_guard lock(mutex_);
  resourcePath_ = std::move(path);
  overrides_ = std::move(overrides);
  cache_ = std::make_shared<Cache>();
  return *this;
}

std::string NSBundle::resourcePath() const {
  std::lock_guard lock(mutex_);
  return resourcePath_;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const {
  return pathForResource(name, type, "");
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type,
                                                     const std::string& directory) const {
  if (name.empty() || !isSafeRelativePath(name) || !isSafeRelativePath(directory) ||
      type.find('/') != std::string::npos) {
    return std::nullopt;
  }
  std::string file = name;
  // "bg" with type "png" becomes "bg.png"; "bg.png" stays as it is.
  if (!type.empty() && !endsWith(name, "." + type)) file += "." + type;
  const std::string path = NSFileManager::join(NSFileManager::join(resourcePath(), directory), file);
  if (isFile(path) || isDirectory(path)) return path;
  return std::nullopt;
}

std::optional<NSBundle> NSBundle::bundleWithName(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "..") return std::nullopt;
  const std::string folder = endsWith(name, ".bundle") ? name : name + ".bundle";
  const std::string path = NSFileManager::join(resourcePath(), folder);
  if (!isDirectory(path)) return std::nullopt;
  // The sub-bundle starts without settings overrides; those of this bundle are not passed on.
  return NSBundle(path);
}

Json NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
  std::shared_ptr<Cache> cache;
  std::string root;
  {
    std::lock_guard lock(mutex_);
    if (overrides_.is_object()) {
      // An override set to null also ends the search here and hides the Info.plist value.
      if (auto it = overrides_.find(key); it != overrides_.end()) return *it;
    }
    cache = cache_;
    root = resourcePath_;
  }
  std::lock_guard lock(cache->mutex);
  if (!cache->info) {
    // Filled before reading, so a missing or broken file is tried and warned about once per cache,
    // and the search below has a dictionary to look in.
    cache->info.emplace();
    const std::string path = NSFileManager::join(root, "Info.plist");
    if (auto loaded = PropertyList::readFile(path); loaded && loaded->isDictionary()) {
      cache->info = *loaded->asDictionary();
    } else {
      Log::warn() << "bundle has no readable Info.plist at " << path;
    }
  }
  if (const PlistValue* value = cache->info->find(key)) return value->toJson();
  return nullptr;
}

std::string NSBundle::buildSetting(const std::string& key) const {
  const Json value = objectForInfoDictionaryKey(key);
  if (value.is_null()) return "";
  return PlistValue::fromJson(value).stringValue("");
}

void NSBundle::setSettingsOverrides(const Json& overrides) {
  std::lock_guard lock(mutex_);
  overrides_ = overrides.is_object() ? overrides : Json::object();
}

Json NSBundle::settingsOverrides() const {
  std::lock_guard lock(mutex_);
  return overrides_;
}

Result<Json> NSBundle::readSettingsFile(const std::string& path) {
  auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
  if (!bytes) return Error::make("settings", 1, "cannot read settings file " + path);
  std::size_t first = 0;
  while (first < bytes->size() && std::isspace((*bytes)[first])) ++first;
  // The first byte that is not white space decides the format. `[` is included so that a JSON
  // array gets the error about a missing object instead of one about property lists.
  if (first < bytes->size() && ((*bytes)[first] == '{' || (*bytes)[first] == '[')) {
    Json json = JsonReading::parse(bytes->begin(), bytes->end());
    if (json.is_discarded()) return Error::make("settings", 2, "settings file " + path + " is not valid JSON");
    if (!json.is_object()) return Error::make("settings", 3, "settings file " + path + " does not hold a JSON object");
    return json;
  }
  auto plist = PropertyList::parse(*bytes);
  if (!plist) return Error::make("settings", 2, "settings file " + path + " is neither JSON nor a property list");
  if (!plist->isDictionary()) return Error::make("settings", 3, "settings file " + path + " does not hold a dictionary");
  return plist->toJson();
}

std::string NSBundle::localizedString(const std::string& key, const std::string& table) const {
  std::shared_ptr<Cache> cache;
  std::string root;
  {
    std::lock_guard lock(mutex_);
    cache = cache_;
    root = resourcePath_;
  }
  // Held while the files are read: other threads asking for the same table wait and then find it
  // loaded.
  std::lock_guard lock(cache->mutex);
  auto it = cache->tables.find(table);
  if (it == cache->tables.end()) {
    std::map<std::string, std::string> strings;
    if (isSafeRelativePath(table)) {
      // Order of preference: the first file that can be read is used alone, even if it then fails
      // to parse; tables are not merged.
      for (const char* folder : {"", "zh-Hans.lproj", "Base.lproj", "en.lproj"}) {
        const std::string path = NSFileManager::join(NSFileManager::join(root, folder), table + ".strings");
        auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
        if (!bytes) continue;
        if (auto parsed = parseStrings(*bytes)) {
          strings = std::move(*parsed);
        } else {
          Log::warn() << path << ": " << parsed.error().message;
        }
        break;
      }
    }
    // An empty table is stored as well, so a missing or faulty file is not read again for each
    // key.
    it = cache->tables.emplace(table, std::move(strings)).first;
  }
  if (auto found = it->second.find(key); found != it->second.end()) return found->second;
  return key;
}

Result<std::map<std::string, std::string>> NSBundle::parseStrings(const Data& bytes) {
  std::string text;
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool little = bytes[0] == 0xFF;
    std::u16string units;
    // FF FE 41 00 is little-endian and gives the unit 0x0041; a lone last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]));
    }
    text = TextEncoding::fromUtf16(units);
  } else {
    std::size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  }
  // The parser only views `text`, which therefore has to outlive it; the returned map owns its
  // strings.
  return StringsParser(text).parse();
}

std::string NSLocalizedString(const std::string& key) { return NSBundle::mainBundle().localizedString(key); }
