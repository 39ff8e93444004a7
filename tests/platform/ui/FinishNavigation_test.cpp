/*
 * Checks that a navigation controller keeps its bar in step with its stack of view controllers.
 * Changes made on the controller must show up as bar items, and a back tap on the bar must travel
 * the other way and pop the controller. The same fixture covers how hiding the bar resizes the
 * content. Animated calls change the model first and leave view work for later, so the tests look
 * both before and after finishAnimations.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationItem.h"

namespace {

// Supplies titled controllers and a way to read the bar's items as plain strings, so a whole stack
// can be compared in one line.
class NavigationBarTest : public InteractionTest {
 protected:
  std::shared_ptr<UIViewController> make(const std::string& title) {
    auto c = std::make_shared<UIViewController>();
    c->setTitle(title);
    return c;
  }
  // Lists the titles from the root upward. The bar must already exist, since it is used without a
  // check.
  std::vector<std::string> barTitles(const UINavigationController::Ptr& nav) {
    std::vector<std::string> titles;
    for (const auto& item : nav->navigationBar()->items()) titles.push_back(item->title());
    return titles;
  }
};

TEST_F(NavigationBarTest, BarItemsFollowEveryChangeOfTheStack) {
  auto a = make("A"), b = make("B"), c = make("C");
  auto nav = UINavigationController::create(a);
  nav->pushViewController(b, false);  // before the view exists
  // Once the controller is in the window its bar exists, and it takes in both controllers pushed
  // so far.
  window->setRootViewController(nav);
  ASSERT_TRUE(nav->navigationBar());
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A", "B"}));

  nav->pushViewController(c, true);
  // The items change when the push is called, not when its animation ends.
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A", "B", "C"}));
  UIDriver::finishAnimations();
  ASSERT_TRUE(nav->navigationBar()->backButton());
  // The button carries the title of the controller beneath the top one, so with C on top it reads
  // B.
  EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "B");

  nav->popViewControllerAnimated(true);
  UIDriver::finishAnimations();
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A", "B"}));

  nav->pushViewController(c, false);
  // Two controllers go in one call. With a single item left there is nothing to go back to, hence
  // no back button.
  nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A"}));
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);

  // The whole stack is replaced: A moves from the root to the top, and C comes in beneath it.
  nav->setViewControllers({c, a}, false);
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"C", "A"}));
}

TEST_F(NavigationBarTest, BackTapOnTheBarPopsTheTopControllerOnce) {
  auto a = make("A"), b = make("B"), c = make("C");
  auto nav = UINavigationController::create(a);
  window->setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  // The controller is the bar's delegate, which is how a back tap reaches the stack.
  EXPECT_EQ(nav->navigationBar()->delegate(), nav);

  EXPECT_TRUE(nav->navigationBar()->simulateBackButtonTap());
  UIDriver::finishAnimations();
  EXPECT_EQ(nav->topViewController(), b);
  // Three controllers minus one. If the bar and the controller each popped for the same tap, only
  // one would be left.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(c->view()->superview(), nullptr);

  // Through the button itself, as a finger would.
  nav->navigationBar()->backButton()->simulateTap();
  UIDriver::finishAnimations();
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(barTitles(nav), (std::vector<std::string>{"A"}));
  // With only the root left the tap is refused and returns false.
  EXPECT_FALSE(nav->navigationBar()->simulateBackButtonTap());
}

TEST_F(NavigationBarTest, HidingTheBarGivesItsRoomToTheContent) {
  auto a = make("A");
  auto nav = UINavigationController::create(a);
  window->setRootViewController(nav);
  // The height is read from the view, so the checks hold for other window heights; the width of
  // 320 is fixed.
  const double height = nav->view()->bounds().size.height;
  EXPECT_EQ(a->view()->frame(), CGRectMake(0, 44, 320, height - 44));

  nav->setNavigationBarHidden(true, false);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ(a->view()->frame(), CGRectMake(0, 0, 320, height));

  // Animated: the model values change at once, the bar hides when it is out.
  nav->setNavigationBarHidden(false, false);
  // The bar was shown again just before, so that this animated hide has a real change to make.
  nav->setNavigationBarHidden(true, true);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_FALSE(nav->navigationBar()->isHidden());
  EXPECT_EQ(a->view()->frame(), CGRectMake(0, 0, 320, height));
  UIDriver::finishAnimations();
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  // After the slide the hidden bar's frame reads its normal place, not the spot outside the view
  // it moved to.
  EXPECT_EQ(nav->navigationBar()->frame(), CGRectMake(0, 0, 320, 44));

  // Showing again before an earlier slide ends leaves the bar shown.
  nav->setNavigationBarHidden(false, true);
  // The hide is overtaken by a show before it finishes. Its completion must respect the newer
  // state, or it would hide a bar that should be visible.
  nav->setNavigationBarHidden(true, true);
  nav->setNavigationBarHidden(false, true);
  UIDriver::finishAnimations();
  EXPECT_FALSE(nav->navigationBar()->isHidden());
  EXPECT_EQ(nav->navigationBar()->frame(), CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(a->view()->frame(), CGRectMake(0, 44, 320, height - 44));

  // A controller pushed while the bar is hidden gets the whole view.
  nav->setNavigationBarHidden(true, false);
  auto b = make("B");
  nav->pushViewController(b, false);
  // The hidden state belongs to the navigation controller, so it also applies to content added
  // later.
  EXPECT_EQ(b->view()->frame(), CGRectMake(0, 0, 320, height));
}

}  // namespace
