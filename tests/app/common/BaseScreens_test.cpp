// The base screens: one animated modal transition at a time across the
// program, the sink and grow animations, the title label and page-view
// reports under the screen's class name.

#include <fstream>

#include <gtest/gtest.h>

#include "CommonScreenTest.h"
#include "common/ModalAnimationFlag.h"
#include "common/StatisticsViewController.h"
#include "common/ThemeManager.h"
#include "common/UIAnimatedViewController.h"
#include "foundation/Dispatch.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"

namespace {

class ReportedScreen : public StatisticsViewController {
 public:
  std::string className() const override { return "ReportedScreen"; }
};

class BaseScreensTest : public CommonScreenTest {
 protected:
  void SetUp() override {
    CommonScreenTest::SetUp();
    root = std::make_shared<UIAnimatedViewController>();
    window->setRootViewController(root);
  }
  // Whether the controller's view layer runs an animation under `key`.
  static bool hasAnimation(const UIViewController::Ptr& c, const char* key) {
    return c->isViewLoaded() && c->view()->layer()->animationForKey(key) != nullptr;
  }
  std::shared_ptr<UIAnimatedViewController> root;
};

TEST_F(BaseScreensTest, AnimatedPresentationsRunOneAtATime) {
  auto first = std::make_shared<UIAnimatedViewController>();
  auto second = std::make_shared<UIAnimatedViewController>();
  const double start = clock.now();

  root->presentModalViewController(first, true);
  EXPECT_TRUE(ModalAnimationFlag::isSet());
  EXPECT_TRUE(hasAnimation(root, "sink"));
  EXPECT_TRUE(hasAnimation(first, "blowup"));
  EXPECT_DOUBLE_EQ(clock.now(), start);  // the first one does not wait

  // Requested at once, the second one starts only when the first one's
  // 0.75 s have passed.
  first->presentModalViewController(second, true);
  EXPECT_NEAR(clock.now() - start, ModalAnimationFlag::kHoldSeconds, 1e-9);
  EXPECT_TRUE(hasAnimation(second, "blowup"));
  EXPECT_EQ(first->presentedViewController(), second);

  clock.advance(1);
  EXPECT_FALSE(ModalAnimationFlag::isSet());
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(hasAnimation(second, "blowup"));  // removed when finished
}

TEST_F(BaseScreensTest, PresentationWithoutAnimationNeitherWaitsNorSetsTheFlag) {
  auto plain = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(plain, false);
  EXPECT_FALSE(ModalAnimationFlag::isSet());
  EXPECT_FALSE(hasAnimation(root, "sink"));
  EXPECT_TRUE(plain->isVisible());
  root->dismissModalViewControllerAnimated(false);

  // While an animated one holds the flag, a plain one goes through at once.
  auto animated = std::make_shared<UIAnimatedViewController>();
  auto over = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(animated, true);
  const double start = clock.now();
  animated->presentModalViewController(over, false);
  EXPECT_DOUBLE_EQ(clock.now(), start);
  EXPECT_EQ(animated->presentedViewController(), over);
  EXPECT_FALSE(hasAnimation(over, "blowup"));
}

TEST_F(BaseScreensTest, TransitionsWithNothingToDoNeitherWaitNorHoldTheFlag) {
  // Nothing presented: an animated dismissal has nothing to animate.
  root->dismissModalViewControllerAnimated(true);
  EXPECT_FALSE(ModalAnimationFlag::isSet());
  EXPECT_FALSE(hasAnimation(root, "sink"));

  // A screen already shown cannot be presented again.
  auto shown = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(shown, true);
  clock.advance(1);
  auto other = std::make_shared<UIAnimatedViewController>();
  const double start = clock.now();
  other->presentModalViewController(shown, true);
  EXPECT_DOUBLE_EQ(clock.now(), start);
  EXPECT_FALSE(ModalAnimationFlag::isSet());
  EXPECT_EQ(root->presentedViewController(), shown);
}

TEST_F(BaseScreensTest, TransitionAskedForInsideAMainQueueBlockStillCompletes) {
  auto first = std::make_shared<UIAnimatedViewController>();
  auto second = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(first, true);
  const double start = clock.now();
  bool returned = false;
  // The clearing of the flag is main-queue work too: the wait inside this
  // block must run it rather than hang.
  Dispatch::asyncMain([&] {
    first->presentModalViewController(second, true);
    returned = true;
  });
  clock.drain();
  ASSERT_TRUE(returned);
  EXPECT_NEAR(clock.now() - start, ModalAnimationFlag::kHoldSeconds, 1e-9);
  clock.advance(1);
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(ModalAnimationFlag::isSet());

  // A dismissal asked for the same way completes as well.
  bool dismissed = false;
  first->presentModalViewController(std::make_shared<UIAnimatedViewController>(), false);
  second->dismissViewControllerAnimated(true, [&] { dismissed = true; });
  Dispatch::asyncMain([&] { root->dismissModalViewControllerAnimated(true); });
  clock.drain();
  clock.advance(1);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(BaseScreensTest, DismissalGrowsTheUncoveredScreenBack) {
  auto shown = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(shown, true);
  clock.advance(1);
  shown->dismissModalViewControllerAnimated(true);
  ASSERT_TRUE(hasAnimation(root, "sink"));

  struct Case {
    double at;  // seconds after the dismissal began
    double scale;
    double opacity;
  } cases[] = {
      {0.0, 0.9, 0.5}, {0.175, 0.965, 0.625}, {0.35, 1.03, 0.75}, {0.525, 1.015, 0.875}, {0.8, 1.0, 1.0},
  };
  double elapsed = 0;
  for (const auto& c : cases) {
    clock.advance(c.at - elapsed);
    elapsed = c.at;
    auto presentation = root->view()->layer()->presentationLayer();
    EXPECT_NEAR(presentation->transform().m11, c.scale, 1e-6) << "at " << c.at;
    EXPECT_NEAR(presentation->transform().m22, c.scale, 1e-6) << "at " << c.at;
    EXPECT_NEAR(presentation->opacity(), c.opacity, 1e-6) << "at " << c.at;
  }
  EXPECT_FALSE(hasAnimation(root, "sink"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(BaseScreensTest, PresentationSinksThePresenterAndRaisesThePresented) {
  auto shown = std::make_shared<UIAnimatedViewController>();
  root->presentModalViewController(shown, true);
  const double h = shown->view()->bounds().size.height;
  const CGPoint rest = shown->view()->center();  // below the status bar
  auto at = [&](const UIViewController::Ptr& c) { return c->view()->layer()->presentationLayer(); };
  // At the start the presented screen stands one height below its place.
  EXPECT_NEAR(at(shown)->position().y, rest.y + h, 1e-3);
  EXPECT_NEAR(at(root)->transform().m11, 1.0, 1e-6);
  // Half-way through its 0.6 s it is at the overshoot, 5 % of its height
  // above its place.
  clock.advance(0.3);
  EXPECT_NEAR(at(shown)->position().y, rest.y - 0.05 * h, 1e-3);
  EXPECT_NEAR(at(shown)->position().x, rest.x, 1e-3);
  clock.advance(0.05);
  EXPECT_NEAR(at(root)->transform().m11, 0.95, 1e-6);
  EXPECT_NEAR(at(root)->opacity(), 0.75, 1e-6);
  clock.advance(0.3);
  EXPECT_NEAR(at(shown)->position().y, rest.y, 1e-3);
}

TEST_F(BaseScreensTest, OpeningAndClosingReportsOnePageViewUnderTheClassName) {
  auto screen = std::make_shared<ReportedScreen>();
  root->presentModalViewController(screen, true);
  clock.advance(2);
  screen->dismissModalViewControllerAnimated(true);
  clock.advance(1);

  std::ifstream log(Analytics::logPath());
  std::vector<Json> pages;
  for (std::string line; std::getline(log, line);) {
    auto entry = Json::parse(line, nullptr, false);
    if (entry.is_object() && entry.value("type", "") == "page") pages.push_back(entry);
  }
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "ReportedScreen");
  // From the start of the presentation to the start of the dismissal.
  EXPECT_NEAR(pages[0]["duration"].get<double>(), 2.0, 1e-6);
}

TEST_F(BaseScreensTest, TitleLabelIsNewEachTimeAndKeepsItsGreyInEveryTheme) {
  auto screen = std::make_shared<UIAnimatedViewController>();
  screen->setTitle("书架");
  auto first = std::dynamic_pointer_cast<UILabel>(screen->navigationItem()->titleView());
  ASSERT_NE(first, nullptr);
  screen->setTitle("设置");
  auto second = std::dynamic_pointer_cast<UILabel>(screen->navigationItem()->titleView());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->text(), "设置");
  EXPECT_EQ(screen->title(), "");  // the controller's own title is not set
  EXPECT_GT(second->bounds().size.width, 0);

  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  const auto grey = UIColor::colorWithRGBA(241 / 255.0, 241 / 255.0, 241 / 255.0, 1);
  EXPECT_TRUE(UIColor::isEqual(second->textColor(), grey));
  EXPECT_TRUE(UIColor::isEqual(second->shadowColor(), UIColor::blackColor()));
  EXPECT_EQ(second->shadowOffset(), CGSizeMake(0, -1));
}

}  // namespace
