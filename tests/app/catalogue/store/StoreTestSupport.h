#pragma once
// Fixture of the store channel's screen tests: a fresh sandbox on the
// virtual clock, clean UI state, the demo service with the client pointed
// at it, the program launched through its delegate (it opens on the store),
// and readers of what reached the service: the column-page requests, the
// block-click reports and the analytics events.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../AppUiReset.h"
#include "DemoService.h"
#include "QuoralSDK/QKConfig.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/BookStoreViewController.h"
#include "catalogue/store/ColumnManager.h"
#include "catalogue/store/StorePreviewTile.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/UIImage.h"
#include "net/NetworkMonitor.h"
#include "net/RemoteImageLoader.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/AwardStarViewController.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "widgets/BottomStatusBar.h"

using WirePairs = std::vector<std::pair<std::string, std::string>>;

// One request to "/qz/men": the path's category, size and offset.
struct MenRequest {
  std::string cateId;
  int size = 0;
  int offset = 0;
  bool operator==(const MenRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MenRequest& r) {
  return out << r.cateId << "/" << r.size << "/" << r.offset;
}

class StoreTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    resetState();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(started.value());
    service->applySettings();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    if (delegate) UIApplication::sharedApplication()->setDelegate(nullptr);
    delegate.reset();
    resetState();
    service.reset();
    KLTest::TearDown();
  }
  static void resetState() {
    resetAppUiState();
    AwardStarViewController::resetForTesting();
    RemoteImageLoader::shared().clearMemory();
    ColumnManager::resetSharedManager();
  }

  // Launches the program and returns before any answer is read.
  void startApp() {
    // The rating prompt would cover the screen during the long waits.
    // (A first start of this version would reset the choice.)
    QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
    NSUserDefaults::standardUserDefaults().setString(Utils::getAppVersion(), AppInnerVersionKey);
    delegate = AppDelegate::create();
    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    ASSERT_TRUE(app->launch(Json::object()));
  }
  // Launches the program and waits for the first column's first answer
  // (and for the column list unless the list is to fail).
  void launch(bool waitForColumnList = true) {
    startApp();
    UIDriver::finishAnimations();
    ASSERT_TRUE(store());
    ASSERT_TRUE(waitFor([&] {
      auto manager = ColumnManager::sharedManager();
      const bool listDone = waitForColumnList ? manager->isRequestSuccess() : manager->runningRequestCount() == 0;
      return listDone && !store()->fristColumn()->isRequesting();
    }));
    UIDriver::finishAnimations();
  }
  MainViewController::Ptr root() const { return delegate ? delegate->viewController() : nullptr; }
  BookStoreViewController::Ptr store() const {
    return delegate && delegate->viewController() ? delegate->viewController()->channelScreen<BookStoreViewController>(MainViewController::BookStore) : nullptr;
  }
  // The visible tiles and the banner's first picture show their pictures.
  static bool picturesShown(const std::shared_ptr<StoreColumnPage>& page) {
    for (const auto& cell : page->tableView()->visibleCells()) {
      for (const auto& sub : cell->contentView()->subviews()) {
        if (auto tile = std::dynamic_pointer_cast<StorePreviewTile>(sub); tile && tile->placeholderName()) return false;
        if (auto slider = std::dynamic_pointer_cast<BookStoreSliderView>(sub);
            slider && (slider->pictureViews().empty() || slider->pictureViews().front()->isFollowingTheme()))
          return false;
      }
    }
    return true;
  }
  // Pumps the run loop until the page has no request running.
  void settleColumn(const std::shared_ptr<StoreColumnPage>& page, double seconds = 10) {
    ASSERT_TRUE(clock.runUntil([&] { return !page->isRequesting(); }, seconds));
    UIDriver::finishAnimations();
  }
  // Pumps the run loop (real time) until the condition holds.
  bool waitFor(const std::function<bool()>& done, double seconds = 10) { return clock.runUntil(done, seconds); }

  std::string serviceGet(DemoRole role, const std::string& path) {
    auto reply = service->get(role, path);
    EXPECT_TRUE(reply.ok()) << path;
    return reply.ok() ? reply->body : "";
  }
  void setSwitch(const std::string& name, const std::string& value) {
    serviceGet(DemoRole::Api, "/test/switch?name=" + name + "&value=" + value);
  }
  // Column-page requests received so far, oldest first.
  std::vector<MenRequest> menRequests() {
    std::vector<MenRequest> found;
    for (const auto& entry : Json::parse(serviceGet(DemoRole::Api, "/test/catalogue_requests"))) {
      const std::string path = entry.value("path", "");
      if (path.rfind("/qz/men/", 0) != 0) continue;
      std::vector<std::string> parts;
      std::size_t start = 8;
      for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
      found.push_back({parts[0], std::stoi(parts[1]), std::stoi(parts[2])});
    }
    return found;
  }
  // Paths of the senior column's requests received so far ("/qz/all_cate/...",
  // "/qz/r", "/qz/con/..."), oldest first.
  std::vector<std::string> seniorPaths() {
    std::vector<std::string> found;
    for (const auto& entry : Json::parse(serviceGet(DemoRole::Api, "/test/senior_requests")))
      found.push_back(entry.value("path", ""));
    return found;
  }
  void clearRequests() {
    serviceGet(DemoRole::Api, "/test/senior_requests/clear");
    serviceGet(DemoRole::Api, "/test/catalogue_requests/clear");
    serviceGet(DemoRole::Statistics, "/test/store_requests?clear=1");
  }
  // Block-click reports received, each the form fields in wire order.
  Json blockReports() { return Json::parse(serviceGet(DemoRole::Statistics, "/test/store_requests")); }

  // Analytics events written so far: (identifier, label).
  std::vector<std::pair<std::string, std::string>> analyticsEvents() const {
    std::vector<std::pair<std::string, std::string>> events;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("type", "") == "event")
        events.emplace_back(entry.value("id", ""), entry.value("label", ""));
    }
    return events;
  }
  std::vector<std::string> eventIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, label] : analyticsEvents()) ids.push_back(id);
    return ids;
  }

  std::unique_ptr<DemoService> service;
  AppDelegate::Ptr delegate;
};
