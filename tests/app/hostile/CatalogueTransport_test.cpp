// The store's lists (the senior grid, the ranking, a category's comics),
// the search results and the plaza against a reply served as a gzip bomb
// and one that trickles a byte a second, in the whole client: each request
// fails within its deadline, the screen says so, and its next try shows the
// real answer.

#include <tuple>

#include "../catalogue/store/SeniorTestSupport.h"
#include "HttpQueueIdle.h"
#include "ExtremeReplies.h"
#include "TransportBounds.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/store/StoreListParts.h"
#include "community/plaza/PlazaViewController.h"
#include "shell/UIBGNavigationController.h"

namespace {

using TransportBounds::Strain;

// Each value picks one entry of screen() and, through screenName, one part of the generated test
// names.
enum class CatalogueScreen { SeniorGrid, Ranking, Category, Search, Plaza };

const char* screenName(CatalogueScreen screen) {
  switch (screen) {
    case CatalogueScreen::SeniorGrid: return "SeniorGrid";
    case CatalogueScreen::Ranking: return "Ranking";
    case CatalogueScreen::Category: return "Category";
    case CatalogueScreen::Search: return "Search";
    case CatalogueScreen::Plaza: return "Plaza";
  }
  // Reached only by a value outside the enumerators. With no default label above, compilers can
  // warn when a new screen isn't handled.
  return "";
}
// GoogleTest finds this by argument-dependent lookup and prints the screen's name in failure
// messages, so it has to stay in the enum's namespace.
void PrintTo(CatalogueScreen screen, std::ostream* out) { *out << screenName(screen); }

// One scenario per screen, driven through the TransportBounds::Screen that screen() builds. A null
// delegate means that the client isn't launched yet, and the ask steps use this to tell a first
// try from a retry.
class CatalogueTransportTest : public SeniorTest,
                               public ::testing::WithParamInterface<std::tuple<CatalogueScreen, Strain>> {
 protected:
  void TearDown() override {
    // The rewrite is lifted first, and closeModal runs ahead of the base's TearDown because it
    // still needs the delegate and its navigation controller.
    TransportBounds::clearRewrite(*service);
    UIDriver::finishAnimations();
    closeModal();
    SeniorTest::TearDown();
  }
  void closeModal() {
    // Does nothing before a launch or with no modal up, so it can be called ahead of each attempt
    // as well as at the end.
    if (delegate && delegate->navController()->presentedViewController())
      delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    category.reset();
    search.reset();
  }
  bool failureShown() { return TransportBounds::failureNoticeShown(clock); }
  static bool errorViewOn(const UIViewController::Ptr& screen, int tag) {
    return screen && screen->view()->viewWithTag(tag) != nullptr;
  }
  // A pull of more than 44 points, released: the list asks again.
  static void pull(const std::shared_ptr<UITableView>& table) {
    // The drag points are offset by the scroll position to fall in the visible part: at offset 100
    // the finger goes from y = 160 to y = 320, a pull of 160 points.
    const double top = table->contentOffset().y;
    UIDriver::drag(table, {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    UIDriver::wait(0.3);
  }
  void waitUntilAnswered(const std::function<bool()>& requesting, double seconds) {
    // A request that outlasts the limit is recorded as a failure, but the step goes on, so the
    // screen's state is still checked afterwards.
    EXPECT_TRUE(clock.runUntil([&] { return !requesting(); }, seconds));
    UIDriver::finishAnimations();
  }
  // The senior column with its lists' first answers (unstrained: the
  // strain is set for other paths).
  void seniorShown() {
    // Launches at most once per test; later calls leave the column and its lists as they are.
    if (delegate) return;
    launch();
    UIDriver::tap(store()->topMenuBar()->buttonAtPosition(2));
    UIDriver::finishAnimations();
  }
  // A senior list: shown the first time, pulled afterwards.
  std::function<void(double)> askList(std::size_t index) {
    return [this, index](double seconds) {
      // Read before seniorShown, which launches the client and so would make each attempt look
      // like a retry.
      const bool first = !delegate;
      seniorShown();
      // Opening the column already asks for list 0, so a first try there needs no more. For the
      // ranking, list 0 has to settle before the tap on tag 1 switches lists.
      if (first && index > 0) {
        settle(list(0));
        tapTag(static_cast<long>(index));
        UIDriver::finishAnimations();
      } else if (!first) {
        pull(list(index)->tableView());
      }
      waitUntilAnswered([&] { return list(index)->isRequesting(); }, seconds);
    };
  }
  // Builds the description shared by the grid and the ranking: names and path, how to ask, how a
  // failure looks and how success looks. The index serves both as the list's position and as its
  // button's tag.
  TransportBounds::Screen listScreen(const std::string& name, const std::string& path, std::size_t index) {
    return {name, path, "senior list", askList(index),
            [this, index] {
              // The notice, and over a list that never came its error picture.
              return failureShown() &&
                     (list(index)->itemCount() > 0 || errorViewOn(list(index), StoreListParts::kErrorViewTag));
            },
            [this, index] {
              // Rows alone don't prove success, since a failed refresh can leave old rows in
              // place; the error picture must be gone too.
              return list(index)->itemCount() > 0 && !errorViewOn(list(index), StoreListParts::kErrorViewTag);
            }};
  }
  PlazaViewController::Ptr plaza() const {
    return root()->channelScreen<PlazaViewController>(MainViewController::Plaza);
  }

  // The steps work as a set: asking comes first, because it launches the client and creates the
  // controllers that the failure and success checks dereference.
  TransportBounds::Screen screen(CatalogueScreen which) {
    switch (which) {
      case CatalogueScreen::SeniorGrid: return listScreen("the senior grid", "/qz/all_cate/", 0);
      case CatalogueScreen::Ranking: return listScreen("the ranking", "/qz/r", 1);
      case CatalogueScreen::Category:
        return {"a category's comics", "/qz/con/", "category list",
                [this](double seconds) {
                  seniorShown();
                  settle(list(0));
                  // Each attempt opens the category afresh from the grid's first tile rather than
                  // pulling the old one. That is why its failure check expects no rows at all
                  // along with the error picture.
                  closeModal();
                  category = openCategory(tiles(list(0)).front());
                  // Leaves only this lambda. The checks that follow would still dereference
                  // category, so a null here matters beyond this step.
                  ASSERT_TRUE(category);
                  waitUntilAnswered([&] { return category->isRequesting(); }, seconds);
                },
                [this] {
                  return failureShown() && category->tableView()->numberOfRowsInSection(0) == 0 &&
                         errorViewOn(category, StoreListParts::kErrorViewTag);
                },
                [this] { return category->tableView()->numberOfRowsInSection(0) > 0; }};
      case CatalogueScreen::Search:
        return {"the search results", "/qz/s_c/", "search",
                [this](double seconds) {
                  if (!delegate) launch();
                  // Drops the results of the attempt before; the new controller then sends its own
                  // request, so a failed search must show no rows.
                  closeModal();
                  search = PlazaSearchResultController::initWithNibName("PlazaSearchResultController", "林晓");
                  delegate->navController()->presentModalViewController(
                      UIBGNavigationController::initWithRootViewController(search), false);
                  UIDriver::finishAnimations();
                  waitUntilAnswered([&] { return search->isRequesting(); }, seconds);
                },
                [this] {
                  return failureShown() && search->tableView()->numberOfRowsInSection(0) == 0 &&
                         errorViewOn(search, PlazaSearchResultController::kErrorBackgroundTag);
                },
                [this] {
                  return search->tableView()->numberOfRowsInSection(0) > 0 &&
                         !errorViewOn(search, PlazaSearchResultController::kErrorBackgroundTag);
                }};
      case CatalogueScreen::Plaza:
        return {"the plaza", "/qz/type_square/", "plaza items",
                [this](double seconds) {
                  if (!delegate) {
                    launch();
                    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(MainViewController::Plaza));
                    UIDriver::finishAnimations();
                    // The tap may return before the plaza's screen and table exist, and the wait
                    // below needs both.
                    ASSERT_TRUE(clock.runUntil([&] { return plaza() && plaza()->plazaTableView(); }));
                  } else {
                    // A retry refreshes the same screen, so rows from an earlier answer may
                    // remain; the failure check therefore accepts either rows or the error
                    // background beside the notice.
                    plaza()->performRefreshContent();
                  }
                  waitUntilAnswered([&] { return plaza()->plazaIsRequesting(); }, seconds);
                },
                [this] {
                  return failureShown() && (plaza()->plazaTableView()->numberOfRowsInSection(0) > 0 ||
                                            errorViewOn(plaza(), PlazaViewController::kBackgroundTag));
                },
                [this] {
                  return plaza()->plazaTableView()->numberOfRowsInSection(0) > 0 &&
                         !errorViewOn(plaza(), PlazaViewController::kBackgroundTag);
                }};
    }
    // Only a value outside the enumerators gets here; the cases above all return.
    return {};
  }

  // Held by the fixture so that the ask step can set them and the later checks read them.
  // closeModal empties both, so they're null until the next ask.
  BookStoreSeniorSortOfTwoController::Ptr category;
  PlazaSearchResultController::Ptr search;
};

TEST_P(CatalogueTransportTest, FailsWithinItsDeadlineAndARetryShowsTheRealReply) {
  const auto [which, strain] = GetParam();
  TransportBounds::runStrained(*service, screen(which), strain);
}

// Five screens by two strains make ten tests. Each name joins the screen's and the strain's names,
// because GoogleTest needs names that are unique within the suite.
INSTANTIATE_TEST_SUITE_P(Screens, CatalogueTransportTest,
                         ::testing::Combine(::testing::Values(CatalogueScreen::SeniorGrid, CatalogueScreen::Ranking,
                                                              CatalogueScreen::Category, CatalogueScreen::Search,
                                                              CatalogueScreen::Plaza),
                                            ::testing::Values(Strain::GzipBomb, Strain::Trickle)),
                         [](const auto& info) {
                           return std::string(screenName(std::get<0>(info.param))) +
                                  TransportBounds::strainName(std::get<1>(info.param));
                         });

// Replies that go to extremes all through.
class CatalogueExtremesTest : public CatalogueTransportTest {};

// Uses only the screen half of the parameter; the strain comes with the inherited fixture and is
// ignored here.
TEST_P(CatalogueExtremesTest, KeepTheListWithinBoundsAndShowingWhatItCan) {
  ExtremeReplies::runTable(*service, screen(std::get<0>(GetParam())), ExtremeReplies::Table::Content);
}

// A list near the data reply's limit: the main thread reads the reply and
// fills the list within the stretch bound.
TEST_P(CatalogueExtremesTest, ManyRecordsKeepTheListWithinBounds) {
  // The skip returns from the body before anything is launched, so four of the five screens run
  // this table. TearDown still follows, and closeModal copes with the null delegate.
  if (std::get<0>(GetParam()) == CatalogueScreen::Search) GTEST_SKIP() << "its records are keyed, not listed";
  ExtremeReplies::runTable(*service, screen(std::get<0>(GetParam())), ExtremeReplies::Table::ManyRecords);
}

// A single strain fills the inherited parameter's second half, giving one run per screen. The
// screen's name alone is then unique; a second strain here would produce duplicate names.
INSTANTIATE_TEST_SUITE_P(Lists, CatalogueExtremesTest,
                         ::testing::Combine(::testing::Values(CatalogueScreen::SeniorGrid, CatalogueScreen::Ranking,
                                                              CatalogueScreen::Category, CatalogueScreen::Search,
                                                              CatalogueScreen::Plaza),
                                            ::testing::Values(Strain::GzipBomb)),
                         [](const auto& info) { return std::string(screenName(std::get<0>(info.param))); });
}  // namespace
