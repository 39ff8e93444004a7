/*
 * Sends share requests to a simulated messaging app and follows them through the outbox folder and
 * back to the delegate. An accepted request leaves an image and a JSON record in the outbox, and
 * after a delay the answer returns as an opened URL, which the application delegate passes on to
 * the share code, which then calls onResp. A refused request writes no files and gets no answer.
 * Registration has to come before any send, so the fixture performs it for each test.
 */
#include "ServicesTestSupport.h"
#include "foundation/NSFileManager.h"

namespace {
constexpr char kAppId[] = "wx0123456789abcdef";

// The application delegate hands the messaging app's answers back, as the
// program's delegate does.
struct ShareDelegate : UIApplicationDelegate, MessagingShareDelegate {
  std::vector<MessagingResponse> responses;
  // Yields null until the weak pointer has been set, so the fixture must assign it right after
  // construction.
  std::shared_ptr<ShareDelegate> self() { return std::shared_ptr<ShareDelegate>(weak.lock()); }
  // Weak on purpose: a shared pointer to itself would keep the delegate alive forever.
  std::weak_ptr<ShareDelegate> weak;
  bool handleOpenURL(UIApplication&, const NSURL& url) override { return MessagingShare::handleOpenURL(url, self()); }
  void onResp(const MessagingResponse& response) override { responses.push_back(response); }
};

class MessagingShareTest : public ServicesTest {
 protected:
  void SetUp() override {
    // The base SetUp resets both the application and the share state, so running it later would
    // undo the delegate and the registration.
    ServicesTest::SetUp();
    delegate = std::make_shared<ShareDelegate>();
    delegate->weak = delegate;
    UIApplication::sharedApplication()->setDelegate(delegate);
    ASSERT_TRUE(MessagingShare::registerApp(kAppId));
  }
  static MessagingSendMessageRequest webPage(std::size_t thumbBytes, int scene = MessagingSceneSession) {
    MessagingSendMessageRequest request;
    request.message.title = "海贼王";
    request.message.description = "第一话";
    // The content is filler; the tests vary only its length.
    request.message.thumbData = Data(thumbBytes, 0xAB);
    request.message.webpageUrl = "http://share.example/mb/iphone/1/2?deviceid=x";
    request.scene = scene;
    return request;
  }
  std::shared_ptr<ShareDelegate> delegate;
};

TEST_F(MessagingShareTest, MessagesBreakingALimitAreRefusedAndNothingIsSent) {
  // Each case changes one field of a valid request, so a refusal can come only from that field.
  struct Case {
    const char* name;
    std::function<void(MessagingSendMessageRequest&)> change;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"thumbnail of exactly 32768 bytes", [](auto&) {}, true},
      {"thumbnail of 32769 bytes", [](auto& r) { r.message.thumbData.push_back(0); }, false},
      {"title of 512 characters", [](auto& r) { r.message.title = std::string(512, 'a'); }, true},
      {"title of 513 characters", [](auto& r) { r.message.title = std::string(513, 'a'); }, false},
      {"title of 512 CJK characters", [](auto& r) {
         // Each of these characters takes three bytes in UTF-8, so the title is 1536 bytes long
         // and still accepted: the limit counts characters, not bytes.
         r.message.title.clear();
         for (int i = 0; i < 512; ++i) r.message.title += "漫";
       }, true},
      {"description of 1025 characters", [](auto& r) { r.message.description = std::string(1025, 'd'); }, false},
      {"no page URL", [](auto& r) { r.message.webpageUrl.clear(); }, false},
      {"unknown scene", [](auto& r) { r.scene = 7; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts exactly at the thumbnail limit, so one more byte gives the refused 32769.
    auto request = webPage(32768);
    c.change(request);
    // Files from earlier accepted cases stay in the outbox, so each case compares against its own
    // starting count.
    const auto before = filesIn(MessagingShare::outboxPath()).size();
    EXPECT_EQ(MessagingShare::sendReq(request), c.accepted);
    // An accepted send must also clear the reason left by an earlier refusal, as the third case
    // does after the second.
    EXPECT_EQ(MessagingShare::lastRefusal().empty(), c.accepted);
    EXPECT_EQ(filesIn(MessagingShare::outboxPath()).size(), before + (c.accepted ? 2 : 0));
  }
  clock.advance(1);
  // The first, third and fifth cases are the accepted ones, which makes three answers.
  EXPECT_EQ(delegate->responses.size(), 3u) << "only accepted messages are answered";
}

TEST_F(MessagingShareTest, AnAcceptedMessageLandsInTheOutboxAndIsAnsweredThroughTheUrlScheme) {
  ASSERT_TRUE(MessagingShare::sendReq(webPage(1000, MessagingSceneTimeline)));
  const auto files = filesIn(MessagingShare::outboxPath());
  ASSERT_EQ(files.size(), 2u);
  // The names come back sorted, and ".jpg" precedes ".json", so the image is first. Cutting its
  // four-character extension leaves the stem both files must share.
  const std::string stem = files[0].substr(0, files[0].size() - 4);
  EXPECT_EQ(files[0], stem + ".jpg");
  EXPECT_EQ(files[1], stem + ".json");
  auto record = Json::parse(*NSFileManager::defaultManager().contentsAtPath(
      NSFileManager::join(MessagingShare::outboxPath(), files[1])));
  EXPECT_EQ(record["scene"], 1);
  EXPECT_EQ(record["title"], "海贼王");
  EXPECT_EQ(record["webpageUrl"], "http://share.example/mb/iphone/1/2?deviceid=x");

  // Stops 0.01 seconds short of the delay, then moves 0.02 seconds to land just past it.
  clock.advance(MessagingShare::kAnswerDelay - 0.01);
  EXPECT_TRUE(delegate->responses.empty()) << "the answer comes a moment later";
  clock.advance(0.02);
  ASSERT_EQ(delegate->responses.size(), 1u);
  EXPECT_EQ(delegate->responses[0].errCode, MessagingSuccess);

  setSettings({{"KLMessagingAnswerCode", "-2"}});
  ASSERT_TRUE(MessagingShare::sendReq(webPage(10)));
  clock.advance(1);
  ASSERT_EQ(delegate->responses.size(), 2u);
  EXPECT_EQ(delegate->responses[1].errCode, MessagingErrUserCancel);
}

TEST_F(MessagingShareTest, InstalledAndSupportedAnswersComeFromSettings) {
  EXPECT_TRUE(MessagingShare::isAppInstalled());
  EXPECT_TRUE(MessagingShare::isAppSupportApi());
  setSettings({{"KLMessagingAppSupportsApi", "NO"}});
  EXPECT_TRUE(MessagingShare::isAppInstalled());
  EXPECT_FALSE(MessagingShare::isAppSupportApi());
  // Settings merge, so YES replaces the earlier NO here. Support is still denied, because an app
  // that is not installed cannot support anything.
  setSettings({{"KLMessagingAppInstalled", "0"}, {"KLMessagingAppSupportsApi", "YES"}});
  EXPECT_FALSE(MessagingShare::isAppInstalled());
  EXPECT_FALSE(MessagingShare::isAppSupportApi());
  EXPECT_FALSE(MessagingShare::sendReq(webPage(10)));
}

TEST_F(MessagingShareTest, OnlyTheRegisteredSchemeIsTakenAsAnAnswer) {
  EXPECT_FALSE(MessagingShare::handleOpenURL(*NSURL::URLWithString("kl-invoke://x?errCode=0"), delegate));
  // The scheme is in capitals while the registered id is in lower case, so the match has to ignore
  // case.
  EXPECT_TRUE(MessagingShare::handleOpenURL(*NSURL::URLWithString("WX0123456789ABCDEF://response?errCode=-3"), delegate));
  ASSERT_EQ(delegate->responses.size(), 1u);
  EXPECT_EQ(delegate->responses[0].errCode, MessagingErrSentFail);
  // Forgets the registration made in SetUp, which leaves an otherwise acceptable request to be
  // refused.
  MessagingShare::resetForTesting();
  EXPECT_FALSE(MessagingShare::sendReq(webPage(10))) << "nothing is sent before registration";
}
}  // namespace
