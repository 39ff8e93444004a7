/*
 * Keeps one table of switches, from which the key list, the row titles and the default values are
 * all taken, so a new switch needs its row there. The values live in the settings store, and a
 * read combines the master switch with the key's own.
 */
#include "common/StatusBarNotificationManager.h"

#include <map>

#include "QuoralSDK/QKConfig.h"

namespace {

struct Switch {
  const char* key;
  const char* title;
};

constexpr Switch kSwitches[] = {
    {StatusBarNotificationAllKey, "气泡提示"},
    {StatusBarNotificationDownloadStateKey, "下载状态提示"},
    {StatusBarNotificationSyncBookshelfKey, "同步书架提示"},
    {StatusBarNotificationIntegralKey, "积分提示"},
    {StatusBarNotificationScanFileKey, "检查文件提示"},
};

bool isKnownKey(const std::string& key) {
  for (const auto& entry : kSwitches) {
    if (key == entry.key) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& StatusBarNotificationManager::allKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> list;
    for (const auto& entry : kSwitches) list.emplace_back(entry.key);
    return list;
  }();
  return keys;
}

std::string StatusBarNotificationManager::displayTextWithKey(const std::string& key) {
  for (const auto& entry : kSwitches) {
    if (key == entry.key) return entry.title;
  }
  return "";
}

bool StatusBarNotificationManager::readValueWithKey(const std::string& key) {
  // The master switch only masks the others: their stored values stay and count again once it is
  // back on.
  if (!QKConfig::readBoolWithKey(StatusBarNotificationAllKey, true)) return false;
  return QKConfig::readBoolWithKey(key, isKnownKey(key));
}

void StatusBarNotificationManager::writeValue(bool value, const std::string& key) {
  (void)QKConfig::setBoolValue(value, key);
}
