#pragma once
// Fixture of the boutique feed: the comment-list fixture (its service,
// login helpers, window and host screen) with the feed's switches and
// request log cleared per test, and helpers that open the feed, scroll it,
// show a row and read the feed requests the service received.

#include <filesystem>
#include <string>
#include <vector>

#include "DravoScreenTestSupport.h"
#include "common/Utils.h"
#include "community/microblog/DravoBoutiqueViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/Dispatch.h"

class BoutiqueTest : public DravoScreenTest {
 protected:
  void SetUp() override {
    DravoScreenTest::SetUp();
    if (HasFatalFailure()) return;
    apiGet("/test/boutique/reset");
    setApiSwitch("boutique_mode", "");
    setApiSwitch("boutique_limit", "");
    ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    if (auto sheet = feed ? feed->sharePlatformList() : nullptr) sheet->hide();
    UIDriver::finishAnimations();
    feed.reset();
    feedNav.reset();
    idle();
    Dispatch::waitGlobalIdle();
    DravoScreenTest::TearDown();
  }

  std::string apiGet(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  void setApiSwitch(const std::string& name, const std::string& value) {
    apiGet("/test/switch?name=" + name + "&value=" + value);
  }
  // The feed and new-post requests the service received, oldest first.
  std::vector<Json> boutiqueRequests(const std::string& pathPrefix) {
    std::vector<Json> out;
    const Json all = Json::parse(apiGet("/test/boutique_requests"), nullptr, false);
    if (!all.is_array()) return out;
    for (const auto& entry : all) {
      if (entry.value("path", "").rfind(pathPrefix, 0) == 0) out.push_back(entry);
    }
    return out;
  }
  std::vector<Json> feedRequests() { return boutiqueRequests("/qz/get_mid_norepeat/"); }
  std::vector<Json> checkRequests() { return boutiqueRequests("/qz/is_mind_new"); }
  // The raw target after "/qz/get_mid_norepeat/".
  static std::string feedTail(const Json& entry) {
    const std::string target = entry.value("target", "");
    const std::string prefix = "/qz/get_mid_norepeat/";
    return target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : target;
  }
  static std::string field(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["fields"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }
  static std::string header(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["headers"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }
  static std::string udid() { return NSURL::percentEscape(Utils::getIphoneUDID(), NSURL::reservedForQueryValue()); }

  // Presents the feed in its navigation controller over the host screen
  // and waits for its first answer.
  void openFeed() {
    feed = std::make_shared<DravoBoutiqueViewController>();
    feedNav = UIBGNavigationController::initWithRootViewController(feed);
    host->presentModalViewController(feedNav, false);
    UIDriver::finishAnimations();
    waitForFeed();
  }
  void waitForFeed() {
    EXPECT_TRUE(until([&] { return !feed->isRequesting(); }));
    settle();
  }
  // Drags the feed up by `distance` points, the finger resting at the end.
  void scrollUp(double distance = 200) {
    auto table = feed->tableView();
    const CGRect b = table->bounds();
    const double x = b.size.width / 2;
    const double top = b.origin.y + b.size.height * 0.9;
    UIDriver::drag(table, {{x, top}}, {{x, top - distance}}, 2, 0.05, 0.1);
  }
  // Scrolls until a page request starts or the end is reached, then waits
  // for its answer; false when no request started.
  bool scrollToNextPage() {
    auto table = feed->tableView();
    bool asked = false;
    for (int i = 0; i < 80 && !(asked = feed->isRequesting()); ++i) {
      const double before = table->contentOffset().y;
      scrollUp();
      if (table->contentOffset().y == before && !feed->isRequesting()) break;
    }
    asked = asked || feed->isRequesting();
    waitForFeed();
    return asked;
  }
  // The row scrolled to the top (or, for tall rows, its bottom to the
  // bottom) of the list.
  std::shared_ptr<UITableViewCell> shownRow(long row, UITableViewScrollPosition at = UITableViewScrollPositionTop) {
    auto table = feed->tableView();
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), at, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  UIViewController::Ptr presentedOverFeed() const { return feedNav ? feedNav->presentedViewController() : nullptr; }
  template <class T>
  std::shared_ptr<T> presentedRoot() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(presentedOverFeed());
    auto controllers = nav ? nav->viewControllers() : std::vector<UIViewController::Ptr>{};
    return controllers.empty() ? nullptr : std::dynamic_pointer_cast<T>(controllers.front());
  }

  DravoBoutiqueViewController::Ptr feed;
  UIBGNavigationController::Ptr feedNav;
};
