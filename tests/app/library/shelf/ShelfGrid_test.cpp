// The shelf grid on the My Shelf page: slots, content height, the places of
// the import control and the login button, the offset after shrinking, the
// header snap, and which covers load their images from the demo service.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ShelfGridTestSupport.h"
#include "ui/CAAnimation.h"
#include "ui/CALayer.h"

namespace {

class ShelfGridLayoutTest : public ShelfGridTest {};

TEST_F(ShelfGridLayoutTest, SlotsContentHeightAndExtrasByCase) {
  struct Case {
    int entries;
    int hidden;  // of those, marked hidden
    bool loggedIn;
  };
  // The counts cover no row, one full row, a second row just begun and a third; {5, 1} shows 4
  // covers and so checks that a hidden comic leaves no gap.
  const Case cases[] = {{0, 0, false}, {0, 0, true}, {3, 0, false}, {3, 0, true},
                        {4, 0, false}, {4, 0, true}, {5, 1, false}, {7, 0, true}};
  const double band = UISearchBar::kDefaultHeight;
  for (const auto& c : cases) {
    SCOPED_TRACE("entries " + std::to_string(c.entries) + " hidden " + std::to_string(c.hidden) +
                 (c.loggedIn ? " logged in" : " logged out"));
    BookshelfManager::resetSharedManager();
    shelf()->deleteAllItemsAndNotifyChanged(false);
    if (c.loggedIn) logIn("71"); else logOut();
    for (int i = 0; i < c.entries; ++i) {
      auto item = addServer("90" + std::to_string(i), "Comic " + std::to_string(i), "");
      if (i < c.hidden) item.setIsHidden(true);
    }
    showPage();
    auto g = grid();
    const int shown = c.entries - c.hidden;
    ASSERT_EQ(static_cast<int>(g->bookCovers().size()), shown);

    // Slots: a 320-wide grid puts the controls at x -3.5, 99.5 and 202.5.
    const double xs[] = {-3.5, 99.5, 202.5};
    // Cover 4, for example, is column 1 of row 1: x is 99.5 and y is band + 3.5 + 136.5, or band +
    // 140.
    for (int i = 0; i < shown; ++i) {
      const CGPoint origin = g->bookCovers()[i]->frame().origin;
      EXPECT_DOUBLE_EQ(origin.x, xs[i % 3]) << "cover " << i;
      EXPECT_DOUBLE_EQ(origin.y, band + 3.5 + (i / 3) * 136.5) << "cover " << i;
    }

    // Rounds up: 3 covers give 5 / 3 = 1 row, 4 give 6 / 3 = 2, and none gives 0.
    const int rows = (shown + 2) / 3;
    const double H = g->bookCoverContainerVw()->bounds().size.height;
    // Logged out the fixed part is 47 points taller, 124 instead of 77, as the login button shows
    // then too. Seven comics logged in need 77 + 3 * 136.5 = 486.5; a shelf lower than the view is
    // raised to H, so that with the extra 10 + band it can still scroll.
    const double content = std::max((c.loggedIn ? 77 : 124) + rows * 136.5, H) + 10 + band;
    EXPECT_DOUBLE_EQ(g->bookCoverContainerVw()->contentSize().height, content);

    auto importControl = g->importControl();
    auto login = g->loginButton();
    ASSERT_EQ(importControl->superview(), g->bookCoverContainerVw());
    EXPECT_DOUBLE_EQ(importControl->frame().origin.x, (320 - importControl->frame().size.width) / 2);
    EXPECT_EQ(login->superview() != nullptr, !c.loggedIn);
    EXPECT_EQ(g->emptyImageView()->superview() != nullptr, shown == 0);
    // From the second row on, the controls follow the last cover downwards: 10 points, import
    // control, 10 points, login button.
    if (rows > 1) {
      const CGRect last = g->bookCovers().back()->frame();
      EXPECT_DOUBLE_EQ(importControl->frame().origin.y, CGRectGetMaxY(last) + 10);
      if (!c.loggedIn) {
        EXPECT_DOUBLE_EQ(login->frame().origin.y, CGRectGetMaxY(importControl->frame()) + 10);
      }
    } else {
      // With at most one row they are placed from the bottom instead: the lowest control ends 60
      // points above the end of the content, and logged out that is the login button, with the
      // import control 10 points above it.
      double v = content - 60;
      if (!c.loggedIn) {
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(login->frame()), v);
        v -= login->frame().size.height + 10;
      }
      EXPECT_DOUBLE_EQ(CGRectGetMaxY(importControl->frame()), v);
    }
    page.reset();
    window->setRootViewController(nullptr);
  }
}

TEST_F(ShelfGridLayoutTest, ShrinkingNeverLeavesTheOffsetBelow44) {
  logIn("72");
  for (int i = 0; i < 12; ++i) addServer("91" + std::to_string(i), "C", "");
  showPage();
  auto container = grid()->bookCoverContainerVw();
  struct Case {
    double offsetBefore;
    double expected;
  };
  // 12 entries (4 rows) shrink to 4 (2 rows): the content loses 2 × 136.5 minus what the window covers.
  const Case cases[] = {{0, 44}, {100, 44}, {-1, -1}};
  for (const auto& c : cases) {
    for (int i = 0; i < 12; ++i) shelf()->queryItemByComicId("91" + std::to_string(i)).setIsHidden(false);
    grid()->relayoutBookCoversAndDivides();
    const double tall = container->contentSize().height;
    // -1 marks the case that starts scrolled to the very bottom; that offset depends on the
    // window's height, so it is read from the container.
    const double offset = c.offsetBefore < 0 ? container->maximumContentOffset().y : c.offsetBefore;
    container->setContentOffset(CGPointMake(0, offset));
    for (int i = 0; i < 8; ++i) shelf()->queryItemByComicId("91" + std::to_string(i)).setIsHidden(true);
    grid()->relayoutDivides();
    const double shrunk = tall - container->contentSize().height;
    ASSERT_GT(shrunk, 0);
    // From the bottom the offset moves up by the height lost, but stops at 44. The case with
    // offset 0 shows that the same limit also lifts an offset that was lower.
    const double expected = c.expected < 0 ? std::max(44.0, offset - shrunk) : c.expected;
    EXPECT_DOUBLE_EQ(container->contentOffset().y, expected) << "offset before " << offset;
  }
}

TEST_F(ShelfGridLayoutTest, HeaderSnapsHiddenPastAThirdAndShownByTwoThirdsUncovered) {
  for (int i = 0; i < 12; ++i) addServer("92" + std::to_string(i), "C", "");
  showPage();
  auto container = grid()->bookCoverContainerVw();
  const double T = grid()->padding().top;
  ASSERT_EQ(T, 44);
  struct Case {
    double offset, expected;
  };
  // At 14.7 and 22 points the grid rolls back to 0, at 29.3 and 43 it goes on to 44. Offsets at or
  // outside the two ends stay where they are, such as -10 and 100.
  const Case cases[] = {{T / 3, 0}, {T / 2, 0}, {T * 2 / 3, T}, {T - 1, T}, {0, 0}, {T, T}, {-10, -10}, {100, 100}};
  for (const auto& c : cases) {
    container->setContentOffset(CGPointMake(0, c.offset));
    container->adjustContentOffsetWhileScrollDidStopped();
    clock.advance(1);
    EXPECT_DOUBLE_EQ(container->contentOffset().y, c.expected) << "stopped at " << c.offset;
  }
}

TEST_F(ShelfGridLayoutTest, OnlyVisibleCoversRequestImagesAndCachedOnesSkipTheFade) {
  // All 18 comics use one picture under 18 addresses, so the number of requests equals the number
  // of covers that load.
  for (int i = 0; i < 18; ++i) addServer("93" + std::to_string(i), "C", coverUrl("1001", std::to_string(i)));
  showPage();
  auto g = grid();
  const auto& covers = g->bookCovers();
  const double H = g->bookCoverContainerVw()->bounds().size.height;
  std::vector<std::string> expected;
  for (const auto& cover : covers) {
    // The page rests at offset 44, so 44 is taken off to get from content to view coordinates; a
    // cover counts as visible when its lower edge is at or below the top and its upper edge above
    // the bottom.
    const bool visible = CGRectGetMaxY(cover->frame()) - 44 >= 0 && CGRectGetMinY(cover->frame()) - 44 < H;
    EXPECT_EQ(cover->isCoverDisplayed(), visible);
    if (visible) expected.push_back(comicIdOf(cover->bookshelfItem()));
  }
  ASSERT_GT(expected.size(), 0u) << H;

  ASSERT_LT(expected.size(), covers.size());
  ASSERT_TRUE(clock.runUntil([&] {
    return std::none_of(covers.begin(), covers.end(), [](const auto& c) { return c->isCoverImageRequesting(); });
  }));
  EXPECT_EQ(coverRequests().size(), expected.size());
  for (const auto& cover : covers) {
    if (!cover->isCoverDisplayed()) {
      EXPECT_FALSE(cover->coverButton()->backgroundImageForState(0));
      continue;
    }
    EXPECT_FALSE(cover->coverImgName().has_value());
    ASSERT_TRUE(cover->coverButton()->backgroundImageForState(0));
    EXPECT_TRUE(cover->coverButton()->layer()->animationForKey("opacityAnimation")) << "fresh image fades in";
  }
  // Hidden and shown again: from the loader's cache, without the fade.
  auto first = covers.front();
  // The fade of the first load has to be over, or its animation could still be found on the layer
  // below and pass for a second fade.
  UIDriver::finishAnimations();
  first->hideCover();
  EXPECT_FALSE(first->coverButton()->backgroundImageForState(0));
  first->displayCover();
  ASSERT_TRUE(clock.runUntil([&] { return !first->isCoverImageRequesting(); }));
  EXPECT_FALSE(first->coverImgName().has_value());
  EXPECT_FALSE(first->coverButton()->layer()->animationForKey("opacityAnimation"));
  EXPECT_EQ(coverRequests().size(), expected.size()) << "no new request for a cached cover";

  // Scrolling to the bottom shows the rest, which then load.
  g->bookCoverContainerVw()->setContentOffset(g->bookCoverContainerVw()->maximumContentOffset());
  // Applies the new offset to the covers now, before they are checked.
  g->bookCoverContainerVw()->layoutIfNeeded();
  EXPECT_TRUE(covers.back()->isCoverDisplayed());
  EXPECT_FALSE(covers.front()->isCoverDisplayed());
}

TEST_F(ShelfGridLayoutTest, FailedAndEmptyCoversShowTheFailedPlaceholder) {
  struct Case {
    const char* what;
    std::string url;
    const char* placeholder;
  };
  const Case cases[] = {
      {"not found", service_->url(DemoRole::Web, "/images/cover/nosuch.jpg"), "end_bookBg_failed"},
      {"not an image", service_->url(DemoRole::Api, "/test/echo"), "end_bookBg_failed"},
      {"no address", "", "end_bookBg"},  // stays the loading placeholder
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The case text doubles as the comic's name, which finds the case again below: new comics go
    // on top, so the covers stand in reverse order.
    auto item = addServer("94" + std::to_string(i), cases[i].what, cases[i].url);
    if (cases[i].url.empty()) item.bookItem().setCoverUrl("");
  }
  showPage();
  ASSERT_TRUE(clock.runUntil([&] {
    int busy = 0;
    for (const auto& cover : grid()->bookCovers()) {
      // A cover without an address is left out of the count, so the wait ends even if it still
      // reports a request.
      busy += cover->isCoverImageRequesting() && !cover->bookshelfItem().bookItem().coverUrl().value_or("").empty();
    }
    return busy == 0;
  }));
  for (const auto& cover : grid()->bookCovers()) {
    const std::string name = cover->bookshelfItem().bookItem().name().value_or("");
    const auto it = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return name == c.what; });
    ASSERT_NE(it, std::end(cases));
    EXPECT_EQ(cover->coverImgName().value_or("<none>"), it->placeholder) << it->what;
    EXPECT_TRUE(cover->coverButton()->backgroundImageForState(0)) << it->what;
  }
}

}  // namespace
