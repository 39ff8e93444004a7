#pragma once
// Shared pieces of the page-view tests: a clean UI and a key window on the
// virtual clock, a page view with a delegate that records every callback,
// the demo service on demand, and writers of page images and chapter
// folders.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoService.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "graphics/ImageCodec.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/BookshelfManager.h"
#include "reader/CartoonPlayView.h"
#include "ui/UIAlertView.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

// Every callback, as "name" or "name:argument", in order.
class RecordingPlayDelegate : public CartoonPlayViewDelegate {
 public:
  std::vector<std::string> calls;
  UIColor::Ptr lastBgColor;

  void showMenu(bool v) override { flag("showMenu", v); }
  void setHidePageLabel(bool v) override { flag("setHidePageLabel", v); }
  void setTCLabel(int v) override { add("setTCLabel", v); }
  void showTCControlView(bool v) override { flag("showTCControlView", v); }
  void setTCControlBtnEnable(bool v) override { flag("setTCControlBtnEnable", v); }
  void myDirBtnPress(const std::shared_ptr<UIView>& sender) override { calls.push_back(sender ? "myDirBtnPress:view" : "myDirBtnPress"); }
  void setSliderMaxPage(int v) override { add("setSliderMaxPage", v); }
  void setCurrPage(int v) override { add("setCurrPage", v); }
  void addEndRecommentView() override { calls.push_back("addEndRecommentView"); }
  void performHideMenu() override { calls.push_back("performHideMenu"); }
  void setBgColor(const UIColor::Ptr& color) override {
    lastBgColor = color;
    calls.push_back("setBgColor");
  }
  void disappearLoadingView() override { calls.push_back("disappearLoadingView"); }
  void downloadCachePage(unsigned int v) override { add("downloadCachePage", static_cast<long long>(v)); }
  void setTitle(const std::string& title) override { calls.push_back("setTitle:" + title); }
  void setParentChapId(const std::string& id) override { calls.push_back("setParentChapId:" + id); }
  void pageEnd() override { calls.push_back("pageEnd"); }
  void showEndView(bool v) override { flag("showEndView", v); }
  void recommendViewBack() override { calls.push_back("recommendViewBack"); }
  void revertPalyBtn() override { calls.push_back("revertPalyBtn"); }
  // Names the chapter the page view is on when the report is asked for.
  void sendRecentReadReq() override { calls.push_back("sendRecentReadReq:" + (chapterProbe ? chapterProbe() : "")); }
  void myShareBtnPress(const std::shared_ptr<UIView>&) override { calls.push_back("myShareBtnPress"); }
  void myCommentBtnPress(const std::shared_ptr<UIView>&) override { calls.push_back("myCommentBtnPress"); }

  std::function<std::string()> chapterProbe;
  void clear() { calls.clear(); }

  bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  // The calls with that name, as their full texts.
  std::vector<std::string> named(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& call : calls) {
      if (call == name || call.rfind(name + ":", 0) == 0) out.push_back(call);
    }
    return out;
  }

 private:
  void add(const char* name, long long value) { calls.push_back(std::string(name) + ":" + std::to_string(value)); }
  void flag(const char* name, bool value) { calls.push_back(std::string(name) + ":" + (value ? "YES" : "NO")); }
};

class ReaderTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    UIScreen::mainScreen().reset();
    UITouchDispatcher::shared().reset();
    BottomStatusBar::shared()->resetForTesting();
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    view.reset();
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    DownloadManager::resetSharedManager();
    BookshelfManager::resetSharedManager();
    BottomStatusBar::shared()->resetForTesting();
    service.reset();
    window.reset();
    UIAnimationDriver::reset();
    UITouchDispatcher::shared().reset();
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }

  // A page view on the window, below the status bar, with the recorder.
  void makeView(int startPage = 0) {
    view = CartoonPlayView::create();
    view->setDelegate(recorder);
    std::weak_ptr<CartoonPlayView> weakView = view;
    recorder->chapterProbe = [weakView] {
      auto v = weakView.lock();
      return v ? v->chapterId() : std::string();
    };
    view->setFrame(CGRectMake(0, 20, view->winSize().width, view->winSize().height));
    window->addSubview(view);
    view->setDisplayPageIndex(startPage);
  }

  void startService() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started);
    service->applySettings();
  }

  std::string descriptionUrl(const std::string& comicId, const std::string& chapterId, const std::string& query = "") {
    return service->url(DemoRole::Web, "/comic/desc/" + comicId + "/" + chapterId + ".json" + query);
  }

  // What the demo service's download routes received.
  Json serviceLog() {
    auto reply = service->get(DemoRole::Web, "/test/downloads");
    return reply.ok() ? Json::parse(reply->body) : Json();
  }
  // The page numbers (the last path piece) requested of a chapter, in order.
  std::vector<int> pagesRequested(const std::string& chapterId) {
    std::vector<int> out;
    const std::string marker = "/" + chapterId + "/";
    const Json log = serviceLog();
    for (const auto& entry : log["pages"]) {
      const std::string path = entry["path"];
      const auto at = path.find(marker);
      if (at != std::string::npos) out.push_back(std::stoi(path.substr(at + marker.size())));
    }
    return out;
  }

  // Pumps the run loop until `done` or the real-time limit.
  bool waitFor(const std::function<bool()>& done, double seconds = 20) { return clock.runUntil(done, seconds); }
  // Pumps until the opened page is shown or an alert says why not: pages
  // are stored and decoded on a worker and handed back to the main thread.
  bool waitForShownOrAlert() {
    const bool done = waitFor([&] { return view->currtImage() != nullptr || UIAlertView::topVisibleAlert() != nullptr; });
    UIDriver::finishAnimations();
    return done;
  }
  // Pumps until the page moved to is decoded (on a worker) and shown, then
  // finishes the animations.
  bool waitForDecodedPage() {
    const bool done = waitFor([&] { return !view->isDecodingPage(); });
    UIDriver::finishAnimations();
    return done;
  }
  // Pumps until no page request has been in flight for a short while.
  void settle() {
    int quiet = 0;
    clock.runUntil(
        [&] {
          quiet = view && view->imageDLoadReq() ? 0 : quiet + 1;
          return quiet > 20;
        },
        20);
  }

  static void writeFile(const std::filesystem::path& path, const Data& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  static void writeText(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, Data(text.begin(), text.end()));
  }

  // A page picture: horizontal bands of the given colours (0xRRGGBB) with
  // dark borders, so that a shot shows where each part of the page lands.
  static CGImageRef pagePicture(int width, int height, const std::vector<uint32_t>& bands) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      const std::size_t band = static_cast<std::size_t>(y) * bands.size() / static_cast<std::size_t>(height);
      for (int x = 0; x < width; ++x) {
        const bool border = x < 4 || x >= width - 4 || y % std::max(1, height / static_cast<int>(bands.size())) < 4;
        pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (border ? 0x202020u : bands[band]);
      }
    }
    return CGImage::create(width, height, std::move(pixels), false);
  }
  static Data pagePng(int width, int height, const std::vector<uint32_t>& bands = {0xE0C080, 0x80C0E0, 0xC0E080}) {
    return ImageCodec::encodePNG(*pagePicture(width, height, bands));
  }
  static Data pageJpeg(int width, int height, const std::vector<uint32_t>& bands = {0xE0C080, 0x80C0E0, 0xC0E080}) {
    return ImageCodec::encodeJPEG(*pagePicture(width, height, bands), 85);
  }

  // A chapter download folder: "info.bin" from `pages` (page objects) and
  // one page file per image.
  std::string writeChapterFolder(const Json& pages, const std::vector<Data>& images, const std::string& name = "chapter") {
    const auto folder = home() / "folders" / name;
    std::filesystem::create_directories(folder);
    writeText(folder / "info.bin",
              Json{{"header", {{"pageNum", pages.size()}, {"editorCfg", {{"disPlayStyle", 1}}}}}, {"page", pages}}.dump());
    for (std::size_t i = 0; i < images.size(); ++i) {
      writeFile(folder / ChapterDownloadItem::pageFileName(static_cast<int>(i)), images[i]);
    }
    return folder.string();
  }

  std::shared_ptr<RecordingPlayDelegate> recorder = std::make_shared<RecordingPlayDelegate>();
  UIWindow::Ptr window;
  CartoonPlayView::Ptr view;
  std::unique_ptr<DemoService> service;
};
