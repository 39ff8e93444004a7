#pragma once
// Reader-screen tests: a navigation controller as the window's root to push
// readers onto, the demo service for the sample comic "1001", the network
// reported reachable, and the help overlay already seen (tests of the help
// overlay clear that).

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ReaderServiceTest.h"
#include "library/shelf/BookRecentRead.h"
#include "net/NetworkMonitor.h"
#include "store/NSFetchRequest.h"
#include "ui/UIDevice.h"
#include "widgets/ProgressHUD.h"
#include "reader/CartoonViewController.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"

// A loopback port that accepts connections and never answers: a chapter
// description asked there keeps the reader loading.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/comic/desc/1001/100101.json"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A delegate that counts showSummaryView and notes whether the reader was
// still on its navigation controller at that moment.
class CountingReaderDelegate : public CartoonViewCtlDelegate {
 public:
  void showSummaryView() override {
    ++calls;
    if (auto nav = navigation.lock()) readerOnTopWhenCalled = nav->viewControllers().size() > 1;
  }
  int calls = 0;
  bool readerOnTopWhenCalled = false;
  std::weak_ptr<UINavigationController> navigation;
};

class ReaderScreenTest : public ReaderServiceTest {
 protected:
  void SetUp() override {
    ReaderServiceTest::SetUp();
    // Made now, so that its login state does not later replace one a test sets.
    AppContext::sharedContext();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    NSUserDefaults::standardUserDefaults().setString("yes", ShowHelpViewDefaultsKey);
    resetNavigation();
  }
  // A fresh navigation controller as the window's root, over `root` (a
  // plain screen when none).
  void resetNavigation(std::shared_ptr<UIViewController> root = nullptr) {
    rootScreen = root ? std::move(root) : std::make_shared<UIViewController>();
    nav = UIBGNavigationController::initWithRootViewController(rootScreen);
    window->setRootViewController(nav);
    UIDriver::finishAnimations();
  }
  void TearDown() override {
    closeEverything();
    EXPECT_EQ(CartoonViewController::current(), nullptr) << "the reader outlived its screen";
    NetworkMonitor::shared().clearStatusOverride();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    ReaderServiceTest::TearDown();
  }
  void closeEverything() {
    if (window) window->setRootViewController(nullptr);
    nav.reset();
    rootScreen.reset();
    UIDriver::finishAnimations();
    clock.drain();
  }

  // The sample chapter's reading properties; `changes` replaces keys (a
  // null value removes one).
  Json props(const Json& changes = Json::object()) {
    Json out{{"bookId", "1001"},
             {"bookName", "星河旅人"},
             {"chapterId", "100101"},
             {"chapterName", "第1话 出发"},
             {"jsonUrl", descriptionUrl("1001", "100101")}};
    for (const auto& [key, value] : changes.items()) {
      if (value.is_null()) {
        out.erase(key);
      } else {
        out[key] = value;
      }
    }
    return out;
  }

  CartoonViewController::Ptr openOnline(const Json& readerProps, std::weak_ptr<CartoonViewCtlDelegate> delegate = {},
                                        bool fromStore = false) {
    CartoonViewController::showVCWithProps(readerProps, true, std::move(delegate), fromStore, nav);
    UIDriver::finishAnimations();
    return CartoonViewController::current();
  }

  // Waits until the loading screen has gone and the page is shown.
  bool waitForContent(const CartoonViewController::Ptr& reader) {
    const bool shown = waitFor([&] {
      auto page = reader->cartoonPlayView();
      return !reader->comicViewCtrl() && page && page->currtImage() && !page->isLoading();
    });
    UIDriver::finishAnimations();
    return shown;
  }

  CartoonViewController::Ptr openAndShow(const Json& readerProps = Json()) {
    auto reader = openOnline(readerProps.is_null() ? props() : readerProps);
    if (reader) {
      EXPECT_TRUE(waitForContent(reader));
    }
    return reader;
  }

  bool waitForNoOverlay() {
    return waitFor([&] {
      UIDriver::finishAnimations();
      return ProgressHUD::allHUDsForView(window).empty();
    });
  }
  // Leaves through the back button once the page's waiting overlay (which
  // takes the touches) has gone.
  bool leave(const CartoonViewController::Ptr& reader) {
    const bool clear = waitForNoOverlay();
    reader->showMenu(true);
    UIDriver::finishAnimations();
    UIDriver::tap(reader->myDirBtn());
    UIDriver::finishAnimations();
    return clear && nav->topViewController() != reader;
  }

  // The records kept in the shelf store for the batch upload.
  std::vector<Json> storedReports() {
    std::vector<Json> out;
    auto context = BookshelfManager::sharedManager()->mainThreadMOC();
    auto records = context->executeFetchRequest(NSFetchRequest(BookRecentReadEntityName));
    if (!records) return out;
    for (const auto& record : *records) {
      out.push_back(Json{{"userId", record->stringForKey("userId").value_or("")},
                         {"chapterId", record->stringForKey("chapterId").value_or("")},
                         {"comicId", record->stringForKey("comicId").value_or("")},
                         {"readNum", record->integerForKey("readNum").value_or(-1)},
                         {"lastReadNum", record->integerForKey("lastReadNum").value_or(-1)}});
    }
    return out;
  }

  std::shared_ptr<UIViewController> rootScreen;
  UIBGNavigationController::Ptr nav;
};
