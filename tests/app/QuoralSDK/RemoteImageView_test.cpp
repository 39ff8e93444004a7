// Pictures from URLs in image views, loaded from the demo service: only the
// latest load of a view shows, a cancelled load runs no block, and a failed
// one leaves the old picture and no loading indicator behind.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"
#include "TestEnvironment.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIImageView.h"

namespace {

namespace RI = UIImageViewAsyncRemoteImage;

class RemoteImageViewTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started).release();
  }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override {
    KLTest::SetUp();
    ASSERT_NE(service, nullptr);
    RemoteImageLoader::shared().clearMemory();
    RemoteImageLoader::shared().clearDisk();
    old = UIImage::imageWithCGImage(CGImage::createFilled(4, 4, 0xFF0000FFu));
    view = UIImageView::create(CGRectMake(0, 0, 64, 48));
    view->setImage(old);
  }
  void TearDown() override {
    for (const auto& key : keys_) (void)service->get(DemoRole::Api, "/test/release?key=" + key);
    RemoteImageLoader::shared().clearMemory();
    KLTest::TearDown();
  }
  // A hold key of this test alone (a released key stays released).
  std::string key(const std::string& base) {
    keys_.push_back(base + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    return keys_.back();
  }
  std::string image(int seed, const std::string& hold = "") {
    return service->url(DemoRole::Api, "/test/image?seed=" + std::to_string(seed) + (hold.empty() ? "" : "&hold=" + hold));
  }
  int held(const std::string& key) {
    auto reply = service->get(DemoRole::Api, "/test/held?key=" + key);
    return reply.ok() ? std::stoi(reply->body) : -1;
  }
  void settle() { clock.runUntil([] { return RemoteImageLoader::shared().pendingLoadCount() == 0; }, 10); }

  static DemoService* service;
  std::vector<std::string> keys_;
  UIImage::Ptr old;
  UIImageView::Ptr view;
};
DemoService* RemoteImageViewTest::service = nullptr;

TEST_F(RemoteImageViewTest, TwoLoadsInARowShowOnlyTheSecondPicture) {
  int firstBlocks = 0;
  UIImage::Ptr second;
  bool secondFromCache = true;
  const std::string first = key("first");
  RI::setImageWithURL(view, image(1, first), 1, [&](const UIImage::Ptr&, bool) { ++firstBlocks; },
                      [&](const Error&) { ++firstBlocks; });
  ASSERT_TRUE(clock.runUntil([&] { return held(first) == 1; }));
  RI::setImageWithURL(view, image(2), 1, [&](const UIImage::Ptr& img, bool cached) {
    second = img;
    secondFromCache = cached;
  }, nullptr);
  EXPECT_EQ(view->image(), old);  // no placeholder: the old picture stays until the new one comes
  ASSERT_TRUE(clock.runUntil([&] { return second != nullptr; }));
  EXPECT_EQ(view->image(), second);
  EXPECT_FALSE(secondFromCache);

  (void)service->get(DemoRole::Api, "/test/release?key=" + first);
  settle();
  clock.advance(1);
  EXPECT_EQ(view->image(), second);
  EXPECT_EQ(firstBlocks, 0);
}

TEST_F(RemoteImageViewTest, CancelledLoadRunsNoBlockAndKeepsThePicture) {
  int blocks = 0;
  const std::string cancel = key("cancel");
  RI::setImageWithURL(view, image(3, cancel), [&](const UIImage::Ptr&, bool) { ++blocks; },
                      [&](const Error&) { ++blocks; });
  ASSERT_TRUE(clock.runUntil([&] { return held(cancel) == 1; }));
  RI::cancelCurrentImageLoad(view);
  (void)service->get(DemoRole::Api, "/test/release?key=" + cancel);
  settle();
  clock.advance(1);
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(view->image(), old);

  // No URL: nothing starts, no block runs.
  RI::setImageWithURL(view, "", 1, [&](const UIImage::Ptr&, bool) { ++blocks; }, [&](const Error&) { ++blocks; });
  EXPECT_EQ(RemoteImageLoader::shared().pendingLoadCount(), 0u);
  clock.advance(1);
  EXPECT_EQ(blocks, 0);
}

TEST_F(RemoteImageViewTest, FailureLeavesTheOldPictureAndNoIndicator) {
  bool failed = false;
  RI::setImageWithURL(view, service->url(DemoRole::Api, "/test/status?code=404"), 1, nullptr,
                      [&](const Error&) { failed = true; });
  ASSERT_TRUE(clock.runUntil([&] { return failed; }));
  EXPECT_EQ(view->image(), old);
  EXPECT_EQ(view->viewWithTag(RI::LoadingIndicatorTag), nullptr);
  EXPECT_TRUE(view->subviews().empty());

  // An indicator a caller put in goes when a picture arrives; a second call
  // for the same view answers from the cache.
  auto indicator = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  indicator->setTag(RI::LoadingIndicatorTag);
  view->addSubview(indicator);
  bool done = false;
  RI::setImageWithURL(view, image(4), 1, [&](const UIImage::Ptr&, bool) { done = true; }, nullptr);
  ASSERT_TRUE(clock.runUntil([&] { return done; }));
  EXPECT_EQ(indicator->superview(), nullptr);
  EXPECT_NE(view->image(), old);
  bool cached = false;
  RI::setImageWithURL(view, image(4), 1, [&](const UIImage::Ptr&, bool fromCache) { cached = fromCache; }, nullptr);
  EXPECT_TRUE(cached);
}

}  // namespace
