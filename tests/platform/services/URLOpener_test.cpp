#include "ServicesTestSupport.h"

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
    const auto browserBefore = URLOpener::browserURLs().size();
    const auto programBefore = delegate->urls.size();
    EXPECT_EQ(app->openURL(*NSURL::URLWithString(c.url)), c.opened);
    clock.drain();
    EXPECT_EQ(URLOpener::browserURLs().size(), browserBefore + (c.toBrowser ? 1 : 0));
    EXPECT_EQ(delegate->urls.size(), programBefore + (c.toProgram ? 1 : 0));
  }
  EXPECT_EQ(URLOpener::browserURLs().front(), "http://www.kolulumeta.example/page?a=1");
}
}  // namespace
