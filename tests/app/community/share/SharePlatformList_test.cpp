// The share sheet against the demo service: chat and timeline messages in
// the messaging app's outbox (title, description, thumbnail, page URL,
// scene), the application delegate's timeline flag, the summary from the
// cache or the service, and the ways a share stops or goes without a
// thumbnail.

#include "ShareSheetTestSupport.h"

#include "catalogue/detail/SummaryCache.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Sandbox.h"
#include "graphics/UIImage.h"
#include "reader/CartoonViewController.h"
#include "widgets/ProgressHUD.h"

namespace {

// Presses the buttons of the share sheet and judges it by the messages that reach the outbox, the
// state of the sheet and the requests the service recorded. A test sets up login, theme, settings
// or cache, then calls prepareComic(), adjusts the sheet, shows it and presses a button. Where one
// test shares several times, the outbox keeps growing, so a running count tells which message to
// wait for. Those tests also wait past the messaging app's answer, so that one share is finished
// before the next begins.
std::string query(const std::string& url) {
  const auto mark = url.find('?');
  // An address without a question mark gives an empty string, in which no parameter can be found.
  return mark == std::string::npos ? "" : url.substr(mark + 1);
}

// Looks for the bytes FF D8 FF that begin a JPEG; the size test comes first so that short data is
// not read past its end.
bool isJpeg(const Data& data) { return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

class SharePlatformListTest : public ShareSheetTest {
 protected:
  // The name and value go into the address unescaped, so they must be plain words. A switch stays
  // set in the service until it is set again.
  void setSwitch(const std::string& name, const std::string& value) {
    auto reply = service_->get(DemoRole::Api, "/test/switch?name=" + name + "&value=" + value);
    EXPECT_TRUE(reply.ok());
  }
};

TEST_F(SharePlatformListTest, ChatAndTimelineSharesSendTheComicAsAWebPage) {
  struct Case {
    const char* what;
    int button;
    bool loggedIn;
    int scene;
    bool timeline;
  };
  const Case cases[] = {
      {"chat, logged in", SharePlatformListViewController::kChatTag, true, 0, false},
      {"timeline, logged in", SharePlatformListViewController::kTimelineTag, true, 1, true},
      {"chat, logged out", SharePlatformListViewController::kChatTag, false, 0, false},
  };
  const std::string version = NSBundle::mainBundle().bundleVersion();
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.loggedIn) {
      logIn();
    } else {
      logOut();
    }
    // The timeline flag must really be set by the share, not left over.
    delegate->setShareWithPYQ(!c.timeline);
    prepareComic();
    showSheet();
    // The opener is dimmed to 0.6 while the sheet is up; further down it must be back at 1.
    EXPECT_NEAR(host->view()->alpha(), 0.6, 1e-6);
    press(c.button);
    // The count covers all cases so far: 1, 2, then 3 messages.
    ASSERT_TRUE(waitForMessages(++sent));
    idle();
    const Json message = outbox().back();
    EXPECT_EQ(message["scene"], c.scene);
    EXPECT_EQ(delegate->shareWithPYQ(), c.timeline);
    EXPECT_EQ(message["title"], "星河旅人");
    const std::string description = message["description"];
    EXPECT_FALSE(description.empty());
    const Data thumbnail = thumbnailOf(message);
    EXPECT_TRUE(isJpeg(thumbnail));
    // At most 32 * 1024 bytes; a thumbnail of exactly 32768 still passes.
    EXPECT_LE(thumbnail.size(), 32768u);
    const std::string url = message["webpageUrl"];
    // A "starts with" test that ends at "deviceid=", so the id itself is not compared.
    EXPECT_EQ(url.rfind("http://" + webHost() + "/mb/iphone/1001/100102?deviceid=", 0), 0u) << url;
    const std::string tail = "&skin=1&appversion=" + version + "&app-platform=iPhone";
    EXPECT_EQ(url.substr(url.size() - tail.size()), tail) << url;
    // Logged in, the user id stands directly before the skin. The next line adds that, logged out,
    // the parameter is absent altogether and not merely empty.
    EXPECT_EQ(query(url).find("&userid=2001000001&skin=") != std::string::npos, c.loggedIn) << url;
    EXPECT_EQ(query(url).find("userid=") != std::string::npos, c.loggedIn) << url;
    // The sheet is gone and the opener restored.
    EXPECT_FALSE(sheet->isShown());
    EXPECT_NEAR(host->view()->alpha(), 1.0, 1e-6);
    EXPECT_TRUE(delegate->isMessagingSharePending());
    // The share stays pending until the app answers; waiting a little longer than that lets the
    // next case start afresh.
    UIDriver::wait(MessagingShare::kAnswerDelay + 0.1);
  }
}

TEST_F(SharePlatformListTest, RepostModeLinksThePostPage) {
  // The night theme shows in the link as skin=2, where the shares above carried skin=1.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  prepareComic("一条好帖子");
  sheet->setIsToDistribute(true);
  sheet->setDravoId("3551000000000002");
  // The title is given as HTML and must go out as plain text: tags dropped and the entity turned
  // into "&".
  sheet->setComicName("<b>转发</b> &amp; 分享");
  showSheet();
  EXPECT_TRUE(sheet->isShown());
  press(SharePlatformListViewController::kChatTag);
  ASSERT_TRUE(waitForMessages(1));
  const Json message = outbox().back();
  const std::string url = message["webpageUrl"];
  EXPECT_EQ(url.rfind("http://" + webHost() + "/c/wxShare?dravoid=3551000000000002&deviceid=", 0), 0u) << url;
  EXPECT_NE(url.find("&skin=2&"), std::string::npos) << url;
  EXPECT_EQ(message["title"], "转发 & 分享");
  EXPECT_EQ(message["description"], "一条好帖子");
  EXPECT_EQ(message["thumbBytes"], 0);  // no image URL: no thumbnail
}

TEST_F(SharePlatformListTest, TheMessagingAppMissingOrTooOldStopsTheShare) {
  struct Case {
    const char* what;
    Json settings;
    int button;
    std::string error;  // "" : the message goes out
  };
  // An app that is too old stops only the timeline: the third case uses the same setting as the
  // second, yet its chat message goes out.
  const Case cases[] = {
      {"app missing, chat", {{"KLMessagingAppInstalled", "0"}}, SharePlatformListViewController::kChatTag,
       NSLocalizedString("WeiXinNotInstalled")},
      {"app too old, timeline", {{"KLMessagingAppSupportsApi", "0"}}, SharePlatformListViewController::kTimelineTag,
       SharePlatformListViewController::kTooOldText},
      {"app too old, chat", {{"KLMessagingAppSupportsApi", "0"}}, SharePlatformListViewController::kChatTag, ""},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setSettings(c.settings);
    // The status bar is shared, so an error left by the case before must not be taken for this
    // one's.
    BottomStatusBar::shared()->resetForTesting();
    prepareComic("描述");
    showSheet();
    press(c.button);
    if (c.error.empty()) {
      ASSERT_TRUE(waitForMessages(++sent));
      EXPECT_FALSE(sheet->isShown());
    } else {
      idle();
      EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarError);
      EXPECT_EQ(BottomStatusBar::shared()->text(), c.error);
      EXPECT_TRUE(sheet->isShown());
      // Nothing was sent: the outbox still holds as many messages as before the press.
      EXPECT_EQ(outbox().size(), sent);
      // A refused share leaves the sheet open, so the test closes it before the next case.
      sheet->hide();
      UIDriver::finishAnimations();
    }
    UIDriver::wait(MessagingShare::kAnswerDelay + 0.1);
  }
}

TEST_F(SharePlatformListTest, TheSummaryComesFromTheCacheOrTheServiceAndIsAnnounced) {
  std::vector<std::string> announced;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      SummaryDownloadedNotifyKey,
      [&](const NSNotification& note) { announced.push_back(note.userInfo.value("description", "?")); });
  // Has the form of a service reply, because the cache stores the raw reply and not just the
  // description.
  const std::string cachedReply =
      R"({"comic":{"comic_id":"1001","description":"缓存里的简介","cover":""},"chapter_data":{}})";
  struct Case {
    const char* what;
    bool cached;
    std::string comicMode;
    bool sent;
    std::string description;  // the announced and sent text
  };
  const Case cases[] = {
      {"from the cache", true, "", true, "缓存里的简介"},
      {"from the service", false, "", true, "<service>"},
      {"the request fails", false, "garbage", false, ""},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    announced.clear();
    // Cleared for every case; otherwise a summary left in the cache could answer in place of the
    // service.
    SummaryCache::deleteSummaryCache(std::string(kComic));
    if (c.cached) {
      ASSERT_TRUE(SummaryCache::writeSummayData(std::string(kComic), Data(cachedReply.begin(), cachedReply.end())));
    }
    setSwitch("comic_mode", c.comicMode);
    BottomStatusBar::shared()->resetForTesting();
    // Called without a description, unlike in the other tests that pass one, so the sheet has to
    // look the summary up.
    prepareComic();
    showSheet();
    press(SharePlatformListViewController::kChatTag);
    idle();
    if (c.sent) {
      ASSERT_TRUE(waitForMessages(++sent));
      const Json message = outbox().back();
      ASSERT_EQ(announced.size(), 1u);
      // "<service>" marks a text that is not fixed here: it only has to be non-empty and the same
      // in the announcement and the message.
      if (c.description != "<service>") {
        EXPECT_EQ(announced[0], c.description);
      }
      EXPECT_FALSE(announced[0].empty());
      EXPECT_EQ(message["description"], announced[0]);
    } else {
      UIDriver::finishAnimations();
      EXPECT_TRUE(announced.empty());
      EXPECT_EQ(BottomStatusBar::shared()->text(), SharePlatformListViewController::kSummaryFailedText);
      // The overlay is gone: the buttons and tap-to-hide work again.
      ASSERT_NE(sheet->HUD(), nullptr);
      EXPECT_FALSE(sheet->HUD()->isShowing());
      EXPECT_TRUE(sheet->isShown());
      press(SharePlatformListViewController::kCancelTag);
      UIDriver::finishAnimations();
      EXPECT_FALSE(sheet->isShown());
      EXPECT_EQ(outbox().size(), sent);
    }
    // The messaging app's answer and its report finish before the next case.
    UIDriver::wait(MessagingShare::kAnswerDelay + 0.1);
    idle();
  }
  // The switch outlives the loop in the service, so it is set back to empty.
  setSwitch("comic_mode", "");
}

TEST_F(SharePlatformListTest, AnUnsafeComicIdReadsNoFileAndAsksTheService) {
  // A file the id would reach outside the cache folder.
  const std::string outside = NSFileManager::join(Sandbox::cachesPath(), "secret");
  // A well-formed reply, so that if the file were read, its text would turn up in a message and be
  // noticed.
  const std::string reply = R"({"comic":{"description":"不该读到"}})";
  ASSERT_TRUE(NSFileManager::defaultManager().writeAtomically(outside, Data(reply.begin(), reply.end())).ok());
  // With an empty log, the request found below must come from this share.
  ASSERT_TRUE(service_->get(DemoRole::Api, "/test/catalogue_requests/clear").ok());
  prepareComic();
  sheet->setComicId("../secret");
  showSheet();
  press(SharePlatformListViewController::kChatTag);
  idle();
  UIDriver::finishAnimations();
  for (const auto& message : outbox()) EXPECT_NE(message["description"], "不该读到");
  // The service was asked instead, with the id as it stands.
  const Json asked = Json::parse(service_->get(DemoRole::Api, "/test/catalogue_requests")->body, nullptr, false);
  bool found = false;
  for (const auto& entry : asked) {
    // The quotes are part of the search, so the id has to be the whole value, neither shortened
    // nor escaped.
    if (entry.value("path", "") == "/qz/comic" && entry.dump().find("\"../secret\"") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << asked.dump();
}

TEST_F(SharePlatformListTest, AThumbnailThatFailsOrArrivesAfterHidingIsHandled) {
  // A failed download: the message goes without a thumbnail.
  prepareComic("描述");
  sheet->setShareImgUrl("http://" + webHost() + "/images/cover/none/missing.jpg");
  showSheet();
  press(SharePlatformListViewController::kChatTag);
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(outbox().back()["thumbBytes"], 0);
  UIDriver::wait(MessagingShare::kAnswerDelay + 0.1);

  // Hidden while the thumbnail loads (the service holds it until the sheet
  // is gone): nothing is sent when it arrives.
  const std::string key = "share-thumbnail-after-hiding";
  // True once the service is holding the image request, which proves that the download has begun.
  auto held = [&] {
    auto reply = service_->get(DemoRole::Web, "/test/held?key=" + key);
    return reply.ok() && reply->body == "1";
  };
  prepareComic("描述");
  sheet->setShareImgUrl("http://" + webHost() + "/test/image?seed=77&hold=" + key);
  sheet->setPrevVC(host);
  showSheet();
  press(SharePlatformListViewController::kChatTag);
  ASSERT_TRUE(clock.runUntil(held));
  // Hidden in the middle of the download; the image is released only after the closing animation
  // is over.
  sheet->hide();
  UIDriver::finishAnimations();
  ASSERT_TRUE(service_->get(DemoRole::Web, "/test/release?key=" + key).ok());
  EXPECT_TRUE(idle());
  // One more second for a late message to show up.
  UIDriver::wait(1);
  // Still just the message from the first half of the test.
  EXPECT_EQ(outbox().size(), 1u);
  EXPECT_FALSE(delegate->isMessagingSharePending());
}

}  // namespace
