// A headless day-and-night picture of the plaza grid with its covers loaded
// and captions slid in, for the developer to look at ($KL_SCREENS_DIR).

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "../../shell/ShellTestSupport.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "community/plaza/PlazaViewController.h"

namespace {

class PlazaScreenshotTest : public ShellTest {};

TEST_F(PlazaScreenshotTest, GridWithCaptionsIn) {
  launch();
  root()->bottomNavBarVC()->setSelectedIndex(MainViewController::Plaza);
  UIDriver::finishAnimations();
  auto plaza = root()->channelScreen<PlazaViewController>(MainViewController::Plaza);
  ASSERT_TRUE(plaza);
  auto coversShown = [&] {
    if (!plaza->plazaTableView() || plaza->plazaIsRequesting()) return false;
    for (const auto& cell : plaza->plazaTableView()->visibleCells())
      for (const auto& sub : cell->contentView()->subviews())
        if (auto tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub); tile && tile->coverImageName())
          return false;
    return true;
  };
  ASSERT_TRUE(clock.runUntil(coversShown, 10));
  // The pull-to-refresh header closes after its pause; the captions finish sliding.
  clock.advance(RefreshTableHeaderView::kFinishDelaySeconds + RefreshTableHeaderView::kFinishSeconds + 1.0);
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "plaza-grid");
}

}  // namespace
