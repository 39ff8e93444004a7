// The plaza tile on its own, with covers from the demo service: the
// placeholder, the picture and its fade (none from the cache), the failure
// image, the caption band that slides in once and is absent without a
// caption, and the tap that reports the tile.

#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "UIDriver.h"
#include "catalogue/store/StoreTileParts.h"
#include "common/ThemeManager.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "net/RemoteImageLoader.h"
#include "ui/UILabel.h"

namespace {

class Taps : public PlazaInteractiveDelegate {
 public:
  void PlazaInteractiveEvent(const std::string& id, int tag, int type) override {
    events.push_back(id + "/" + std::to_string(tag) + "/" + std::to_string(type));
  }
  std::vector<std::string> events;
};

class PlazaTilesTest : public DemoServiceTest<> {
 protected:
  PlazaInteractiveItemView::Ptr tile(const std::string& caption, const std::string& url, int type = 0) {
    return PlazaInteractiveItemView::initWithFrame(CGRectMake(1, 1, 158, 118), "id9", caption, url, type,
                                                   std::static_pointer_cast<PlazaInteractiveDelegate>(taps));
  }
  std::string coverUrl(const std::string& comicId) const {
    return service->url(DemoRole::Web, "/images/cover/" + comicId + ".jpg");
  }
  UIImage::Ptr cover(const PlazaInteractiveItemView::Ptr& view) const {
    return view->coverButton()->backgroundImageForState(UIControlStateNormal);
  }
  bool waitFor(const std::function<bool()>& done) { return clock.runUntil(done, 10); }

  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

TEST_F(PlazaTilesTest, PlaceholderThenPictureFadingInOnlyFromTheNetwork) {
  const std::string url = coverUrl("2003");
  RemoteImageLoader::shared().removeImageForURL(url);
  auto first = tile("名", url);
  EXPECT_EQ(first->coverImageName(), "bookstore_loading_s");
  EXPECT_EQ(cover(first), ThemeManager::sharedInstance().imageNamed("bookstore_loading_s"));
  ASSERT_TRUE(waitFor([&] { return !first->coverImageName(); }));
  ASSERT_TRUE(cover(first));
  EXPECT_GT(cover(first)->size().width, 0);
  EXPECT_TRUE(first->coverButton()->layer()->animationForKey(StoreTileParts::kOpacityAnimationKey));
  UIDriver::finishAnimations();

  auto second = tile("名", url);
  EXPECT_FALSE(second->coverImageName());  // at once, from the cache
  EXPECT_FALSE(second->coverButton()->layer()->animationForKey(StoreTileParts::kOpacityAnimationKey));
}

TEST_F(PlazaTilesTest, FailedOrMissingPictureShowsTheFailureImage) {
  auto failed = tile("名", service->url(DemoRole::Web, "/images/cover/no-such-comic.jpg"));
  ASSERT_TRUE(waitFor([&] { return failed->coverImageName() == std::optional<std::string>("bookstore_loading_s_failed"); }));
  EXPECT_EQ(cover(failed), ThemeManager::sharedInstance().imageNamed("bookstore_loading_s_failed"));
  // The failure image follows the theme.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  EXPECT_EQ(cover(failed), ThemeManager::sharedInstance().imageNamed("bookstore_loading_s_failed", ThemeManager::Night));
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);

  // No address: the placeholder stays and nothing is asked (loads that
  // other tiles left running are not this one's).
  const std::size_t pendingBefore = RemoteImageLoader::shared().pendingLoadCount();
  auto none = tile("名", "");
  EXPECT_EQ(RemoteImageLoader::shared().pendingLoadCount(), pendingBefore);
  EXPECT_EQ(none->coverImageName(), "bookstore_loading_s");
}

TEST_F(PlazaTilesTest, CaptionBandSlidesInOnceAsPlainText) {
  auto view = tile("<b>甲</b> &amp; 乙", "");
  auto band = view->showLabelView();
  ASSERT_TRUE(band);
  EXPECT_TRUE(view->clipsToBounds());
  EXPECT_EQ(band->frame().origin.y, 118);  // just below the clipped edge
  auto label = std::dynamic_pointer_cast<UILabel>(band->viewWithTag(PlazaInteractiveItemView::kCaptionLabelTag));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "甲 & 乙");
  EXPECT_EQ(label->frame(), CGRectMake(5, 0, 148, 19));

  view->showlableView(0);  // the seconds given are not used: the slide takes 1.0 s
  const auto keys = band->layer()->animationKeys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(band->layer()->animationForKey(keys.front())->duration(), 1.0);
  UIDriver::wait(1.1);
  EXPECT_EQ(band->frame().origin.y, 118 - 19);
  view->showlableView(0);
  EXPECT_TRUE(band->layer()->animationKeys().empty());
}

TEST_F(PlazaTilesTest, NoCaptionNoBand) {
  auto view = tile("", "");
  EXPECT_FALSE(view->showLabelView());
  view->showlableView(0);
  for (const auto& sub : view->subviews()) EXPECT_EQ(sub, view->coverButton());
}

TEST_F(PlazaTilesTest, TapReportsIdTagAndType) {
  auto view = tile("名", "");
  view->setTag(4);
  view->coverButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(taps->events, (std::vector<std::string>{"id9/4/0"}));
  taps.reset();  // the tile does not keep its delegate alive
  view->coverButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

}  // namespace
