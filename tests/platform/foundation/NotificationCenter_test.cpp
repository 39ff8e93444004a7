/*
 * Checks who receives a posted notification, when, and for how long. Observers append to a list or
 * count their calls, and the test reads the result right after the post, which works only because
 * delivery finishes before the post returns. Each observer lives as long as its token, so tokens
 * are kept in local variables.
 */
#include <vector>

#include "TestEnvironment.h"
#include "foundation/NSNotificationCenter.h"

namespace {
class NotificationCenterTest : public KLTest {};

TEST_F(NotificationCenterTest, DeliveryIsSynchronousAndFiltersByNameAndSender) {
  auto& center = NSNotificationCenter::defaultCenter();
  int sender = 0, other = 0;
  std::vector<std::string> seen;
  // The second post carries no userInfo, so value() is reached only when there is an object to
  // look in.
  auto any = center.addObserver("A", [&](const NSNotification& n) { seen.push_back("any:" + (n.userInfo.is_object() ? n.userInfo.value("k", "") : std::string())); });
  auto fromSender = center.addObserver("A", &sender, [&](const NSNotification&) { seen.push_back("sender"); });
  // An empty name matches every notification, whatever its name.
  auto everything = center.addObserver("", [&](const NSNotification& n) { seen.push_back("all:" + n.name); });

  center.postNotificationName("A", &other, Json{{"k", "v"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"any:v", "all:A"}));
  seen.clear();
  center.postNotificationName("A", &sender);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:", "sender", "all:A"}));
}

TEST_F(NotificationCenterTest, DeliveryStopsOnceTheTokenIsGoneEvenDuringAPost) {
  auto& center = NSNotificationCenter::defaultCenter();
  int first = 0, second = 0;
  // Declared ahead of the first observer, which captures it by reference, and filled only
  // afterwards.
  ObserverToken secondToken;
  auto firstToken = center.addObserver("X", [&](const NSNotification&) {
    ++first;
    secondToken.reset();  // removed while this very post is being delivered
  });
  secondToken = center.addObserver("X", [&](const NSNotification&) { ++second; });
  center.postNotificationName("X");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  { ObserverToken scoped = std::move(firstToken); }
  center.postNotificationName("X");
  EXPECT_EQ(first, 1);
}

TEST_F(NotificationCenterTest, ObjectsTravelWithTheNotification) {
  auto& center = NSNotificationCenter::defaultCenter();
  bool received = false;
  // A failed ASSERT leaves only this lambda; received then stays false and fails the last check.
  auto token = center.addObserver("Requested", [&](const NSNotification& n) {
    ASSERT_NE(n.objectAs<bool>(), nullptr);
    received = *n.objectAs<bool>();
  });
  NSNotification n;
  n.name = "Requested";
  n.object = true;
  center.postNotification(n);
  EXPECT_TRUE(received);
}
}  // namespace
