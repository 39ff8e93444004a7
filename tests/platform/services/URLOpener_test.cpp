/*
 * Opens URLs through the application and checks where each one ends up. The first test installs
 * the opener in headless mode and compares the recorded browser URLs with those handed to the
 * delegate. The second lets it start a real child process, using a small script in place of the
 * browser program, and waits for the notification that reports the outcome. The return value of
 * openURL and the later outcome are separate answers, so they are checked separately.
 */
#include <sys/stat.h>

#include <cstdlib>

#include "ServicesTestSupport.h"
#include "foundation/NSNotificationCenter.h"

namespace {
struct URLDelegate : UIApplicationDelegate {
  std::vector<std::string> urls;
  bool handleOpenURL(UIApplication&, const NSURL& url) override {
    urls.push_back(url.absoluteString());
    return true;
  }
};

TEST_F(ServicesTest, OpenedUrlsGoToTheBrowserBackToTheProgramOrAreRefused) {
  auto delegate = std::make_shared<URLDelegate>();
  auto app = UIApplication::sharedApplication();
  app->setDelegate(delegate);
  URLOpener::install(/*headless=*/true);

  struct Case {
    const char* url;
    bool opened;
    bool toBrowser;
    bool toProgram;
  };
  // Web addresses go to the browser, the program's own schemes come back to the delegate, and
  // other schemes are refused and reach neither.
  const std::vector<Case> cases = {
      {"http://www.kolulumeta.example/page?a=1", true, true, false},
      {"https://store.example/x", true, true, false},
      {"kl-invoke://open?clicktype=9", true, false, true},
      {"kolu-lumeta://sso?access_token=t", true, false, true},
      {"wx0123456789abcdef://response?errCode=0", true, false, true},
      {"itms-apps://store.example/app/review", false, false, false},
      {"koludravosso://login", false, false, false},
      {"file:///etc/passwd", false, false, false},
      {"javascript:alert(1)", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Both lists grow over the whole loop, so each case is measured against the counts just before
    // it.
    const auto browserBefore = URLOpener::browserURLs().size();
    const auto programBefore = delegate->urls.size();
    EXPECT_EQ(app->openURL(*NSURL::URLWithString(c.url)), c.opened);
    // Lets work queued on the run loop finish before the counts are compared.
    clock.drain();
    EXPECT_EQ(URLOpener::browserURLs().size(), browserBefore + (c.toBrowser ? 1 : 0));
    EXPECT_EQ(delegate->urls.size(), programBefore + (c.toProgram ? 1 : 0));
  }
  EXPECT_EQ(URLOpener::browserURLs().front(), "http://www.kolulumeta.example/page?a=1");
}
TEST_F(ServicesTest, TheBrowserProgramsOutcomeIsToldOrTheOpenIsRefused) {
  // A stand-in for the desktop's browser program, first on the search path,
  // ending as a desktop without a browser (3) or with one (0) would.
  const auto bin = home() / "bin";
  std::filesystem::create_directories(bin);
  // Copied into a string, because the pointer from getenv may become invalid once the variable is
  // changed.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The search path holds only this folder, so a browser program installed on the machine cannot
  // be found instead of the script.
  setenv("PATH", bin.c_str(), 1);
  URLOpener::install(/*headless=*/false);
  std::vector<Json> finished;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      URLOpenerDidFinishNotification, [&](const NSNotification& note) { finished.push_back(note.userInfo); });
  struct Case {
    const char* script;  // nullptr: no browser program at all
    bool accepted;
    bool opened;
  };
  // With "exit 3" the program starts, so the open is accepted, and its failure is reported only
  // later. Without any program there is nothing to start, and the open is refused at once.
  const Case cases[] = {{"exit 3", true, false}, {"exit 0", true, true}, {nullptr, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "none");
    std::filesystem::remove(bin / "xdg-open");
    if (c.script) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
      ::chmod((bin / "xdg-open").c_str(), 0755);
    }
    // Drops the previous case's notification, which would otherwise end the wait immediately.
    finished.clear();
    const std::string url = "https://www.kolulumeta.example/about";
    EXPECT_EQ(UIApplication::sharedApplication()->openURL(*NSURL::URLWithString(url)), c.accepted);
    // A refused open has no outcome to wait for.
    if (!c.accepted) continue;
    ASSERT_TRUE(clock.runUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished[0]["url"], url);
    EXPECT_EQ(finished[0]["opened"], c.opened);
  }
  setenv("PATH", savedPath.c_str(), 1);
}
}  // namespace
