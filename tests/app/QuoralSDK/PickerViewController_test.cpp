// The sliding one-column picker panel through the UI driver: how it comes
// in, what OK, Cancel and the blank area report to the target and the
// block, where rows come from, and a headless screenshot over a screen.

#include <gtest/gtest.h>

#include <filesystem>

#include "QKTestSupport.h"
#include "QuoralSDK/PickerViewController.h"
#include "graphics/UIImage.h"
#include "host/HostRenderer.h"
#include "ui/UILabel.h"

namespace {

class PickerViewControllerTest : public QKWindowTest {
 protected:
  struct Report {
    bool ok = false;
    long row = -2;
  };
  // What the target and the block heard, in order.
  std::vector<std::pair<std::string, Report>> heard;
  std::shared_ptr<int> target = std::make_shared<int>(0);

  PickerViewController::Ptr makeTargetPanel(int selectedIndex, long rows) {
    return PickerViewController::createWithSelectedIndex(
        selectedIndex, target, [this](bool ok, long row) { heard.push_back({"target", {ok, row}}); },
        [rows] { return rows; }, [](long row) { return std::optional<std::string>("第" + std::to_string(row + 1) + "话"); });
  }
  PickerViewController::Ptr makeBlockPanel(int selectedIndex, int rows) {
    return PickerViewController::createWithSelectedIndex(
        selectedIndex, [rows] { return rows; }, [](int row) { return "第" + std::to_string(row + 1) + "卷"; },
        [this](bool ok, int row) { heard.push_back({"block", {ok, row}}); });
  }
  void show(const PickerViewController::Ptr& panel) {
    panel->showInView(window);
    UIDriver::finishAnimations();
  }
};

TEST_F(PickerViewControllerTest, ThePanelSlidesUpWithTheIndexSelected) {
  std::weak_ptr<PickerViewController> watch;
  {
    auto panel = makeTargetPanel(2, 5);
    watch = panel;
    panel->showInView(window);
  }
  auto panel = watch.lock();
  ASSERT_NE(panel, nullptr);  // kept while on screen
  EXPECT_EQ(panel->view()->superview(), window);
  EXPECT_EQ(panel->view()->frame(), window->bounds());
  EXPECT_DOUBLE_EQ(panel->toolbar()->layer()->presentationLayer()->frame().origin.y, 480);  // starts below the edge
  UIDriver::finishAnimations();
  EXPECT_DOUBLE_EQ(panel->toolbar()->frame().origin.y, 480 - 216 - 44);
  EXPECT_DOUBLE_EQ(panel->pickerView()->frame().origin.y, 480 - 216);
  EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 2);
  EXPECT_EQ(panel->okBtn()->title(), "确定");
  EXPECT_EQ(panel->cancelBtn()->title(), "取消");
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 5);
  EXPECT_EQ(panel->rowTitle(4), "第5话");
  panel.reset();

  // Clamped into the rows when it comes on screen.
  for (auto [index, expected] : {std::pair{-1, 0L}, std::pair{99, 4L}, std::pair{4, 4L}}) {
    auto clamped = makeBlockPanel(index, 5);
    show(clamped);
    EXPECT_EQ(clamped->pickerView()->selectedRowInComponent(0), expected) << index;
    clamped->cancelButtonTapped();
    UIDriver::finishAnimations();
  }
}

TEST_F(PickerViewControllerTest, APanelLeftOpenEndsWithTheViewItCovers) {
  std::weak_ptr<PickerViewController> watch;
  std::weak_ptr<UIView> panelView;
  {
    auto host = UIView::create(window->bounds());
    window->addSubview(host);
    auto panel = makeBlockPanel(1, 3);
    watch = panel;
    panelView = panel->view();
    panel->showInView(host);
    UIDriver::finishAnimations();
    panel.reset();
    EXPECT_FALSE(watch.expired());  // kept by the view it covers
    host->removeFromSuperview();
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(panelView.expired());
  EXPECT_TRUE(heard.empty());  // it never closed, so it reports nothing
}

TEST_F(PickerViewControllerTest, OkCancelAndTheBlankAreaReportTheCurrentRow) {
  enum class Press { Ok, Cancel, Blank };
  struct Case {
    std::string name;
    Press press;
    bool targetPanel;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"OK to the target", Press::Ok, true, true},
      {"Cancel to the target", Press::Cancel, true, false},
      {"blank area to the target", Press::Blank, true, false},
      {"OK to the block", Press::Ok, false, true},
      {"Cancel to the block", Press::Cancel, false, false},
      {"blank area to the block", Press::Blank, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    std::weak_ptr<PickerViewController> watch;
    {
      auto panel = c.targetPanel ? makeTargetPanel(1, 6) : makeBlockPanel(1, 6);
      watch = panel;
      show(panel);
      ASSERT_TRUE(panel->pickerView()->spinToRow(4, 0));  // the user moved on from the first index
      switch (c.press) {
        case Press::Ok: UIDriver::tap(panel->okBtn()->view()); break;
        case Press::Cancel: UIDriver::tap(panel->cancelBtn()->view()); break;
        case Press::Blank: UIDriver::tap(panel->blankArea(), CGPointMake(160, 100)); break;
      }
      EXPECT_TRUE(heard.empty());  // only once the panel has slid out
      UIDriver::finishAnimations();
      EXPECT_EQ(panel->view()->superview(), nullptr);
    }
    EXPECT_TRUE(watch.expired());  // released once closed
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, c.targetPanel ? "target" : "block");
    EXPECT_EQ(heard[0].second.ok, c.ok);
    EXPECT_EQ(heard[0].second.row, 4);
  }
}

TEST_F(PickerViewControllerTest, RowsNeedACountSourceAndReportsNeedAReceiver) {
  auto panel = PickerViewController::createWithTarget(target);
  panel->setRowTitleSelector([](long) { return std::optional<std::string>("never asked"); });
  show(panel);
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 0);
  EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), -1);
  panel->setListCountBlock([] { return 3; });  // a block counts when the target has no count action
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 3);
  panel->setRowsCountSelector([] { return 7L; });  // the target's answer comes first
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 7);
  target.reset();  // a target that went away answers nothing
  panel->setRowsCountSelector([] { return 7L; });
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 3);

  UIDriver::tap(panel->okBtn()->view());
  UIDriver::finishAnimations();
  EXPECT_TRUE(heard.empty());  // neither action nor block was set
  EXPECT_EQ(panel->view()->superview(), nullptr);

  // Set before it closes, the block hears.
  show(panel);
  panel->setListSelectedChangedBlock([this](bool ok, int row) { heard.push_back({"block", {ok, row}}); });
  UIDriver::tap(panel->cancelBtn()->view());
  UIDriver::finishAnimations();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].second.ok);
}

TEST_F(PickerViewControllerTest, ScreenshotOverAScreen) {
  // A plain screen behind: a title bar and a few lines of text.
  auto bar = UIView::create(CGRectMake(0, 0, 320, 44));
  bar->setBackgroundColor(UIColor::colorWithRGBA(0.85, 0.2, 0.2, 1));
  window->addSubview(bar);
  for (int i = 0; i < 6; ++i) {
    auto line = UILabel::create(CGRectMake(16, 60 + i * 36, 288, 28));
    line->setText("第" + std::to_string(i + 1) + "话  海边的约定");
    window->addSubview(line);
  }
  auto panel = makeTargetPanel(2, 12);
  show(panel);
  const std::filesystem::path shots = std::filesystem::path(KL_BINARY_DIR) / "screens" / "QuoralSDK";
  std::filesystem::create_directories(shots);
  const auto path = (shots / "picker-over-screen.png").string();
  ASSERT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
  auto image = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(image, nullptr);
  // The screen shows through above the panel; the bar sits on the picker.
  EXPECT_EQ(image->CGImage()->pixelAt(300, 40), (RGBA8{217, 51, 51, 255}));
  const RGBA8 white{255, 255, 255, 255};
  EXPECT_NE(image->CGImage()->pixelAt(320, 2 * 222), white);  // the bar, from y 220
  EXPECT_EQ(image->CGImage()->pixelAt(320, 2 * 218), white);  // the screen just above it
  EXPECT_EQ(image->CGImage()->pixelAt(40, 2 * 300), white);   // the picker's own background
}

}  // namespace
