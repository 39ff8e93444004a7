#pragma once
// Page-view tests against the demo service: online chapters of the sample
// comic "1001" (three chapters of ten pages), the chapter list, the
// service's request logs and test switches.

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "common/LoginState.h"
#include "foundation/NSUserDefaults.h"

class ReaderServiceTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    startService();
    NSUserDefaults::standardUserDefaults().setInteger(0, "comicReadMode");
  }
  void TearDown() override {
    LoginState::setProvider(nullptr);
    ReaderTest::TearDown();
  }

  // Opens an online chapter at a page and waits until it is shown.
  void openOnline(const std::string& chapterId, int startPage, const std::string& comicId = "1001") {
    makeView(startPage);
    view->setBookId(comicId);
    view->setChapterId(chapterId);
    view->showComicContent(descriptionUrl(comicId, chapterId), false);
    ASSERT_TRUE(waitForPage());
  }
  bool waitForPage() {
    // Neither fetched (the waiting view is up) nor decoded on a worker.
    const bool shown = waitFor([&] {
      return view->currtImage() != nullptr && !view->isLoading() && !view->isDecodingPage() && !view->myHud();
    });
    UIDriver::finishAnimations();
    return shown;
  }
  // The comic's chapters as the detail reply gives them.
  std::vector<SummaryChapterItem> chaptersOf1001() {
    const std::vector<std::pair<std::string, std::string>> chapters = {
        {"100101", "第1话 出发"}, {"100102", "第2话 废弃港口"}, {"100103", "第3话 风暴"}};
    std::vector<SummaryChapterItem> items;
    for (const auto& [id, name] : chapters) {
      SummaryChapterItem item;
      item.setTag(static_cast<int>(items.size()));
      item.setChapterId(id);
      item.setChapterName(name);
      item.setJsonUrl(descriptionUrl("1001", id));
      item.setDownLoadUrl(descriptionUrl("1001", id));
      items.push_back(item);
    }
    return items;
  }
  void setSwitch(const std::string& name, const std::string& value) {
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/switch?name=" + name + "&value=" + value).ok());
  }
  Json logOf(const std::string& path) {
    auto reply = service->get(DemoRole::Api, path);
    return reply.ok() ? Json::parse(reply->body, nullptr, false) : Json::array();
  }
  // The requests the reader endpoints received at `path`, in order.
  std::vector<Json> readerRequests(const std::string& path) {
    std::vector<Json> out;
    for (const auto& entry : logOf("/test/reader_requests")) {
      if (entry["path"].get<std::string>().rfind(path, 0) == 0) out.push_back(entry);
    }
    return out;
  }
  std::vector<Json> comicRequests() {
    std::vector<Json> out;
    for (const auto& entry : logOf("/test/catalogue_requests")) {
      if (entry["path"] == "/qz/comic") out.push_back(entry);
    }
    return out;
  }
  static Json fields(std::initializer_list<std::pair<const char*, std::string>> pairs) {
    Json out = Json::array();
    for (const auto& [name, value] : pairs) out.push_back(Json::array({name, value}));
    return out;
  }
  // The page-cache files of a chapter.
  static int cachedPagesOf(const std::string& chapterId) {
    int count = 0;
    const std::string folder = CartoonPlayView::comicImgCachePath();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().find("_" + chapterId + "_") != std::string::npos) ++count;
    }
    return count;
  }
};
