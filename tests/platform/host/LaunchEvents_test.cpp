/*
 * Follows command-line arguments to the application delegate: LaunchOptions::parse reads them,
 * LaunchEvents::launchOptions turns them into the options JSON, and LaunchEvents::launch passes
 * that to the application. A recording delegate, set before the launch, shows what arrived and in
 * which order. The application is a shared instance, so its state carries over between launches
 * unless it is reset.
 */
#include "HostTestSupport.h"
#include "host/LaunchEvents.h"

namespace {
struct LaunchDelegate : UIApplicationDelegate {
  Json launchOptions;
  std::vector<std::string> calls;
  // Returned from the launch callback, so a test can have the delegate decline the launch.
  bool answer = true;
  bool didFinishLaunchingWithOptions(UIApplication&, const Json& options) override {
    launchOptions = options;
    calls.push_back("launch");
    return answer;
  }
  bool openURL(UIApplication&, const NSURL& url, const std::string& source, const Json&) override {
    // The source goes into the recorded text, so comparing calls checks the sender too.
    calls.push_back("url " + url.absoluteString() + " from " + source);
    return true;
  }
};

class LaunchEventsTest : public HostTest {
 protected:
  // For arguments that must parse. It uses EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  static LaunchOptions parsed(const std::vector<std::string>& arguments) {
    auto options = LaunchOptions::parse(arguments);
    EXPECT_TRUE(options.ok());
    return *options;
  }
};

TEST_F(LaunchEventsTest, ALaunchPushReachesTheDelegatesLaunchOptions) {
  auto delegate = std::make_shared<LaunchDelegate>();
  auto app = UIApplication::sharedApplication();
  app->setDelegate(delegate);
  auto options = LaunchEvents::launchOptions(parsed({"--push", R"({"pkaps":{"ct":7,"id":12,"cn":"精选"}})"}));
  ASSERT_TRUE(options.ok()) << options.error().message;
  EXPECT_TRUE(LaunchEvents::launch(*app, *options));

  ASSERT_TRUE(delegate->launchOptions.contains(UIApplicationLaunchOptionsRemoteNotificationKey));
  const Json& payload = delegate->launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey];
  EXPECT_EQ(payload["pkaps"]["ct"], 7);
  EXPECT_EQ(payload["pkaps"]["cn"], "精选");
  EXPECT_FALSE(delegate->launchOptions.contains(UIApplicationLaunchOptionsURLKey));
  // A push travels in the options alone and causes no openURL call.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"launch"});
  EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
}

TEST_F(LaunchEventsTest, ALaunchUrlIsInTheOptionsAndThenOpenedWhenTheLaunchAgrees) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    // Without the reset, the second round would meet an application that has already launched.
    UIApplication::sharedApplication()->resetForTesting();
    auto delegate = std::make_shared<LaunchDelegate>();
    delegate->answer = answer;
    UIApplication::sharedApplication()->setDelegate(delegate);
    auto options = LaunchEvents::launchOptions(parsed({"--open-url", "kl-invoke://open?clicktype=2&comicid=5"}));
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(LaunchEvents::launch(*UIApplication::sharedApplication(), *options), answer);
    // The URL stays in the options even when the delegate declines; just the openURL call depends
    // on its answer.
    EXPECT_EQ((*options)[UIApplicationLaunchOptionsURLKey], "kl-invoke://open?clicktype=2&comicid=5");
    std::vector<std::string> expected = {"launch"};
    if (answer) expected.push_back("url kl-invoke://open?clicktype=2&comicid=5 from com.kolulumeta.host");
    EXPECT_EQ(delegate->calls, expected);
  }
}

TEST_F(LaunchEventsTest, BadLaunchValuesAreUsageErrors) {
  // parsed() expects these to parse, so the refusal must come from launchOptions. The first push
  // is valid JSON but an array, not an object.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--push", "[1]"}, {"--push", "{not json"}, {"--push", ""}, {"--open-url", "no scheme here"}}) {
    EXPECT_FALSE(LaunchEvents::launchOptions(parsed(arguments)).ok()) << arguments[1];
  }
  auto none = LaunchEvents::launchOptions(parsed({}));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}
}  // namespace
