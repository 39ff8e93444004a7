// The bars' theme images and the theme bundles: every navigation bar takes
// the active theme's bar image, the tab bar controller shows its plain image
// behind its bar, and every image the common kit names exists in both theme
// folders.

#include <gtest/gtest.h>

#include "CommonScreenTest.h"
#include "common/TabBarWithBGViewController.h"
#include "common/ThemeManager.h"
#include "common/UIAnimatedViewController.h"
#include "common/UINavigationBar+RemoveGradient.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "ui/UINavigationBar.h"

namespace {

class BarsAndBundlesTest : public CommonScreenTest {
 protected:
  void SetUp() override {
    CommonScreenTest::SetUp();
    UINavigationBarRemoveGradient::install();
  }
  static UIImage::Ptr themeImage(const std::string& name, int style) {
    // Appended in place: GCC 12 warns falsely (-Warray-bounds) on the
    // temporary strings of a chain of + here.
    std::string path = style == 0 ? DayThemeBundleName : NightThemeBundleName;
    path += '/';
    path += name;
    return UIImage::imageNamedIfPresent(path);
  }
};

TEST_F(BarsAndBundlesTest, BarTakesTheActiveThemesImageWhenAddedToAView) {
  for (int style : {ThemeManager::Night, ThemeManager::Day}) {
    ThemeManager::sharedInstance().setTheme(style);
    auto bar = UINavigationBar::create();
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetricsDefault), nullptr);
    window->addSubview(bar);
    auto image = bar->backgroundImageForBarMetrics(UIBarMetricsDefault);
    ASSERT_NE(image, nullptr) << style;
    EXPECT_EQ(image, themeImage("navbar_bg.jpg", style)) << style;
    EXPECT_FALSE(image->isPlaceholder());
  }
}

TEST_F(BarsAndBundlesTest, BarDrawsItsThemeImageInPlaceOfTheTint) {
  auto bar = UINavigationBar::create(CGRectMake(0, 0, 320, 44));
  auto context = CGContext::createImageContext(CGSizeMake(320, 44), true, 1);
  ASSERT_NE(context, nullptr);
  bar->drawLayer(*bar->layer(), context);
  // The day bar image is orange; the platform's own tint is a blue-grey.
  const RGBA8 pixel = context->makeImage()->pixelAt(160, 20);
  EXPECT_GT(pixel.r, 200);
  EXPECT_LT(pixel.b, 90);
}

TEST_F(BarsAndBundlesTest, EveryNamedImageExistsInBothThemes) {
  std::vector<std::string> names = {
      "navbar_bg.jpg",   "bottom_nav_bg", "web_vc_prev",       "web_vc_prev_disabled", "web_vc_next",
      "web_vc_next_disabled", "web_vc_stop", "web_vc_refresh", "share_cacel",          "bg",
      "cell_selected_bg", "data_requesting_bg", "refresh_header_arrow_icon",
  };
  for (int i = 0; i <= 10; ++i) names.push_back("data_requesting_icon_" + std::to_string(i));
  for (const auto& name : names) {
    auto day = themeImage(name, 0);
    auto night = themeImage(name, 1);
    ASSERT_NE(day, nullptr) << name;
    ASSERT_NE(night, nullptr) << name;
    EXPECT_EQ(day->size(), night->size()) << name;
    EXPECT_DOUBLE_EQ(day->scale(), 2) << name;
  }
  for (const char* plain : {"tabbar.png", "t_btn_left.png", "t_btn_right.png"}) {
    EXPECT_NE(UIImage::imageNamedIfPresent(plain), nullptr) << plain;
  }
}

TEST_F(BarsAndBundlesTest, TabBarControllerShowsItsPlainImageBehindTheBar) {
  auto tabs = TabBarWithBGViewController::create();
  auto first = std::make_shared<UIViewController>();
  first->setTitle("一");
  auto second = std::make_shared<UIViewController>();
  second->setTitle("二");
  tabs->setViewControllers({first, second});
  window->setRootViewController(tabs);

  auto bar = tabs->tabBar();
  ASSERT_FALSE(bar->subviews().empty());
  EXPECT_EQ(bar->subviews().front(), tabs->backgroundView());  // behind everything
  EXPECT_EQ(tabs->backgroundView()->frame(), bar->bounds());
  EXPECT_EQ(tabs->backgroundView()->image(), UIImage::imageNamedIfPresent("tabbar.png"));
  EXPECT_EQ(tabs->backgroundView()->contentMode(), UIViewContentModeScaleToFill);
  EXPECT_TRUE(tabs->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
  EXPECT_FALSE(tabs->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));

  // A tap on the second item shows the second screen.
  EXPECT_EQ(tabs->selectedViewController(), first);
  UIDriver::tap(bar->buttonAtIndex(1));
  EXPECT_EQ(tabs->selectedViewController(), second);
  EXPECT_EQ(bar->selectedItem(), tabs->tabBarItemForViewController(second));
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(second->view()->window(), window);
}

}  // namespace
