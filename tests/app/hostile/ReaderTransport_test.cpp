// The reader's page picture served as a gzip body that decodes to a
// gigabyte: the page fails at its kind's limit with the main thread
// answering and memory bounded, the reader says the page did not come,
// nothing lands in the page cache, and the chapter opened again shows its
// real page.

#include <filesystem>
#include <optional>

#include "../reader/ReaderTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TransportBounds.h"
#include "foundation/NSBundle.h"
#include "net/FormEncoding.h"

namespace fs = std::filesystem;

namespace {

class ReaderTransportTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    startService();
  }
  void open(const std::string& description) {
    makeView(0);
    view->setBookId("1001");
    view->setChapterId("100101");
    view->showComicContent(description, false);
  }
  void close() {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    view->removeFromSuperview();
    view.reset();
    settle();
  }
  // The chapter's real description cut to its first page, that page's
  // picture replaced by `pictureUrl`, served as it stands by /test/raw.
  std::string descriptionWithPicture(const std::string& pictureUrl) {
    auto reply = service->get(DemoRole::Web, "/comic/desc/1001/100101.json");
    EXPECT_TRUE(reply.ok());
    Json description = Json::parse(reply.ok() ? reply->body : "{}", nullptr, false);
    EXPECT_TRUE(description.is_object() && description["page"].is_array() && !description["page"].empty());
    if (!description.is_object() || !description["page"].is_array() || description["page"].empty()) return "";
    Json first = description["page"][0];
    first["mobileImgUrl"] = pictureUrl;
    description["page"] = Json::array({first});
    description["header"]["pageNum"] = 1;
    return service->url(DemoRole::Web, "/test/raw?type=application/json&body=" + FormEncoding::escape(description.dump()));
  }
  static std::string pageCacheFile() {
    return (fs::path(NSStringAdditions::cachePath()) / "ComicImgCache" / "1001_100101_0").string();
  }
};

TEST_F(ReaderTransportTest, APagePictureThatDecodesToAGigabyteFailsAndReopeningShowsTheRealPage) {
  const std::string description = descriptionWithPicture(TransportBounds::bombPictureUrl(*service, "page"));
  ASSERT_FALSE(description.empty());
  OutsideBounds::reset();
  std::optional<FailureLineCheck::Capture> capture(std::in_place);
  open(description);
  ASSERT_TRUE(waitFor([] { return UIAlertView::topVisibleAlert() != nullptr; }, 60));
  // One line for each attempt at the page.
  EXPECT_FALSE(TransportBounds::failureLines(*capture, "page image", "longer than the limit").empty());
  capture.reset();
  EXPECT_EQ(UIAlertView::topVisibleAlert()->message(), NSBundle::mainBundle().localizedString("NetFailed"));
  TransportBounds::expectWithinBounds("a page picture as a gzip bomb");
  EXPECT_EQ(view->currtImage(), nullptr);
  EXPECT_FALSE(fs::exists(pageCacheFile()));
  close();

  open(descriptionUrl("1001", "100101"));
  ASSERT_TRUE(waitFor([&] { return view->currtImage() != nullptr; }));
  EXPECT_TRUE(fs::exists(pageCacheFile()));
  EXPECT_EQ(UIAlertView::topVisibleAlert(), nullptr);
}

}  // namespace
