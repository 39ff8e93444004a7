// The list widgets on a real table: the loading banner in its footer and top
// forms, and the pull-to-refresh header (arming, releasing, loading insets,
// finishing, theme changes).

#include <gtest/gtest.h>

#include "CommonScreenTest.h"
#include "ListScreen.h"
#include "common/DataRequestingViewController.h"
#include "common/RefreshTableHeaderView.h"
#include "common/ThemeManager.h"
#include "common/UIViewController+DataRequesting.h"
#include "foundation/NSBundle.h"

namespace {

namespace DR = UIViewControllerDataRequesting;

// Keeps one loaded ListScreen in the window. The helpers look up `screen` at each call, so a test
// may put a new screen in its place and go on using them.
class ListWidgetsTest : public CommonScreenTest {
 protected:
  void SetUp() override {
    CommonScreenTest::SetUp();
    screen = std::make_shared<ListScreen>();
    window->setRootViewController(screen);
    // Asking for the view makes sure it is loaded; until then the screen's table and header are
    // null.
    screen->view();
  }
  UIView::Ptr banner() { return DR::drVC(screen)->view(); }
  // Pulls the list to `y` with the finger down, then lets go.
  void releaseAt(CGFloat y) {
    // The offset has to change between the begin and the end of the drag: the header arms only
    // while the list is being dragged.
    auto& table = *screen->table;
    table.beginDragging();
    table.setContentOffset(CGPointMake(0, y));
    table.endDragging();
  }
  std::shared_ptr<ListScreen> screen;
};

// ---- loading banner ----

TEST_F(ListWidgetsTest, BannerShownTwiceAddsOnceAndHiddenTwiceHidesOnce) {
  EXPECT_FALSE(DR::isDataRequestingBannerVisible(screen));
  EXPECT_TRUE(banner()->isHidden());  // created hidden

  DR::displayBannerInTableViewFooter(screen, screen->table);
  EXPECT_TRUE(DR::isDataRequestingBannerVisible(screen));
  EXPECT_EQ(screen->table->tableFooterView(), banner());
  // Half alpha is a marker: finding it again after the second call shows that the banner was left
  // as it was.
  banner()->setAlpha(0.5);
  DR::displayBannerInTableViewFooter(screen, screen->table);  // already visible: nothing
  EXPECT_DOUBLE_EQ(banner()->alpha(), 0.5);
  EXPECT_EQ(screen->table->tableFooterView(), banner());

  DR::hideBanner(screen);
  EXPECT_FALSE(DR::isDataRequestingBannerVisible(screen));
  EXPECT_EQ(screen->table->tableFooterView(), nullptr);
  EXPECT_EQ(banner()->superview(), nullptr);
  // The banner is put under an unrelated view while hidden. A second hide that did its work again
  // would take it out of there.
  auto parking = UIView::create();
  parking->addSubview(banner());
  DR::hideBanner(screen);  // not visible: nothing
  EXPECT_EQ(banner()->superview(), parking);
}

// Visible does not mean on screen here: without a table the banner counts as visible although no
// view holds it.
TEST_F(ListWidgetsTest, FooterFormWithoutTableOnlyUnhides) {
  DR::displayBannerInTableViewFooter(screen, nullptr);
  EXPECT_TRUE(DR::isDataRequestingBannerVisible(screen));
  EXPECT_EQ(banner()->superview(), nullptr);
  EXPECT_EQ(screen->table->tableFooterView(), nullptr);
}

TEST_F(ListWidgetsTest, TopFormSlidesOverTheScrollViewAndBack) {
  DR::setIsDataRequestingBannerVisible(screen, true);
  DR::displayBannerWithScrollView(screen, screen->table);  // visible already: no second slide
  const CGFloat height = banner()->bounds().size.height;
  // The banner lies in the screen's view, not in the table, so it is no part of the content that
  // scrolls.
  EXPECT_EQ(banner()->superview(), screen->view());
  // Read before the clock moves: the frame holds the final place from the start of the slide.
  EXPECT_EQ(banner()->frame().origin.y, 0);
  clock.advance(0.3);
  EXPECT_TRUE(DR::isDataRequestingBannerVisible(screen));

  DR::hideBanner(screen);
  // This call arrives while the banner still counts as visible, so it is not the "not visible"
  // case of the footer test. The checks below show that the two calls together still end in one
  // clean removal.
  DR::hideBanner(screen);  // the first one is still sliding: the banner counts as visible
  clock.advance(0.31);
  UIDriver::finishAnimations();
  EXPECT_FALSE(DR::isDataRequestingBannerVisible(screen));
  EXPECT_EQ(banner()->superview(), nullptr);
  // Parked exactly one banner height above the top edge, where the next slide can start.
  EXPECT_EQ(banner()->frame().origin.y, -height);

  // With a scroll view: its top inset makes room for the banner.
  auto fresh = std::make_shared<ListScreen>();
  // Nobody asks this screen for its view, yet its table is used in the next line: becoming the
  // root controller must have loaded it.
  window->setRootViewController(fresh);
  DR::displayBannerWithScrollView(fresh, fresh->table);
  EXPECT_EQ(fresh->table->contentInset().top, DR::drVC(fresh)->view()->bounds().size.height);
  // Switching the flag off undoes the display call as well, including the inset that it gave the
  // table.
  DR::setIsDataRequestingBannerVisible(fresh, false);
  UIDriver::finishAnimations();
  EXPECT_EQ(fresh->table->contentInset().top, 0);
  EXPECT_TRUE(DR::drVC(fresh)->view()->isHidden());
}

TEST_F(ListWidgetsTest, VisibleBannerFollowsAThemeChangeAtOnce) {
  DR::displayBannerInTableViewFooter(screen, screen->table);
  auto controller = DR::drVC(screen);
  auto& theme = ThemeManager::sharedInstance();
  // Reads the first frame anew at each call, because a theme change puts other images into the
  // icon view; a stored image would still be the day one.
  auto frame0 = [&] { return controller->iconVw()->animationImages().at(0); };
  EXPECT_EQ(frame0(), theme.imageNamed("data_requesting_icon_0"));
  EXPECT_EQ(controller->iconVw()->animationImages().size(), 11u);
  EXPECT_TRUE(controller->iconVw()->isAnimating());
  EXPECT_DOUBLE_EQ(controller->iconVw()->animationDuration(), 0.6);
  // Kept to prove a real change: the comparison with the theme's current image alone would also
  // pass if both themes gave the same picture.
  const auto dayBackground = banner()->backgroundColor()->patternImage();

  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(frame0(), theme.imageNamed("data_requesting_icon_0"));
  EXPECT_NE(banner()->backgroundColor()->patternImage(), dayBackground);
  EXPECT_EQ(banner()->backgroundColor()->patternImage(), theme.imageNamed("data_requesting_bg"));
  EXPECT_TRUE(UIColor::isEqual(controller->loadingTipLbl()->textColor(), theme.refreshViewTextColor()));
  EXPECT_FALSE(controller->loadingTipLbl()->text().empty());
}

TEST_F(ListWidgetsTest, BannerAndDefaultHeaderGoWithTheScreen) {
  auto other = std::make_shared<ListScreen>();
  // Only weak pointers are held, since a strong one would keep the banner and header alive after
  // the screen and hide a leak. The temporaries returned by the calls are gone by the end of each
  // statement.
  std::weak_ptr<DataRequestingViewController> weakBanner = DR::drVC(other);
  std::weak_ptr<RefreshTableHeaderView> weakHeader = DR::refreshHeader(other);
  EXPECT_EQ(DR::drVC(other), weakBanner.lock());  // kept, not made again
  EXPECT_EQ(DR::refreshHeader(other), weakHeader.lock());
  // This header has an empty frame, so it is not the one that ListScreen places above its rows in
  // viewDidLoad.
  EXPECT_EQ(weakHeader.lock()->frame(), CGRectZero);
  other.reset();
  EXPECT_TRUE(weakBanner.expired());
  EXPECT_TRUE(weakHeader.expired());
}

// ---- pull-to-refresh header ----

TEST_F(ListWidgetsTest, HeaderLiesAboveTheContentAndStartsNormal) {
  auto header = screen->header;
  EXPECT_EQ(screen->table->viewWithTag(RefreshTableHeaderViewTag), header);
  EXPECT_EQ(header->state(), RefreshTableHeaderView::Normal);
  EXPECT_EQ(header->statusLabel()->text(), NSLocalizedString("Pull down to refresh..."));
  EXPECT_NE(header->statusLabel()->text(), "Pull down to refresh...");  // the key has a text
  const CGFloat t = header->bounds().size.height;
  // Label and arrow are measured from the header's bottom edge, the part that a pull uncovers
  // first. With a header 460 high both start at 416 and end at the first row.
  EXPECT_EQ(header->statusLabel()->frame(), CGRectMake(0, t - 44, 320, 44));
  EXPECT_EQ(header->arrowImage()->frame(), CGRectMake(60, t - 44, 40, 44));
  EXPECT_FALSE(header->arrowImage()->isHidden());
  EXPECT_NE(header->arrowImage()->contents(), nullptr);
}

// The mark itself counts: -44 refreshes and -43.5 does not. The row at -60 is far enough, so only
// the loading flag can stop it.
TEST_F(ListWidgetsTest, ReleaseRefreshesOnlyFromFortyFourPointsWhileNotLoading) {
  struct Case {
    CGFloat y;
    bool loading;
    int refreshes;
  } cases[] = {
      {-44, false, 1}, {-43.5, false, 0}, {-80, false, 1}, {-60, true, 0}, {-10, false, 0}, {30, false, 0},
  };
  for (const auto& c : cases) {
    // A new screen for each row, so that neither the refresh count nor the header's state carries
    // over from the row before.
    screen = std::make_shared<ListScreen>();
    window->setRootViewController(screen);
    screen->view();
    screen->loading = c.loading;
    releaseAt(c.y);
    EXPECT_EQ(screen->refreshes, 0) << c.y;  // never at the release itself
    // The two steps close in on the 0.2 s delay: nothing yet at 0.19, the delegate told by 0.21.
    clock.advance(0.19);
    EXPECT_EQ(screen->refreshes, 0) << c.y;
    clock.advance(0.02);
    EXPECT_EQ(screen->refreshes, c.refreshes) << c.y;
    EXPECT_EQ(screen->header->state(), c.refreshes ? RefreshTableHeaderView::Loading : RefreshTableHeaderView::Normal)
        << c.y;
  }
}

TEST_F(ListWidgetsTest, DraggingArmsAndDisarmsTheHeader) {
  auto& table = *screen->table;
  auto header = screen->header;
  // One drag covers the next three moves, so the header can change its mind as often as the finger
  // crosses the mark before letting go.
  table.beginDragging();
  table.setContentOffset(CGPointMake(0, -50));
  EXPECT_EQ(header->state(), RefreshTableHeaderView::Pulling);
  EXPECT_EQ(header->statusLabel()->text(), NSLocalizedString("Release to refresh..."));
  table.setContentOffset(CGPointMake(0, -20));
  EXPECT_EQ(header->state(), RefreshTableHeaderView::Normal);
  // The screen says it loads: no arming.
  screen->loading = true;
  // Further than the -50 that armed it above, so the answer from the screen is all that keeps the
  // header normal.
  table.setContentOffset(CGPointMake(0, -70));
  EXPECT_EQ(header->state(), RefreshTableHeaderView::Normal);
  table.endDragging();
  // Not dragging: scrolling past the mark arms nothing.
  screen->loading = false;
  table.setContentOffset(CGPointMake(0, -70));
  EXPECT_EQ(header->state(), RefreshTableHeaderView::Normal);
}

TEST_F(ListWidgetsTest, DriverPullRefreshesAfterTheAnimation) {
  auto& table = *screen->table;
  // The finger travels 230 points down, from 100 to 330, enough to bring the list past the mark of
  // 44.
  UIDriver::drag(screen->table, {CGPointMake(160, 100)}, {CGPointMake(160, 330)}, 10, 0.2);
  // Proves that the drag ended on this table; otherwise the zero refreshes below could just mean
  // that the touch missed it.
  ASSERT_EQ(screen->endDraggings, 1);
  EXPECT_EQ(screen->refreshes, 0);
  // The state changes at the release, ahead of the delegate call that follows 0.2 s later.
  EXPECT_EQ(screen->header->state(), RefreshTableHeaderView::Loading);
  clock.advance(0.2);
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_TRUE(screen->header->activityView()->isAnimating());
  EXPECT_TRUE(screen->header->arrowImage()->isHidden());

  // The same pull while the screen loads does nothing.
  screen->header->notifyDataSourceDidFinishedLoading(table);
  // Gives the inset time to go, so the second pull starts from a list at rest.
  clock.advance(1);
  screen->loading = true;
  UIDriver::drag(screen->table, {CGPointMake(160, 100)}, {CGPointMake(160, 330)}, 10, 0.2);
  // The second drag did reach the table, so the unchanged refresh count is the work of the loading
  // flag.
  ASSERT_EQ(screen->endDraggings, 2);
  clock.advance(1);
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_EQ(screen->header->state(), RefreshTableHeaderView::Normal);
}

TEST_F(ListWidgetsTest, LoadingKeepsTheInsetThatShowsTheHeader) {
  auto& table = *screen->table;
  screen->header->becomeRefreshState(table);
  EXPECT_EQ(table.contentOffset().y, -44);
  EXPECT_EQ(table.contentInset().top, 44);
  EXPECT_EQ(screen->refreshes, 0);  // from code the delegate is not told
  struct Case {
    CGFloat y;
    CGFloat top;
  } cases[] = {{100, 0}, {-20, 20}, {-80, 44}, {0, 0}, {-44, 44}};
  for (const auto& c : cases) {
    // The inset is worked out anew from each offset. The last row returns from 0 to 44, and that
    // is the inset the finishing checks below start from.
    table.setContentOffset(CGPointMake(0, c.y));
    EXPECT_EQ(table.contentInset().top, c.top) << c.y;
    EXPECT_EQ(table.contentInset().bottom, 0) << c.y;
  }

  // Finishing: normal at once, the inset goes after 0.2 s.
  screen->header->notifyDataSourceDidFinishedLoading(table);
  EXPECT_EQ(screen->header->state(), RefreshTableHeaderView::Normal);
  EXPECT_EQ(table.contentInset().top, 44);
  clock.advance(0.19);
  EXPECT_EQ(table.contentInset().top, 44);
  clock.advance(0.4);
  EXPECT_EQ(table.contentInset().top, 0);
}

// After loading the header slides out of sight (a page sliding in, the
// launch fade): the pull prompt shows only once a finger pulls again.
TEST_F(ListWidgetsTest, ThePullPromptShowsOnlyWhenPulled) {
  auto& table = *screen->table;
  auto header = screen->header;
  header->becomeRefreshState(table);
  UIDriver::finishAnimations();
  header->notifyDataSourceDidFinishedLoading(table);
  for (double t : {0.0, 0.1, 0.3}) {
    clock.advance(t > 0 ? 0.1 : 0);
    SCOPED_TRACE(t);
    // Either way out is fine, a hidden label or one with another text: what must not be seen is
    // the pull prompt.
    EXPECT_TRUE(header->statusLabel()->isHidden() || header->statusLabel()->text() != NSLocalizedString("Pull down to refresh..."));
    EXPECT_TRUE(header->arrowImage()->isHidden());
  }
  clock.advance(1);
  UIDriver::finishAnimations();
  EXPECT_EQ(table.contentInset().top, 0);
  // Out of sight it is ready again for the next pull.
  EXPECT_FALSE(header->statusLabel()->isHidden());
  EXPECT_EQ(header->statusLabel()->text(), NSLocalizedString("Pull down to refresh..."));

  // A pull during the slide away brings the prompt back at once.
  header->becomeRefreshState(table);
  UIDriver::finishAnimations();
  header->notifyDataSourceDidFinishedLoading(table);
  // Without this the checks after the pull would prove nothing, as the label might have been
  // visible all along.
  ASSERT_TRUE(header->statusLabel()->isHidden());
  table.beginDragging();
  // Only 30 points, short of the mark: the prompt returns with any pull, not just with one that
  // arms the header.
  table.setContentOffset(CGPointMake(0, -30));
  EXPECT_FALSE(header->statusLabel()->isHidden());
  EXPECT_FALSE(header->arrowImage()->isHidden());
  table.endDragging();
}

TEST_F(ListWidgetsTest, HeaderFollowsAThemeChangeAndKeepsItsActivityRunning) {
  auto header = screen->header;
  auto& theme = ThemeManager::sharedInstance();
  header->becomeRefreshState(*screen->table);
  // The activity must be running before the switch, because the point is that new images do not
  // stop it.
  ASSERT_TRUE(header->activityView()->isAnimating());
  const auto dayArrow = header->arrowImage()->contents();

  theme.setTheme(ThemeManager::Night);
  EXPECT_TRUE(header->activityView()->isAnimating());
  EXPECT_EQ(header->activityView()->animationImages().at(3), theme.imageNamed("data_requesting_icon_3"));
  EXPECT_NE(header->arrowImage()->contents(), dayArrow);
  // The arrow is a layer-style content, a bitmap rather than a UIImage, hence the comparison with
  // the theme image's CGImage.
  EXPECT_EQ(header->arrowImage()->contents(), theme.imageNamed("refresh_header_arrow_icon")->CGImage());
  EXPECT_TRUE(UIColor::isEqual(header->statusLabel()->textColor(), theme.refreshViewTextColor()));
}

}  // namespace
