/*
 * Gives download tests a fresh start and the means to queue chapters and watch them finish. SetUp
 * and TearDown drop the shared download and shelf managers, and the next access through manager()
 * or shelf() builds new ones. A test that needs transfers calls startService first, queues with
 * push and waits with waitForState, which polls the stored record while the test clock runs. What
 * happened can then be read from the notification log, the service's own request log and the
 * chapter's folder.
 */
#pragma once
// Shared pieces of the download tests: a fixture with fresh shelf and
// download managers per test, the demo service on demand, a shelf entry to
// queue chapters under, and a recorder of download notifications.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoService.h"
#include "TestEnvironment.h"
#include "common/LoginState.h"
#include "foundation/NSNotificationCenter.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/BookshelfManager.h"
#include "net/NetworkMonitor.h"
#include "widgets/BottomStatusBar.h"

// Every "ChapterDownloadChangedNotification", in order.
class DownloadNotificationLog {
 public:
  // The callback holds a pointer to this object, so the log has to stay where it was built. The
  // token is declared after the list and is therefore destroyed first, which ends the observation
  // before the list goes away.
  DownloadNotificationLog()
      : token_(NSNotificationCenter::defaultCenter().addObserver(
            ChapterDownloadChangedNotification, [this](const NSNotification& note) { received.push_back(note.userInfo); })) {}

  // The states announced for a chapter by state-change notifications.
  std::vector<int> states(const std::string& chapterId) const {
    std::vector<int> out;
    for (const auto& info : received) {
      // Type 0 is a change of state and type 1 is progress. Progress notices carry a state as
      // well, so without this test every page would add another 2 to the result.
      if (info[DownloadUserInfoKeyChapterId] == chapterId && info[DownloadUserInfoKeyNotificationType] == 0u) {
        out.push_back(info[DownloadUserInfoKeyDownloadState].get<int>());
      }
    }
    return out;
  }
  std::vector<Json> progress(const std::string& chapterId) const {
    std::vector<Json> out;
    for (const auto& info : received) {
      if (info[DownloadUserInfoKeyChapterId] == chapterId && info[DownloadUserInfoKeyNotificationType] == 1u) {
        out.push_back(info);
      }
    }
    return out;
  }
  std::vector<Json> received;

 private:
  ObserverToken token_;
};

class DownloadTest : public KLTest {
 protected:
  // The network status is set to WiFi because an earlier test may have left it unreachable, which
  // would keep chapters waiting.
  void SetUp() override {
    KLTest::SetUp();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    BottomStatusBar::shared()->resetForTesting();
  }
  void TearDown() override {
    // The managers are dropped while the service still runs, and the service goes only afterwards,
    // so no manager outlives the server its transfers talk to.
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    BottomStatusBar::shared()->resetForTesting();
    service.reset();
    LoginState::setProvider(nullptr);
    KLTest::TearDown();
  }

  void startService() {
    auto started = DemoService::start();
    // A fatal assertion can only be used in a function returning void, and it leaves just this
    // function. The service pointer then stays null.
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started);
    service->applySettings();
  }

  // Looked up on every call and never stored, so a test that resets the shared manager gets the
  // new one from its next call.
  std::shared_ptr<DownloadManager> manager() { return DownloadManager::sharedManager(); }
  std::shared_ptr<BookshelfManager> shelf() { return BookshelfManager::sharedManager(); }

  // The shelf id and the comic id differ on purpose: comic "1001" has the shelf id "s1001", so
  // mixing them up shows. The author id "77" is the value the record tests expect to find copied.
  BookshelfItem shelfItem(const std::string& comicId, const std::string& name = "星河旅人") {
    return shelf()->generateItemWithJsonObj(Json{{"id", "s" + comicId},
                                                 {"comic_id", comicId},
                                                 {"name", name},
                                                 {"cover", "http://img/c.jpg"},
                                                 {"chapter_num", 3},
                                                 {"create_time", 1000},
                                                 {"author", Json{{"kolu_user_id", "77"}, {"kolu_nickname", "林晓"}}}},
                                            false);
  }

  std::string descriptionUrl(const std::string& comicId, const std::string& chapterId, const std::string& query = "") {
    return service->url(DemoRole::Web, "/comic/desc/" + comicId + "/" + chapterId + ".json" + query);
  }

  // Queues a sample chapter of comic 1001 (outside a batch).
  void push(const std::string& chapterId, const std::string& query = "", const std::string& comicId = "1001") {
    // The chapter index comes from the last two digits of the id: "100102" gives 2. The id
    // therefore needs at least two characters, both digits, or the conversion throws.
    manager()->pushDownloadChapterAndAddObserver(shelfItem(comicId), std::stoi(chapterId.substr(chapterId.size() - 2)),
                                                 chapterId, "第" + chapterId + "话",
                                                 descriptionUrl(comicId, chapterId, query));
  }

  int stateOf(const std::string& chapterId) {
    auto record = DownloadRecords::queryChapterItemWithChapterId(chapterId);
    // -1 stands for no record and matches none of the states, so a wait on a chapter not yet
    // stored simply goes on.
    return record ? record.downloadState() : -1;
  }

  // Returns false when the time runs out; callers wrap it in an assertion, as later checks make no
  // sense without the state.
  bool waitForState(const std::string& chapterId, int state, double seconds = 30) {
    return clock.runUntil([&] { return stateOf(chapterId) == state; }, seconds);
  }

  // What the demo service's download routes received.
  Json downloadsLog() {
    auto reply = service->get(DemoRole::Web, "/test/downloads");
    return reply.ok() ? Json::parse(reply->body) : Json();
  }
  // Page indices requested for a chapter, in order.
  std::vector<int> pagesRequested(const std::string& chapterId, const Json& log) {
    std::vector<int> out;
    // The slashes on both sides make the id match a whole path segment, so "10010" does not match
    // "100101". The number conversion then stops at the first character that is no digit, so a
    // tail of "3.jpg" gives page 3.
    const std::string marker = "/" + chapterId + "/";
    for (const auto& entry : log["pages"]) {
      const std::string path = entry["path"];
      const auto at = path.find(marker);
      if (at != std::string::npos) out.push_back(std::stoi(path.substr(at + marker.size())));
    }
    return out;
  }

  static std::string folderOf(const std::string& chapterId) {
    return ChapterDownloadItem::downloadDirectoryPathWithChapterId(chapterId);
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Null until startService has succeeded; push, descriptionUrl and downloadsLog need it.
  std::unique_ptr<DemoService> service;
};
