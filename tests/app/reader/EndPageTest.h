#pragma once
// End-of-chapter page tests: the reader on the sample comic's last chapter
// (with its chapter list, so that its end page is made), the page slid in
// beside it, the account gate and the demo service's request logs.

#include <string>
#include <vector>

#include "RoastScreenTest.h"
#include "common/StatusBarNotificationManager.h"
#include "reader/EndRecommendViewController.h"
#include "ui/UIScreen.h"

class EndPageTest : public RoastScreenTest {
 protected:
  void SetUp() override {
    RoastScreenTest::SetUp();
    // Reading to the end earns points, whose notice would share the status
    // bar with the page's own.
    StatusBarNotificationManager::writeValue(false, StatusBarNotificationIntegralKey);
  }
  void TearDown() override {
    for (const char* name : {"end_count", "end_red", "end_black", "end_monthly", "end_urge", "end_numbers", "end_base", "end_mode",
                             "vote_mode", "ticket_mode", "comment_send_mode"})
      setSwitch(name, "");
    UIScreen::mainScreen().setScreenHeight(480);
    RoastScreenTest::TearDown();
  }

  Json chaptersOf1001Json() {
    Json chapters = Json::array();
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {"100101", "第1话 出发"}, {"100102", "第2话 废弃港口"}, {"100103", "第3话 风暴"}}) {
      chapters.push_back({{"chapter_id", id}, {"chapter_name_q", name}, {"JsonUrl", descriptionUrl("1001", id)}});
    }
    return chapters;
  }

  // Opens the last chapter on its last page and waits for the end page's
  // recommendation answer.
  CartoonViewController::Ptr openLastChapter() {
    auto reader = openAndShow(props({{"chapterId", "100103"},
                                     {"chapterName", "第3话 风暴"},
                                     {"jsonUrl", descriptionUrl("1001", "100103")},
                                     {"pageNo", 10},
                                     {"chapterArray", chaptersOf1001Json()}}));
    if (!reader) return nullptr;
    EXPECT_NE(reader->endControl(), nullptr) << "the last chapter has its end page";
    EXPECT_TRUE(waitFor([&] { return !readerRequests("/qz/beginAndEnd").empty(); }));
    EXPECT_TRUE(waitForNoOverlay());
    UIDriver::finishAnimations();
    return reader;
  }
  // Reads on past the last page: the page view slides aside, the end page in.
  EndRecommendViewController::Ptr slideIn(const CartoonViewController::Ptr& reader) {
    reader->hideMenu();
    auto view = reader->cartoonPlayView();
    EXPECT_TRUE(waitFor([&] { return !view->isLoading(); }));
    view->moveNext();
    UIDriver::finishAnimations();
    return reader->endControl();
  }
  UIView::Ptr tagged(const EndRecommendViewController::Ptr& page, int tag) { return page->viewInShownLayout(tag); }
  std::vector<Json> serviceLog(const std::string& logPath, const std::string& path) {
    std::vector<Json> out;
    for (const auto& entry : logOf(logPath)) {
      if (entry["path"] == path) out.push_back(entry);
    }
    return out;
  }
  // The names of `entry`'s fields, in wire order, without the common pair.
  static std::vector<std::string> ownFieldNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["fields"]) {
      const std::string name = pair[0];
      if (name != "phone_mark" && name != "source") names.push_back(name);
    }
    return names;
  }
};
