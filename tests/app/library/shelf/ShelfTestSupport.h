#pragma once
// Shared pieces of the shelf tests: a fixture with a fresh shelf manager per
// test, recording stand-ins for the status bar and the shelf badge, and a
// notification recorder.

#include <memory>
#include <string>
#include <vector>

#include "DemoService.h"
#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "common/LoginState.h"
#include "foundation/NSNotificationCenter.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ShelfScreenHooks.h"
#include "net/NetworkMonitor.h"

struct RecordedNotice {
  std::string kind;  // "progress", "success", "error"
  std::string text;
};

class RecordingNotices : public ShelfStatusNotices {
 public:
  void showProgress(const std::string& text) override { notices.push_back({"progress", text}); }
  void showSuccess(const std::string& text, double) override { notices.push_back({"success", text}); }
  void showError(const std::string& text, double) override { notices.push_back({"error", text}); }
  std::vector<RecordedNotice> notices;
};

class RecordingBadge : public ShelfUpdateBadge {
 public:
  void notifyBookshelfUpdatedWithCount(int count) override { counts.push_back(count); }
  std::vector<int> counts;
};

// Keeps every notification of the given names, in order.
class NotificationLog {
 public:
  explicit NotificationLog(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      tokens_.push_back(NSNotificationCenter::defaultCenter().addObserver(
          name, [this](const NSNotification& note) { received.push_back(note); }));
    }
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& note : received) n += note.name == name ? 1 : 0;
    return n;
  }
  const NSNotification* last(const std::string& name) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
  std::vector<NSNotification> received;

 private:
  std::vector<ObserverToken> tokens_;
};

class ShelfTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    BookshelfManager::resetSharedManager();
    ShelfScreenHooks::setStatusNotices(notices);
    ShelfScreenHooks::setUpdateBadge(badge);
  }
  void TearDown() override {
    BookshelfManager::resetSharedManager();
    LoginState::setProvider(nullptr);
    KLTest::TearDown();
  }

  std::shared_ptr<BookshelfManager> shelf() { return BookshelfManager::sharedManager(); }

  // Comic ids of the shelf, first to last.
  std::vector<std::string> comicIds() {
    std::vector<std::string> ids;
    for (const auto& item : shelf()->queryAllItems().value_or(std::vector<BookshelfItem>{})) {
      ids.push_back(item.bookItem().comicId().value_or(""));
    }
    return ids;
  }
  int orderOf(const std::string& comicId) {
    auto item = shelf()->queryItemByComicId(comicId);
    return item ? item.orderIndex() : -1;
  }

  std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
  std::shared_ptr<RecordingBadge> badge = std::make_shared<RecordingBadge>();
};

// A shelf test against one demo service shared by the whole suite: starting
// the service for every test would dominate the run time.
class ShelfServiceTest : public SuiteDemoServiceTest<ShelfServiceTest, ShelfTest> {};
