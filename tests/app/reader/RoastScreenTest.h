#pragma once
// Reader-screen tests of roast comments: the reader of the sample chapter
// with its controls, the account gate with a login the test finishes or
// cancels, and the service's roast-comment log.

#include <string>
#include <vector>

#include "ReaderScreenTest.h"
#include "foundation/NSDate.h"
#include "widgets/BottomStatusBar.h"

class RoastScreenTest : public ReaderScreenTest {
 protected:
  void SetUp() override {
    ReaderScreenTest::SetUp();
    auto context = AppContext::sharedContext();
    context->installAsLoginState();
    context->koludravo()->setAuthorizePresenter(
        [this](const KoluDravoParams&, std::weak_ptr<KoluDravoAuthorizeViewDelegate>) { ++loginPagesShown; });
    // The login's own notices (points, credits) stay off the status bar the
    // roast comments report on.
    context->setNoticePresenter([](AppContext::NoticeKind, const std::string&, double) {});
    logOut();
  }
  void TearDown() override {
    logOut();
    AppContext::sharedContext()->koludravo()->setAuthorizePresenter(nullptr);
    AppContext::sharedContext()->setNoticePresenter(nullptr);
    ReaderScreenTest::TearDown();
  }

  static void logIn(const std::string& uid = "2001000001") {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken("tok-" + uid);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  }
  static void logOut() {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(std::nullopt);
    dravo->setAccessToken(std::nullopt);
    dravo->setExpirationDate(std::nullopt);
  }
  // Ends the login the gate started as a success.
  static void finishLogin() {
    logIn();
    auto context = AppContext::sharedContext();
    context->koludravoDidLogIn(*context->koludravo());
  }

  // Opens the sample chapter at a page, waits for its comments and hides
  // the menus so that the roast-comment controls show.
  CartoonViewController::Ptr openWithControls(int pageNo = 1) {
    auto reader = openAndShow(props({{"pageNo", std::to_string(pageNo)}}));
    if (!reader) return nullptr;
    EXPECT_TRUE(waitFor([&] { return !reader->cartoonPlayView()->tcReq(); }));
    EXPECT_TRUE(waitForNoOverlay());
    reader->hideMenu();
    UIDriver::finishAnimations();
    return reader;
  }
  void tap(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt) {
    ASSERT_NE(view, nullptr);
    UIDriver::tap(view, at);
    UIDriver::finishAnimations();
  }
  std::vector<Json> roastRequests(const std::string& path) {
    std::vector<Json> out;
    for (const auto& entry : logOf("/test/roast_requests")) {
      if (entry["path"] == path) out.push_back(entry);
    }
    return out;
  }
  static std::string field(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["fields"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return "<missing>";
  }
  static std::vector<std::string> fieldNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["fields"]) names.push_back(pair[0].get<std::string>());
    return names;
  }
  bool waitForStatus(BottomStatusBarState state) {
    return waitFor([&] { return BottomStatusBar::shared()->state() == state; });
  }

  int loginPagesShown = 0;
};
