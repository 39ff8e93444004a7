#pragma once
// The on/off switches of the short notices at the bottom of the screen, by
// kind, with a master switch above them. Kept in the settings store; every
// read goes to the store.

#include <string>
#include <vector>

inline constexpr char StatusBarNotificationAllKey[] = "StatusBarNotificationAllKey";
inline constexpr char StatusBarNotificationDownloadStateKey[] = "StatusBarNotificationDownloadStateKey";
inline constexpr char StatusBarNotificationSyncBookshelfKey[] = "StatusBarNotificationSyncBookshelfKey";
inline constexpr char StatusBarNotificationIntegralKey[] = "StatusBarNotificationIntegralKey";
inline constexpr char StatusBarNotificationScanFileKey[] = "StatusBarNotificationScanFileKey";

class StatusBarNotificationManager {
 public:
  // The five keys in display order, the master switch first.
  static const std::vector<std::string>& allKeys();
  // The row title of a key; "" for any other key.
  static std::string displayTextWithKey(const std::string& key);
  // NO when the master switch is off; else the key's own switch (default YES
  // for the five keys, NO for any other). The master key answers itself.
  static bool readValueWithKey(const std::string& key);
  static void writeValue(bool value, const std::string& key);
};
