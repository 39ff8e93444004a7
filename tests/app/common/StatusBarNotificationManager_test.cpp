/*
 * Checks the switches for status bar notifications: a master switch and single ones that read as
 * on only while the master is on too. Values go through static calls that share stored state, so
 * each step in a test builds on the writes before it.
 */
#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "TestEnvironment.h"
#include "common/StatusBarNotificationManager.h"

namespace {

class StatusBarNotificationManagerTest : public KLTest {};

TEST_F(StatusBarNotificationManagerTest, SwitchesWithTheMasterAbove) {
  const auto& keys = StatusBarNotificationManager::allKeys();
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys.front(), StatusBarNotificationAllKey);
  for (const auto& key : keys) EXPECT_TRUE(StatusBarNotificationManager::readValueWithKey(key)) << key;

  StatusBarNotificationManager::writeValue(false, StatusBarNotificationDownloadStateKey);
  EXPECT_FALSE(StatusBarNotificationManager::readValueWithKey(StatusBarNotificationDownloadStateKey));
  EXPECT_TRUE(StatusBarNotificationManager::readValueWithKey(StatusBarNotificationScanFileKey));

  StatusBarNotificationManager::writeValue(false, StatusBarNotificationAllKey);
  for (const auto& key : keys) EXPECT_FALSE(StatusBarNotificationManager::readValueWithKey(key)) << key;

  // The download switch is still off and the integral switch on again, so the master masks the
  // single values while it is off and does not overwrite them.
  StatusBarNotificationManager::writeValue(true, StatusBarNotificationAllKey);
  EXPECT_FALSE(StatusBarNotificationManager::readValueWithKey(StatusBarNotificationDownloadStateKey));
  EXPECT_TRUE(StatusBarNotificationManager::readValueWithKey(StatusBarNotificationIntegralKey));
}

TEST_F(StatusBarNotificationManagerTest, UnknownKeys) {
  EXPECT_FALSE(StatusBarNotificationManager::readValueWithKey("OtherKey"));
  EXPECT_EQ(StatusBarNotificationManager::displayTextWithKey("OtherKey"), "");
  EXPECT_EQ(StatusBarNotificationManager::displayTextWithKey(StatusBarNotificationIntegralKey), "积分提示");
  // The false read above means no value was stored; once written, even an unknown key reads back.
  StatusBarNotificationManager::writeValue(true, "OtherKey");
  EXPECT_TRUE(StatusBarNotificationManager::readValueWithKey("OtherKey"));
}

}  // namespace
