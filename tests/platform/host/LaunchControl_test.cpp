#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "HostTestSupport.h"
#include "host/ControlChannel.h"

namespace {
class LaunchControlTest : public HostTest {
 protected:
  std::string socketPath() const { return (home() / "Library" / "control.sock").string(); }
};

TEST_F(LaunchControlTest, ARunningClientReceivesUrlsAndPushesFromASecondInvocation) {
  std::vector<std::string> urls;
  std::vector<Json> pushes;
  auto channel = ControlChannel::start(socketPath(), {[&](const std::string& url) { urls.push_back(url); },
                                                      [&](const Json& payload) { pushes.push_back(payload); }});
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  struct stat info {};
  ASSERT_EQ(::stat(socketPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner may drive the client";

  auto reply = ControlChannel::send(socketPath(), {{"open-url", "kl-invoke://open?clicktype=9"}});
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ((*reply)["ok"], true);
  reply = ControlChannel::send(socketPath(), {{"push", {{"pkaps", {{"ct", 3}}}}}});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["ok"], true);
  ASSERT_TRUE(clock.runUntil([&] { return urls.size() == 1 && pushes.size() == 1; }));
  EXPECT_EQ(urls[0], "kl-invoke://open?clicktype=9");
  EXPECT_EQ(pushes[0]["pkaps"]["ct"], 3);

  for (const Json& bad : {Json{{"push", "text"}}, Json{{"open-url", ""}}, Json{{"reboot", true}}, Json::array()}) {
    reply = ControlChannel::send(socketPath(), bad);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["ok"], false) << bad.dump();
  }
  clock.drain();
  EXPECT_EQ(urls.size(), 1u);
  EXPECT_EQ(pushes.size(), 1u);

  EXPECT_FALSE(ControlChannel::start(socketPath(), {}).ok()) << "one client per home";
  channel->reset();
  EXPECT_FALSE(std::filesystem::exists(socketPath()));
  EXPECT_FALSE(ControlChannel::send(socketPath(), {{"open-url", "http://x/"}}).ok()) << "nobody listens";
}

TEST_F(LaunchControlTest, OrientationAndLaunchRequestsReachTheirHandlers) {
  std::vector<int> turns;
  int launches = 0;
  ControlChannel::Handlers handlers;
  handlers.orientation = [&](int orientation) { turns.push_back(orientation); };
  handlers.launch = [&] { ++launches; };
  auto channel = ControlChannel::start(socketPath(), std::move(handlers));
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  const std::pair<Json, int> cases[] = {
      {"landscape-left", 3}, {"landscape-right", 4}, {"upside-down", 2}, {"portrait", 1},
      {"sideways", 0},       {3, 0},                 {"", 0},
  };
  std::vector<int> expected;
  for (const auto& [name, orientation] : cases) {
    auto reply = ControlChannel::send(socketPath(), {{"orientation", name}});
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ((*reply)["ok"], orientation != 0) << name.dump();
    if (orientation != 0) expected.push_back(orientation);
  }
  auto reply = ControlChannel::send(socketPath(), {{"launch", true}});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["ok"], true);
  ASSERT_TRUE(clock.runUntil([&] { return turns.size() == expected.size() && launches == 1; }));
  EXPECT_EQ(turns, expected);
}

TEST_F(LaunchControlTest, AStaleSocketFileIsReplaced) {
  { std::ofstream(socketPath()) << "left over"; }
  auto channel = ControlChannel::start(socketPath(), {});
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  EXPECT_TRUE(ControlChannel::send(socketPath(), {{"open-url", "http://x/"}}).ok());
}
}  // namespace
