// A plaza tile that opens its address in the desktop's browser tells the
// user when no browser opens it: the browser program cannot start, or
// starts and finds no browser.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "../../ScreenshotSupport.h"
#include "../../shell/ShellTestSupport.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "foundation/NSBundle.h"
#include "services/URLOpener.h"
#include "widgets/BottomStatusBar.h"

namespace {

class PlazaBrowserNoticeTest : public ShellTest {};

TEST_F(PlazaBrowserNoticeTest, AnExternalTileTellsWhenNoBrowserOpensIt) {
  launch();
  root()->bottomNavBarVC()->setSelectedIndex(MainViewController::Plaza);
  UIDriver::finishAnimations();
  auto plaza = root()->channelScreen<PlazaViewController>(MainViewController::Plaza);
  ASSERT_TRUE(plaza);
  ASSERT_TRUE(clock.runUntil([&] { return plaza->plazaTableView() && !plaza->plazaIsRequesting(); }, 10));
  UIDriver::finishAnimations();

  // The desktop's browser program either ends as one that found no browser
  // does, or is not there to start at all: both are told the same way.
  struct Case {
    const char* what;
    bool programThere;
  };
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const Case& c : {Case{"no browser found", true}, Case{"no browser program", false}}) {
    SCOPED_TRACE(c.what);
    const auto bin = home() / c.what;
    std::filesystem::create_directories(bin);
    if (c.programThere) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
      ::chmod((bin / "xdg-open").c_str(), 0755);
    }
    setenv("PATH", bin.c_str(), 1);
    URLOpener::install(/*headless=*/false);

    // Item 4 of the sample plaza opens its address outside the program.
    constexpr int kExternalItem = 4;
    auto table = plaza->plazaTableView();
    table->setContentOffset(CGPointMake(0, (kExternalItem / 2) * PlazaViewController::kRowHeight));
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, kExternalItem / 2});
    ASSERT_TRUE(cell);
    PlazaInteractiveItemView::Ptr tile;
    for (const auto& sub : cell->contentView()->subviews())
      if (sub->tag() == kExternalItem) tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub);
    ASSERT_TRUE(tile);
    BottomStatusBar::shared()->resetForTesting();
    UIDriver::tap(tile->coverButton());
    EXPECT_TRUE(clock.runUntil([] {
      return BottomStatusBar::shared()->state() == BottomStatusBarError &&
             BottomStatusBar::shared()->text() == NSLocalizedString("OpenWebURLFailed");
    }));
    shootDayAndNight(screenshotFolder(home()), std::string("plaza-no-browser-") + (c.programThere ? "found" : "program"));
    setenv("PATH", savedPath.c_str(), 1);
    URLOpener::resetForTesting();
  }
}

}  // namespace
