// The store's column reply and its banner picture served as gzip bodies
// that decode to a gigabyte: each fails at its kind's limit, with the main
// thread answering and memory bounded, caches nothing, and a pull to
// refresh afterwards shows the real reply.

#include <chrono>
#include <filesystem>
#include <optional>

#include "../catalogue/store/StoreTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TransportBounds.h"
#include "net/HttpRequestKind.h"

namespace fs = std::filesystem;

namespace {

class StoreTransportTest : public StoreTest {
 protected:
  void pullFirstColumn() {
    auto page = store()->fristColumn();
    const double top = page->tableView()->contentOffset().y;
    UIDriver::drag(page->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    UIDriver::wait(0.3);
  }
  // Pulls the first column and waits for its answer; answers the seconds it took.
  double refreshFirstColumn() {
    const auto started = std::chrono::steady_clock::now();
    pullFirstColumn();
    auto page = store()->fristColumn();
    EXPECT_TRUE(waitFor([&] { return !page->isRequesting(); }, HttpKindBounds::of(HttpRequestKind::Data).deadlineSeconds + 10));
    UIDriver::finishAnimations();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  bool noticeShown() {
    clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
    return NetworkFailedNotice::shared().isShowing();
  }
  // The banner of the first column, once its picture load has ended.
  std::shared_ptr<BookStoreSliderView> banner() {
    EXPECT_TRUE(waitFor([] { return RemoteImageLoader::shared().pendingLoadCount() == 0; }));
    UIDriver::finishAnimations();
    for (const auto& cell : store()->fristColumn()->tableView()->visibleCells()) {
      for (const auto& sub : cell->contentView()->subviews()) {
        if (auto slider = std::dynamic_pointer_cast<BookStoreSliderView>(sub)) return slider;
      }
    }
    return nullptr;
  }
  static bool showsItsPicture(const std::shared_ptr<BookStoreSliderView>& slider) {
    return slider && !slider->pictureViews().empty() && !slider->pictureViews().front()->isFollowingTheme();
  }
  static std::uintmax_t folderBytes(const std::string& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    }
    return total;
  }
};

TEST_F(StoreTransportTest, AColumnReplyThatDecodesToAGigabyteFailsAndARefreshShowsTheRealOne) {
  launch();
  auto page = store()->fristColumn();
  const long rows = page->rowCount();
  ASSERT_GT(rows, 0);

  TransportBounds::bombReplies(*service, "/qz/men/");
  OutsideBounds::reset();
  std::optional<FailureLineCheck::Capture> capture(std::in_place);
  const double seconds = refreshFirstColumn();
  EXPECT_EQ(TransportBounds::failureLines(*capture, "column page", "longer than the limit").size(), 1u);
  capture.reset();
  EXPECT_TRUE(noticeShown());
  EXPECT_LT(seconds, HttpKindBounds::of(HttpRequestKind::Data).deadlineSeconds);
  TransportBounds::expectWithinBounds("a column reply as a gzip bomb");
  EXPECT_EQ(page->rowCount(), rows);  // what was shown stays
  // Nothing of the bomb reached the reply cache (real replies are tens of KB).
  EXPECT_LT(folderBytes(NSStringAdditions::bookStoreCachePath()), 1u << 20);

  // A refresh once the service answers normally shows and caches the real reply.
  TransportBounds::clearRewrite(*service);
  fs::remove_all(NSStringAdditions::bookStoreCachePath());
  clock.advance(5);  // the notice has come and gone
  refreshFirstColumn();
  EXPECT_FALSE(noticeShown());
  EXPECT_EQ(page->rowCount(), rows);
  EXPECT_GT(folderBytes(NSStringAdditions::bookStoreCachePath()), 0u);
}

TEST_F(StoreTransportTest, ABannerPictureThatDecodesToAGigabyteIsNeitherShownNorCached) {
  launch();
  const std::string bomb = TransportBounds::bombPictureUrl(*service, "banner");
  HostileReplies::setRewrite(*service, "/qz/men/",
                             {"value", "/change_data/0/pic_s", "\"" + bomb + "\"", 0, "the banner as a gzip bomb"});
  OutsideBounds::reset();
  refreshFirstColumn();
  EXPECT_GE(std::stoul("0" + HostileReplies::serviceGet(*service, "/test/rewrite/applied")), 1u);
  const auto slider = banner();
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(showsItsPicture(slider));  // the placeholder says the picture did not come
  TransportBounds::expectWithinBounds("a banner picture as a gzip bomb");
  EXPECT_FALSE(fs::exists(RemoteImageLoader::shared().cachePathForURL(bomb)));
  EXPECT_LT(RemoteImageLoader::shared().diskSize(), static_cast<std::uint64_t>(HttpKindBounds::of(HttpRequestKind::Picture).maxBodyBytes));

  TransportBounds::clearRewrite(*service);
  refreshFirstColumn();
  EXPECT_TRUE(showsItsPicture(banner()));
}

}  // namespace
