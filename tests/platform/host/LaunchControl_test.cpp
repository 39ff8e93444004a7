/*
 * Exercises a control socket end to end: the tests start a ControlChannel under the test's home,
 * send it JSON requests, and check both the reply and the handler it sets off. A reply and its
 * handler are separate events, so handler effects are awaited with clock.runUntil before they are
 * read. Most requests go through ControlChannel::send, while connectRaw and exchangeRaw bypass it
 * to produce silent, partial, unterminated or oversized input. The last two tests add
 * LaunchEvents, covering which client owns a home and how a launch request activates the
 * application.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "HostTestSupport.h"
#include "host/ControlChannel.h"
#include "foundation/NSNotificationCenter.h"
#include "host/LaunchEvents.h"

namespace {
class LaunchControlTest : public HostTest {
 protected:
  std::string socketPath() const { return (home() / "Library" / "control.sock").string(); }
};

TEST_F(LaunchControlTest, ARunningClientReceivesUrlsAndPushesFromASecondInvocation) {
  std::vector<std::string> urls;
  std::vector<Json> pushes;
  ControlChannel::Handlers handlers;
  // The handlers capture locals by reference. Those locals are declared before the channel, so
  // they outlive it when the test ends.
  handlers.openURL = [&](const std::string& url) { urls.push_back(url); };
  handlers.push = [&](const Json& payload) { pushes.push_back(payload); };
  auto channel = ControlChannel::start(socketPath(), std::move(handlers));
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  struct stat info {};
  ASSERT_EQ(::stat(socketPath().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving just the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner may drive the client";

  auto reply = ControlChannel::send(socketPath(), {{"open-url", "kl-invoke://open?clicktype=9"}});
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ((*reply)["ok"], true);
  reply = ControlChannel::send(socketPath(), {{"push", {{"pkaps", {{"ct", 3}}}}}});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["ok"], true);
  // The replies above say the requests were accepted, not that the handlers have run. Running the
  // clock lets both handlers fire before the vectors are indexed.
  ASSERT_TRUE(clock.runUntil([&] { return urls.size() == 1 && pushes.size() == 1; }));
  EXPECT_EQ(urls[0], "kl-invoke://open?clicktype=9");
  EXPECT_EQ(pushes[0]["pkaps"]["ct"], 3);

  // A push that is not an object, an empty URL, an unknown key and a request that is not an
  // object. The exchange itself succeeds for these; the refusal is in the reply's "ok".
  for (const Json& bad : {Json{{"push", "text"}}, Json{{"open-url", ""}}, Json{{"reboot", true}}, Json::array()}) {
    reply = ControlChannel::send(socketPath(), bad);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["ok"], false) << bad.dump();
  }
  // Draining gives a handler wrongly queued by a refused request the chance to run, so the
  // unchanged counts below mean something.
  clock.drain();
  EXPECT_EQ(urls.size(), 1u);
  EXPECT_EQ(pushes.size(), 1u);

  EXPECT_FALSE(ControlChannel::start(socketPath(), {}).ok()) << "one client per home";
  // Ending the channel has to remove its socket file too, and a later send then reports an error.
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
  // A non-zero number is the value the orientation handler must receive; 0 marks a request that
  // must be refused. The JSON number 3 is refused although "landscape-left" maps to 3, because the
  // request takes names.
  const std::pair<Json, int> cases[] = {
      {"landscape-left", 3}, {"landscape-right", 4}, {"upside-down", 2}, {"portrait", 1},
      {"sideways", 0},       {3, 0},                 {"", 0},
  };
  std::vector<int> expected;
  for (const auto& [name, orientation] : cases) {
    auto reply = ControlChannel::send(socketPath(), {{"orientation", name}});
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ((*reply)["ok"], orientation != 0) << name.dump();
    // Collects 3, 4, 2, 1 in sending order, so the vector comparison at the end checks the order
    // of delivery as well as the values.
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
  // The stream was closed with its block, so an ordinary file with no listener behind it already
  // occupies the path.
  auto channel = ControlChannel::start(socketPath(), {});
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  EXPECT_TRUE(ControlChannel::send(socketPath(), {{"open-url", "http://x/"}}).ok());
}
}  // namespace

namespace {
// A raw connection to the channel, for peers that do not speak as send() does.
int connectRaw(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf bounds the copy to sun_path and terminates it.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On success the caller owns the descriptor and closes it; after a failed connect it is closed
  // here and -1 is returned.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes `text` (as far as the channel takes it), ends the writing side and
// reads the answer line.
std::string exchangeRaw(const std::string& path, const std::string& text) {
  const int fd = connectRaw(path);
  // This text is not JSON, so a caller that parses the answer sees the failed connection as a
  // failure.
  if (fd < 0) return "<no connection>";
  for (std::size_t done = 0; done < text.size();) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    // A failed write ends the sending but not the exchange: the channel may stop reading an
    // overlong line early, and its answer is still wanted.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[512];
  // Reads until the channel closes the connection or an error occurs, so it depends on the channel
  // closing after its answer.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer.substr(0, answer.find('\n'));
}

// True when the connection has been answered or closed, without waiting.
bool answeredYet(int fd) {
  // The zero timeout makes poll return at once. A hang-up is reported even though just POLLIN is
  // requested, so a closed connection counts too.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}
}  // namespace

TEST_F(LaunchControlTest, PeersThatSendNothingOrHalfALineDelayNoOtherRequest) {
  int launches = 0;
  ControlChannel::Handlers handlers;
  handlers.launch = [&] { ++launches; };
  auto channel = ControlChannel::start(socketPath(), std::move(handlers));
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  // Both peers connect before the complete request is sent, so a channel serving connections
  // strictly in turn would be stuck on them.
  const int silent = connectRaw(socketPath());
  const int halfway = connectRaw(socketPath());
  ASSERT_GE(silent, 0);
  ASSERT_GE(halfway, 0);
  ASSERT_EQ(::send(halfway, "{\"launch\":", 10, MSG_NOSIGNAL), 10);

  auto reply = ControlChannel::send(socketPath(), {{"launch", true}});
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ((*reply)["ok"], true);
  // Served while both earlier peers still hold their connections open.
  EXPECT_FALSE(answeredYet(silent));
  EXPECT_FALSE(answeredYet(halfway));
  ASSERT_TRUE(clock.runUntil([&] { return launches == 1; }));

  // The half line, once finished, is a request like any other.
  ASSERT_EQ(::send(halfway, "true}\n", 6, MSG_NOSIGNAL), 6);
  // Zero filled and read one byte short, so the buffer stays terminated when it is turned into a
  // string.
  char answer[64] = {};
  ASSERT_GT(::recv(halfway, answer, sizeof answer - 1, 0), 0);
  EXPECT_EQ(Json::parse(std::string(answer).substr(0, std::string(answer).find('\n')))["ok"], true);
  ASSERT_TRUE(clock.runUntil([&] { return launches == 2; }));
  ::close(silent);
  ::close(halfway);
}

TEST_F(LaunchControlTest, ARequestLineIsBoundedAndALongerOneIsToldTheLimit) {
  // No launch handler is installed, yet accepted rows expect "ok" to be true: the reply judges the
  // request, not whether something handles it.
  auto channel = ControlChannel::start(socketPath(), {});
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  const std::size_t limit = ControlChannel::kMaxRequestBytes;
  // {"launch":true} padded with blanks to the length asked.
  const auto request = [](std::size_t length) {
    // The core has 14 characters and the closing brace is one more, so a length of 20 gets 5
    // blanks. Lengths below 15 would wrap the unsigned subtraction.
    const std::string core = "{\"launch\":true";
    return core + std::string(length - core.size() - 1, ' ') + "}";
  };
  // The limit excludes the newline: exactly limit characters pass with or without one, and one
  // more is refused either way.
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {request(limit) + "\n", true},
      {request(limit), true},  // ended by closing the writing side
      {request(limit + 1) + "\n", false},
      {std::string(limit + 1, ' '), false},
      {std::string(4 * limit, 'x') + "\n", false},
  };
  for (const auto& c : cases) {
    // With exceptions switched off, text that does not parse gives a discarded value, which the
    // is_object check below catches.
    const Json reply = Json::parse(exchangeRaw(socketPath(), c.text), nullptr, false);
    ASSERT_TRUE(reply.is_object()) << c.text.size();
    EXPECT_EQ(reply["ok"], c.accepted) << c.text.size();
    if (!c.accepted) {
      EXPECT_NE(reply.value("error", "").find(std::to_string(limit) + " bytes"), std::string::npos) << reply.dump();
    }
  }
}

TEST_F(LaunchControlTest, AHomeLockedByAStartingClientIsNeitherTakenNorLeftUnanswered) {
  // Another client has taken the home's lock and is not listening yet.
  const int holder = ::open(ControlChannel::lockPathFor(socketPath()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  // An flock lock belongs to the open file description rather than the process, so the test can
  // play the other client from within its own process.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  auto refused = ControlChannel::start(socketPath(), {});
  ASSERT_FALSE(refused.ok()) << "two clients on one home";
  EXPECT_EQ(refused.error().code, ControlChannel::kHomeInUse);
  auto waited = LaunchEvents::claimHome(Json::object(), socketPath(), {}, 0.1);
  ASSERT_FALSE(waited.ok()) << "a start that can neither hand over nor run";
  EXPECT_EQ(waited.error().code, ControlChannel::kHomeInUse);
  EXPECT_FALSE(std::filesystem::exists(socketPath()));
  ::close(holder);

  // The lock let go: the next start takes the home, the one after hands over.
  auto first = LaunchEvents::claimHome(Json::object(), socketPath(), {}, 0.1);
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first->channel);
  // The first result must stay in scope here, since it holds the channel that answers the second
  // claim. The second then reports a handover and has no channel of its own.
  auto second = LaunchEvents::claimHome(Json::object(), socketPath(), {}, 0.1);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_TRUE(second->handedOver);
  EXPECT_FALSE(second->channel);
  EXPECT_TRUE(ControlChannel::send(socketPath(), {{"launch", true}}).ok()) << "the first still answers";
}

TEST_F(LaunchControlTest, ALaunchRequestBringsTheApplicationToTheFrontAsAnActivation) {
  auto app = UIApplication::sharedApplication();
  std::vector<std::string> events;
  std::vector<ObserverToken> observers;
  // Both observers append to one list, which preserves the order across the two notifications. The
  // loop variable is captured by value because it is gone by the time they fire.
  for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidBecomeActiveNotification})
    observers.push_back(NSNotificationCenter::defaultCenter().addObserver(
        name, [&events, name](const NSNotification&) { events.push_back(name); }));
  int raised = 0;
  auto channel = ControlChannel::start(socketPath(), LaunchEvents::controlHandlers([&] { ++raised; }));
  ASSERT_TRUE(channel.ok()) << channel.error().message;

  // While the launch is still to come, the window rises and the launch's
  // own activation is left to the launch.
  ASSERT_TRUE(ControlChannel::send(socketPath(), {{"launch", true}}).ok());
  ASSERT_TRUE(clock.runUntil([&] { return raised == 1; }));
  EXPECT_TRUE(events.empty());

  app->launch(Json::object());
  ASSERT_TRUE(ControlChannel::send(socketPath(), {{"launch", true}}).ok());
  ASSERT_TRUE(clock.runUntil([&] { return raised == 2; }));
  // The first activation comes from launch() itself; the resign and activate pair comes from the
  // request sent afterwards to an application that was already active.
  const std::vector<std::string> expected = {UIApplicationDidBecomeActiveNotification,
                                             UIApplicationWillResignActiveNotification,
                                             UIApplicationDidBecomeActiveNotification};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
}
