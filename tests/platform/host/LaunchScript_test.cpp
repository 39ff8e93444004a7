/*
 * Parses small text scripts into ordered actions and runs them against a window on the test clock.
 * A running test parses first, builds a runner from the actions and a screenshot callback, starts
 * it, then advances the clock; the final status arrives through the callback given to start. Parse
 * errors and run errors both carry the script's line number, counted from 1, as their code.
 */
#include "HostTestSupport.h"
#include "host/ScriptRunner.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace {
class LaunchScriptTest : public HostTest {};

TEST_F(LaunchScriptTest, ScriptsParseWithLineNumbersForErrors) {
  auto actions = ScriptRunner::parse("# start\ntap tag 101\n\n  tap label 书架 频道 \nwait 1.5\nopen-url kl-invoke://x?a=1\n"
                                     "screenshot after-tap\nscreenshot\nquit\n");
  ASSERT_TRUE(actions.ok()) << actions.error().message;
  ASSERT_EQ(actions->size(), 7u);
  EXPECT_EQ((*actions)[0].tag, 101);
  EXPECT_EQ((*actions)[1].text, "书架 频道");
  EXPECT_EQ((*actions)[1].line, 4);
  EXPECT_DOUBLE_EQ((*actions)[2].seconds, 1.5);
  EXPECT_EQ((*actions)[3].text, "kl-invoke://x?a=1");
  // Index 5 is the screenshot without a name, which gets this default.
  EXPECT_EQ((*actions)[5].text, "screen");

  const std::vector<std::pair<std::string, int>> bad = {
      {"tap tag x", 1}, {"tap 5", 1}, {"wait", 1}, {"wait -1", 1}, {"\njump 3", 2}, {"tap label", 1}, {"open-url", 1}};
  for (const auto& [text, line] : bad) {
    auto parsed = ScriptRunner::parse(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().code, line) << text;
  }
}

TEST_F(LaunchScriptTest, AScriptTapsByTagAndLabelWaitsOpensAndTakesScreenshots) {
  auto window = showWindow();
  std::vector<std::string> log;
  auto byTag = UIButton::create(CGRectMake(10, 10, 80, 40));
  byTag->setTag(101);
  byTag->addTarget(this, [&] { log.push_back("tag " + std::to_string(clock.now())); }, UIControlEventTouchUpInside);
  auto byTitle = UIButton::create(CGRectMake(10, 100, 80, 40));
  byTitle->setTitle("书架", UIControlStateNormal);
  byTitle->addTarget(this, [&] { log.push_back("title"); }, UIControlEventTouchUpInside);
  window->addSubview(byTag);
  window->addSubview(byTitle);
  UIApplication::sharedApplication()->registerURLHandler("kl-invoke", [&](const NSURL& url) {
    log.push_back("url " + url.absoluteString());
    return true;
  });

  auto actions = ScriptRunner::parse("tap tag 101\nwait 2\ntap label 书架\nopen-url kl-invoke://x\nscreenshot shelf\n");
  ASSERT_TRUE(actions.ok());
  std::vector<std::string> shots;
  auto runner = ScriptRunner::create(*actions, [&](const std::string& name) {
    shots.push_back(name);
    return Status::success();
  });
  std::optional<Status> result;
  const double start = clock.now();
  runner->start([&](const Status& status) { result = status; });
  // Five seconds cover the script's wait of 2, so the steps after it run too.
  clock.advance(5);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok()) << result->error().message;
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "title");
  EXPECT_EQ(log[2], "url kl-invoke://x");
  EXPECT_EQ(shots, std::vector<std::string>{"shelf"});
  EXPECT_EQ(runner->completedCount(), 5u);
  (void)start;
}

TEST_F(LaunchScriptTest, AFailingStepEndsTheScriptWithItsLine) {
  showWindow();
  auto actions = ScriptRunner::parse("wait 0.5\ntap label 不存在\nscreenshot never\n");
  ASSERT_TRUE(actions.ok());
  int shots = 0;
  auto runner = ScriptRunner::create(*actions, [&](const std::string&) {
    ++shots;
    return Status::success();
  });
  std::optional<Status> result;
  runner->start([&](const Status& status) { result = status; });
  clock.advance(2);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error().code, 2);
  EXPECT_EQ(shots, 0);

  auto refused = ScriptRunner::create(*ScriptRunner::parse("open-url ftp://nobody/\n"), nullptr);
  // Cleared so that the first runner's status cannot satisfy the check below.
  result.reset();
  refused->start([&](const Status& status) { result = status; });
  clock.advance(1);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok());
}
}  // namespace
