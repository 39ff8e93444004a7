// The banner and the two tile kinds on their own: paging with dots and
// caption, a tile without a picture address, cached pictures without the
// fade, placeholders that follow the theme, the caption that slides once.

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "catalogue/store/BookStoreCustomPreviewView.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/BookStoreVerticalPreviewView.h"
#include "catalogue/store/StoreTileParts.h"
#include "ui/UILabel.h"

namespace {

// Records what the views report, in order of arrival. The tests compare the whole list, so a
// report that is missing, repeated or carries the wrong number fails just the same.
class Taps : public BookStoreSliderViewDelegate, public BookStoreCustomPreviewDelegate {
 public:
  void checkSliderImgViewEventByPos(int pos) override { pages.push_back(pos); }
  void checkCustomPreviewEventByTag(int tag) override { tiles.push_back(tag); }
  std::vector<int> pages;
  std::vector<int> tiles;
};

class StoreTilesTest : public StoreTest {
 protected:
  // Launching comes first because the helpers below add their views to the store's view. It
  // returns once the column list and the first column have been answered, though the covers may
  // still be loading.
  void SetUp() override {
    StoreTest::SetUp();
    launch();
    taps = std::make_shared<Taps>();
  }
  // A banner of the named items over the store (a sideways drag pages it
  // and leaves the root screen's channel swipe alone).
  BookStoreSliderView::Ptr banner(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<PageData>> items;
    for (const auto& name : names)
      items.push_back(std::make_shared<PageData>(PageData::sliderItem({{"comic_name", name}, {"clicktype", 2}})));
    auto slider = BookStoreSliderView::initByDelegate(std::static_pointer_cast<BookStoreSliderViewDelegate>(taps));
    slider->setScrollViewImageByImgArray(items);
    store()->view()->addSubview(slider);
    slider->setCenter(CGPointMake(160, 200));
    return slider;
  }
  BookStoreCustomPreviewView::Ptr landscapeTile(CGFloat x = 1) {
    auto tile = BookStoreCustomPreviewView::initWithFrame(CGRectMake(x, 100, 158, 118),
                                                          std::static_pointer_cast<BookStoreCustomPreviewDelegate>(taps));
    store()->view()->addSubview(tile);
    return tile;
  }
  // The address is built from the running demo service, so a cover fetched here can be counted by
  // coverRequests().
  std::string coverUrl(const std::string& comicId) const {
    return service->url(DemoRole::Web, "/images/cover/" + comicId + ".jpg");
  }
  // Counts the covers asked of the service by the whole program, the store's own tiles included,
  // since the list was last cleared.
  std::size_t coverRequests() { return Json::parse(serviceGet(DemoRole::Web, "/test/cover_requests")).size(); }

  std::shared_ptr<Taps> taps;
};

// Goes through the ways to change the page (drag, dots, a direct offset) and checks that offset,
// caption, dots and tap agree after each.
TEST_F(StoreTilesTest, BannerPagesWithDotsAndCaption) {
  // The second and third names carry markup and an escaped ampersand. The caption must show them
  // as plain text, "乙" and "丙&丁".
  auto slider = banner({"甲", "<b>乙</b>", "丙&amp;丁"});
  auto dots = slider->pageControlView();
  EXPECT_FALSE(dots->isHidden());
  EXPECT_EQ(dots->bounds().size.width, 48);
  EXPECT_EQ(slider->captionLabel()->text(), "甲");
  const int column = store()->curViewPos();
  for (int i = 0; i < 2; ++i) {
    // Points are in the scrolled content, where page i starts at 318 * i. The second drag
    // therefore runs from x = 568 to 358, the same 210 points to the left on screen as the first,
    // from 250 to 40.
    UIDriver::drag(slider->scrollView(), {CGPointMake(250 + 318 * i, 60)}, {CGPointMake(40 + 318 * i, 60)}, 8, 0.3, 0.1);
    UIDriver::wait(1);  // the page settles
    UIDriver::finishAnimations();
  }
  EXPECT_EQ(slider->scrollView()->contentOffset().x, 2 * 318);
  EXPECT_EQ(store()->curViewPos(), column);  // the drags were the banner's, not a channel swipe
  EXPECT_EQ(slider->captionLabel()->text(), "丙&丁");
  EXPECT_EQ(dots->currentPage(), 2);
  const auto active = ThemeManager::sharedInstance().imageNamed("pageControlActive.png");
  const auto inactive = ThemeManager::sharedInstance().imageNamed("pageControlInactive.png");
  ASSERT_EQ(dots->dots().size(), 3u);
  EXPECT_EQ(dots->dots()[2]->image(), active);
  EXPECT_EQ(dots->dots()[0]->image(), inactive);
  // This point is relative to the banner itself, which doesn't scroll, so x = 100 lies on
  // whichever page is showing, here page 2.
  UIDriver::tap(slider, CGPointMake(100, 60));
  EXPECT_EQ(taps->pages, (std::vector<int>{2}));

  // The dots move the pictures; the caption follows the scroll.
  dots->setCurrentPage(1);
  // Called directly, as setting currentPage is not relied on to move the pictures. No wait
  // follows, so the offset (1 * 318) and the caption must be right when it returns.
  slider->pageControl();
  EXPECT_EQ(slider->scrollView()->contentOffset().x, 318);
  EXPECT_EQ(slider->captionLabel()->text(), "乙");

  // A page beyond the items is not reported.
  slider->scrollView()->setContentOffset(CGPointMake(5 * 318, 0));
  // The offset of 1590 stands for page 5, while three items allow only 0 to 2. The list must still
  // hold just the earlier tap.
  slider->singleTapGestureRecognizer();
  EXPECT_EQ(taps->pages, (std::vector<int>{2}));

  auto single = banner({"甲"});
  EXPECT_TRUE(single->pageControlView()->isHidden());
}

TEST_F(StoreTilesTest, AFlickOnTheBannerPagesItAndLeavesTheColumn) {
  auto slider = banner({"甲", "乙", "丙"});
  const int column = store()->curViewPos();
  UIDriver::swipeFrom(slider->scrollView(), CGPointMake(200, 60), UISwipeGestureRecognizerDirectionLeft, 120);
  UIDriver::wait(1);  // the page settles
  UIDriver::finishAnimations();
  EXPECT_EQ(slider->scrollView()->contentOffset().x, 318) << "the banner pages";
  EXPECT_EQ(store()->curViewPos(), column) << "and the column stays";
  // The same flick beside the banner switches the column.
  UIDriver::swipeFrom(root()->view(), CGPointMake(160, 400), UISwipeGestureRecognizerDirectionLeft, 120);
  UIDriver::finishAnimations();
  EXPECT_NE(store()->curViewPos(), column);
}

TEST_F(StoreTilesTest, ATileWithoutAddressAsksNothing) {
  // The launched store's own tiles have asked for their covers first.
  ASSERT_TRUE(waitFor([&] { return picturesShown(store()->fristColumn()); }));
  // Clearing after the store's covers have arrived makes any later request this tile's own.
  serviceGet(DemoRole::Web, "/test/cover_requests/clear");
  auto tile = landscapeTile();
  tile->loadPreviewByImgUrl("", "名", -1);
  EXPECT_EQ(tile->buttonImgName(), "bookstore_loading_s_failed");
  EXPECT_EQ(tile->coverButton()->backgroundImageForState(UIControlStateNormal),
            ThemeManager::sharedInstance().imageNamed("bookstore_loading_s_failed"));
  // A request would reach the service only after the run loop turns, so the count is read after a
  // pause.
  UIDriver::wait(1);
  EXPECT_EQ(coverRequests(), 0u);
  // Its tap still reports its tag.
  tile->setTag(7);
  UIDriver::tap(tile->coverButton());
  EXPECT_EQ(taps->tiles, (std::vector<int>{7}));
}

TEST_F(StoreTilesTest, OnlyPicturesFromTheNetworkFadeIn) {
  const std::string url = coverUrl("2003");
  // The launched store may already have loaded this cover. A cached copy would fill the first tile
  // without a fade.
  RemoteImageLoader::shared().removeImageForURL(url);
  auto first = landscapeTile();
  first->loadPreviewByImgUrl(url, "名", 0);
  // An empty placeholder name means that the real picture is in place. The fade is checked before
  // finishAnimations(), which would end it.
  ASSERT_TRUE(waitFor([&] { return !first->buttonImgName(); }));
  EXPECT_TRUE(first->coverButton()->layer()->animationForKey(StoreTileParts::kOpacityAnimationKey));
  UIDriver::finishAnimations();
  auto second = BookStoreVerticalPreviewView::initWithFrame(CGRectMake(170, 100, 104, 140), {});
  store()->view()->addSubview(second);
  // The first tile's download has left the picture in the cache. The checks follow without running
  // the loop, so the cover must be set within this call.
  second->loadPreviewByImgUrl(url, "名", 0);
  EXPECT_FALSE(second->coverImgName());  // at once, from the cache
  EXPECT_FALSE(second->coverButton()->layer()->animationForKey(StoreTileParts::kOpacityAnimationKey));
}

// Compares a tile with a loaded cover to two that were never given an address and so keep their
// placeholders.
TEST_F(StoreTilesTest, PlaceholdersFollowTheThemeLoadedPicturesStay) {
  const std::string url = coverUrl("2004");
  auto loaded = landscapeTile();
  loaded->loadPreviewByImgUrl(url, "名", 0);
  ASSERT_TRUE(waitFor([&] { return !loaded->buttonImgName(); }));
  const auto picture = loaded->coverButton()->backgroundImageForState(UIControlStateNormal);
  auto waiting = landscapeTile(161);
  auto portrait = BookStoreVerticalPreviewView::initWithFrame(CGRectMake(1, 230, 104, 140), {});
  store()->view()->addSubview(portrait);
  // Switching to night and then back to day checks both directions, including that the loaded
  // cover remains the same image object throughout.
  for (int style : {ThemeManager::Night, ThemeManager::Day}) {
    ThemeManager::sharedInstance().setTheme(style);
    EXPECT_EQ(waiting->coverButton()->backgroundImageForState(UIControlStateNormal),
              ThemeManager::sharedInstance().imageNamed("bookstore_loading_s", style));
    EXPECT_EQ(portrait->coverButton()->backgroundImageForState(UIControlStateNormal),
              ThemeManager::sharedInstance().imageNamed("end_bookBg", style));
    EXPECT_TRUE(UIColor::isEqual(portrait->bookNameLbl()->textColor(), ThemeManager::sharedInstance().bookTitleTextColor()));
    EXPECT_EQ(loaded->coverButton()->backgroundImageForState(UIControlStateNormal), picture);
  }
}

// The tile is 118 high, so a caption at y = 118 is just out of sight. Sliding up by 19 brings it
// to y = 99, inside the tile.
TEST_F(StoreTilesTest, TheLandscapeCaptionSlidesOnce) {
  auto tile = landscapeTile();
  tile->loadPreviewByImgUrl("", "名", 0);
  EXPECT_EQ(tile->showLabView()->frame().origin.y, 118);  // below the clipped edge
  tile->showlableView(1.0);
  EXPECT_GT(tile->showLabView()->layer()->animationKeys().size(), 0u);
  // The first slide has to end here, or its animation would still be listed when the second call
  // is checked for adding none.
  UIDriver::finishAnimations();
  EXPECT_EQ(tile->showLabView()->frame().origin.y, 118 - 19);
  tile->showlableView(1.0);
  EXPECT_TRUE(tile->showLabView()->layer()->animationKeys().empty());
}

}  // namespace
