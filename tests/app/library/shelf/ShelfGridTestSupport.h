/*
 * Gives each grid test empty image caches, a key window and a log of what the page does. A test
 * logs in or out, adds comics and then calls showPage, which builds a page over the shelf; grid()
 * and coverIds() read through that page, so they need it first. The comics go through the real
 * shelf and import managers, while server covers are fetched from the demo service, whose request
 * record coverRequests() returns. TearDown lets animations end before page, channel and window go.
 */
#pragma once
// Fixture of the shelf grid, cover and My Shelf page tests: the shelf test
// fixture against the shared demo service, plus clean UI state, a key window
// holding the My Shelf page (or a bare grid), a recording reader and channel
// buttons, and helpers that put server and local comics on the shelf.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../AppUiReset.h"
#include "../../RecordingReader.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "ShelfTestSupport.h"
#include "UIDriver.h"
#include "common/LoginState.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "graphics/UIImage.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfChannelControls.h"
#include "library/shelf/BookshelfView.h"
#include "library/shelf/BookshelfViewController.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookManager.h"
#include "library/shelf/MyBookshelfViewController.h"
#include "services/Analytics.h"
#include "shell/ReaderServices.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

// The channel screen with its buttons, as the page drives them.
class RecordingChannel : public BookshelfViewController {
 public:
  void setEditButtonEnabled(bool on) override { editEnabled = on; }
  void setEditButtonSelected(bool on) override { editSelected = on; }
  void setRefreshButtonEnabled(bool on) override { refreshEnabled = on; }
  void stopRefreshButtonSpin() override { ++spinStops; }
  void determineAndSetEditBtnVisible() override { ++visibilityChecks; }
  // refreshEnabled starts true and editSelected false, the opposite of what editing mode sets, so
  // a change is visible without a call history.
  bool editEnabled = false, editSelected = false, refreshEnabled = true;
  int spinStops = 0, visibilityChecks = 0;
};

class ShelfGridTest : public ShelfServiceTest {
 protected:
  // The base comes first, since the requests below use its service_. Both wipe what an earlier
  // test may have left in the demo service: recorded cover requests and a set removal answer.
  void SetUp() override {
    ShelfServiceTest::SetUp();
    resetUi();
    ASSERT_TRUE(service_->get(DemoRole::Web, "/test/cover_requests/clear").ok());
    ASSERT_TRUE(service_->get(DemoRole::Api, "/test/switch?name=shelf_remove_sta&value=").ok());
    ReaderServices::setShared(reader);
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    page.reset();
    channel.reset();
    window.reset();
    resetUi();
    ShelfServiceTest::TearDown();
  }
  // A cover cached by an earlier test, in memory or on disk, could be shown without a request or a
  // fade, so both caches are emptied.
  static void resetUi() {
    resetAppUiState();
    RemoteImageLoader::shared().clearMemory();
    RemoteImageLoader::shared().clearDisk();
  }

  static void logIn(const std::string& uid) {
    LoginState::setProvider(std::make_shared<FixedLoginState>(uid, "token-" + uid));
  }
  static void logOut() { LoginState::setProvider(nullptr); }

  // The My Shelf page, full screen below the status bar, as the window's root.
  void showPage() {
    // A new channel per page, so its flags and counters start from their defaults each time.
    channel = std::make_shared<RecordingChannel>();
    page = MyBookshelfViewController::initWithParentVC(channel);
    window->setRootViewController(page);
    // Layout is forced now and not left for later, so tests can read frames and displayed covers
    // as soon as this returns.
    window->layoutIfNeeded();
    grid()->bookCoverContainerVw()->layoutIfNeeded();
  }
  BookshelfView::Ptr grid() const { return page ? page->bookshelfView() : nullptr; }

  // The variant makes several addresses for one picture: coverUrl("1001", "3") ends in
  // /images/cover/1001.jpg?v=3, which is requested apart from ?v=4.
  std::string coverUrl(const std::string& comicId, const std::string& variant = "") const {
    return service_->url(DemoRole::Web, "/images/cover/" + comicId + ".jpg" + (variant.empty() ? "" : "?v=" + variant));
  }
  // A server comic on the shelf (on top of the others).
  BookshelfItem addServer(const std::string& comicId, const std::string& name, const std::string& cover,
                          const std::string& authorNick = "", const std::string& authorName = "") {
    Json comic{{"id", "r" + comicId},  {"comic_id", comicId}, {"name", name},           {"cover", cover},
               {"chapter_num", 3},     {"create_time", 1000}, {"new_id", "n" + comicId}};
    // The nickname decides: without it no author is put in at all and authorName is ignored.
    if (!authorNick.empty()) {
      comic["author"] = Json{{"kolu_user_id", "a" + comicId}, {"pen_name", authorName}, {"kolu_nickname", authorNick},
                             {"cover", ""}, {"description", ""}, {"gender", "f"}, {"dravo_url", ""}};
    }
    return shelf()->generateItemWithJsonObj(comic);
  }
  // An imported comic whose archive is Documents/<relative> with `pages`
  // page files (and a cover) in its unpack folder.
  BookshelfItem addLocal(const std::string& relative, int pages = 2) {
    namespace fs = std::filesystem;
    const fs::path archive = fs::path(NSStringAdditions::documentsPath()) / relative;
    fs::create_directories(archive.parent_path());
    std::ofstream(archive) << "archive";
    // The counter gives each comic its own folder, U-1/, U-2/ and so on, so their page files do
    // not overwrite each other.
    const std::string folder = "U-" + std::to_string(++locals_) + "/";
    const fs::path unpack = fs::path(NSStringAdditions::decompressionRootPath()) / folder;
    fs::create_directories(unpack);
    auto context = shelf()->mainThreadMOC();
    auto record = LocalBookManager::sharedManager().queryAndGenerateLocalBookWithOriginPath(
        relative, "cover.jpeg", folder, pages, context, nullptr);
    std::vector<LocalBookPageEntry> entries;
    for (int i = 0; i < pages; ++i) {
      entries.push_back({std::to_string(i), std::to_string(i) + ".jpg"});
      std::ofstream(unpack / (std::to_string(i) + ".jpg")) << "page";
    }
    (void)LocalBookManager::sharedManager().queryAndGeneratePictureItemWithLocalBook(record, entries, context);
    (void)context->save();
    // Posted after the save, so whoever listens for shelf changes reads the finished records.
    NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
    return record ? record.bookshelfItem() : BookshelfItem{};
  }
  static std::string comicIdOf(const BookshelfItem& item) { return item.bookItem().comicId().value_or(""); }
  std::vector<std::string> coverIds() const {
    std::vector<std::string> ids;
    for (const auto& cover : grid()->bookCovers()) ids.push_back(comicIdOf(cover->bookshelfItem()));
    return ids;
  }
  // A failed query gives an empty array, which looks the same as no requests; a body that is not
  // JSON gives a discarded value and no exception.
  Json coverRequests() const {
    auto reply = service_->get(DemoRole::Web, "/test/cover_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false) : Json::array();
  }

  std::shared_ptr<RecordingReader> reader = std::make_shared<RecordingReader>();
  std::shared_ptr<RecordingChannel> channel;
  MyBookshelfViewController::Ptr page;
  UIWindow::Ptr window;

 private:
  int locals_ = 0;
};
