/*
 * Lets a test open the share screen over a host view controller, accept or refuse the login it
 * asks for, and read back what was sent and logged. SetUp resets the service's share mode and
 * request log and puts a counter in place of the login page. Tests then pick an answer with
 * setShareMode and compare shareRequests and sharedEvents with what they expect. The request log
 * is cleared in SetUp alone, so requests add up within a test, and the analytics log is not
 * cleared here.
 */
#pragma once
// Fixture of the Dravo share screen and of the sheet's Dravo button: the
// share sheet's fixture plus a login gate that counts the login pages it
// would show, the demo service's share switch and log, and the analytics
// events written so far.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ShareSheetTestSupport.h"
#include "community/share/ShareViewController.h"
#include "shell/UIBGNavigationController.h"

class ShareScreenTest : public ShareSheetTest {
 protected:
  void SetUp() override {
    ShareSheetTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // calls below would use a service that may not have started.
    if (HasFatalFailure()) return;
    setShareMode("");
    serviceGet("/test/share_requests/clear");
    AppContext::sharedContext()->koludravo()->setAuthorizePresenter(
        [this](const KoluDravoParams&, std::weak_ptr<KoluDravoAuthorizeViewDelegate>) { ++loginPagesShown; });
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    screen.reset();
    screenNav.reset();
    // The presenter holds this fixture's `this` while the context is shared, so it must go before
    // the fixture does.
    AppContext::sharedContext()->koludravo()->setAuthorizePresenter(nullptr);
    setShareMode("");
    ShareSheetTest::TearDown();
  }

  // ---- Account ----
  void cancelLogin() {
    auto context = AppContext::sharedContext();
    context->koludravoLogInDidCancel(*context->koludravo());
  }
  void finishLogin() {
    // The account is put in place before the callback, which resumes the waiting action and may
    // read it.
    logIn();
    auto context = AppContext::sharedContext();
    context->koludravoDidLogIn(*context->koludravo());
  }

  // ---- The service ----
  std::string serviceGet(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  // The mode goes into the query unescaped, so it must be plain URL characters.
  void setShareMode(const std::string& mode) { serviceGet("/test/switch?name=share_mode&value=" + mode); }
  std::vector<Json> shareRequests() {
    const Json all = Json::parse(serviceGet("/test/share_requests"), nullptr, false);
    return all.is_array() ? std::vector<Json>(all.begin(), all.end()) : std::vector<Json>{};
  }
  // A list of pairs keeps the order and any duplicates, which a map would lose.
  static std::vector<std::pair<std::string, std::string>> pairsOf(const Json& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& pair : list) out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    return out;
  }
  // The comparison is case-sensitive; a missing header and an empty one both give "".
  static std::string headerOf(const Json& entry, const std::string& name) {
    for (const auto& [key, value] : pairsOf(entry["headers"])) {
      if (key == name) return value;
    }
    return "";
  }

  // ---- Analytics ----
  // (event, label) pairs of the given event ids, oldest first.
  static std::vector<std::pair<std::string, std::string>> events(const std::vector<std::string>& ids) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      // Parsing runs without exceptions, so a broken or half-written line is skipped.
      if (!entry.is_object()) continue;
      const std::string id = entry.value("id", "");
      for (const auto& wanted : ids) {
        if (id == wanted) out.emplace_back(id, entry.value("label", ""));
      }
    }
    return out;
  }
  static std::vector<std::pair<std::string, std::string>> sharedEvents() {
    return events({"Sum_Shared", "Comic_Shared", "End_Shared", "Com_Shared"});
  }

  // ---- The share screen ----
  // Presents the screen as the sheet fills it, over the host screen.
  void openScreen(int sourcePage = 2) {
    screen = std::make_shared<ShareViewController>();
    screen->setSourcePage(sourcePage);
    screen->setComicId(kComic);
    screen->setChapterId(kChapter);
    screen->setAuthorId("91001");
    screen->setShareImgUrl("http://" + webHost() + "/images/cover/1001.jpg");
    screen->setComicName("星河旅人");
    screenNav = UIBGNavigationController::initWithRootViewController(screen);
    host->presentModalViewController(screenNav, false);
    UIDriver::finishAnimations();
  }
  bool screenShown() const { return host->presentedViewController() != nullptr; }
  // Types `text` in place of what the text view holds.
  void retype(const std::string& text) {
    ASSERT_TRUE(screen->textView()->isEditable());
    // Key presses go to the first responder; without focus the delete loop below would never end.
    if (!screen->textView()->isFirstResponder()) screen->textView()->becomeFirstResponder();
    while (!screen->textView()->text().empty()) UIKeyboard::shared().pressDelete();
    if (!text.empty()) {
      ASSERT_TRUE(UIDriver::typeText(text));
    }
  }
  std::string counter() const { return screen->numTextLabel()->text(); }
  static std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  }

  // Adds up over a test: a refused login followed by a second attempt gives 2.
  int loginPagesShown = 0;
  ShareViewController::Ptr screen;
  UIBGNavigationController::Ptr screenNav;
};
