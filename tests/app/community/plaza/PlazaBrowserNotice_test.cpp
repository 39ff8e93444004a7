// A plaza tile that opens its address in the desktop's browser tells the
// user when the browser program starts but finds no browser to open it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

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

  // The desktop's browser program, found first on the search path, ends as
  // one that found no browser does.
  const auto bin = home() / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
  ::chmod((bin / "xdg-open").c_str(), 0755);
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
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
  setenv("PATH", savedPath.c_str(), 1);
  URLOpener::resetForTesting();
}

}  // namespace
