// The column view through the UI driver: which tap selects which column,
// the columns on screen and the recycling of those that leave it, following
// another scroll view, and a headless screenshot.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "QKTestSupport.h"
#include "QuoralSDK/UIColumnView.h"
#include "graphics/UIImage.h"
#include "host/HostRenderer.h"
#include "ui/UILabel.h"

namespace {

// Widths and views for the column view; counts what it was asked.
class Columns : public UIColumnViewDataSource, public UIColumnViewDelegate {
 public:
  std::vector<double> widths{100, 80, 120, 100, 60};
  bool dequeue = false;
  int made = 0;
  std::vector<unsigned> selected;

  unsigned numberOfColumnsInColumnView(UIColumnView&) override { return unsigned(widths.size()); }
  UIColumnViewCell::Ptr columnViewViewForColumnAtIndex(UIColumnView& columnView, unsigned index) override {
    UIColumnViewCell::Ptr view = dequeue ? columnView.dequeueReusableCellWithIdentifier("column") : nullptr;
    if (!view) {
      view = UIColumnViewCell::create("column");
      ++made;
    }
    static const UIColor::Ptr colours[] = {UIColor::colorWithRGBA(0.9, 0.3, 0.3, 1), UIColor::colorWithRGBA(0.3, 0.7, 0.3, 1),
                                           UIColor::colorWithRGBA(0.3, 0.4, 0.9, 1)};
    view->setBackgroundColor(colours[index % 3]);
    view->setTag(int(index));
    return view;
  }
  double columnViewWidthForColumnAtIndex(UIColumnView&, unsigned index) override {
    return index < widths.size() ? widths[index] : 0;
  }
  void columnViewDidSelectColumnAtIndex(UIColumnView&, unsigned index) override { selected.push_back(index); }
};

class UIColumnViewTest : public QKWindowTest {
 protected:
  void SetUp() override {
    QKWindowTest::SetUp();
    columns = std::make_shared<Columns>();
    columnView = UIColumnView::create(CGRectMake(0, 100, 200, 120));
    columnView->setViewDataSource(columns);
    columnView->setViewDelegate(columns);
    window->addSubview(columnView);
    columnView->layoutIfNeeded();
  }
  std::vector<unsigned> onScreen() const {
    std::vector<unsigned> out;
    for (const auto& [index, view] : columnView->onScreenViews()) out.push_back(index);
    return out;
  }
  std::shared_ptr<Columns> columns;
  UIColumnView::Ptr columnView;
};

TEST_F(UIColumnViewTest, TapsSelectTheColumnStrictlyUnderTheFinger) {
  struct Case {
    double x;
    std::vector<unsigned> selected;
  };
  // Edges at 0, 100, 180, 300, 400, 460; on screen 0 to 200.
  const std::vector<Case> cases = {
      {50, {0}}, {150, {1}}, {199, {2}}, {0, {}}, {100, {}}, {180, {}}, {99.5, {0}}, {100.5, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    columns->selected.clear();
    UIDriver::tap(columnView, CGPointMake(c.x, 60));
    EXPECT_EQ(columns->selected, c.selected);
  }
  // Scrolled by 200: the touch's x in the content decides.
  columnView->setContentOffset(CGPointMake(200, 0));
  columns->selected.clear();
  UIDriver::tap(columnView, CGPointMake(250, 60));
  EXPECT_EQ(columns->selected, std::vector<unsigned>{2});
}

TEST_F(UIColumnViewTest, ScrollingRecyclesColumnsThatLeaveTheScreen) {
  EXPECT_EQ(columnView->contentSize(), CGSizeMake(460, 120));
  EXPECT_EQ(onScreen(), (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(columns->made, 3);
  auto first = columnView->onScreenViews().at(0);
  EXPECT_EQ(first->frame(), CGRectMake(0, 0, 100, 120));
  EXPECT_EQ(columnView->onScreenViews().at(2)->frame(), CGRectMake(180, 0, 120, 120));

  auto second = columnView->onScreenViews().at(1);
  // The finger moves left 200 points past the slop and rests before it
  // lifts: the content follows it by those 200 points and stays.
  UIDriver::drag(columnView, {CGPointMake(195, 60)}, {CGPointMake(195 - 200 - UIScrollView::kTouchSlop, 60)}, 10, 0.2,
                 0.2);
  UIDriver::wait(2);
  EXPECT_DOUBLE_EQ(columnView->contentOffset().x, 200);
  EXPECT_EQ(onScreen(), (std::vector<unsigned>{2, 3}));  // 180..300 and 300..400
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_EQ(columnView->pooledCount("column"), 2u);
  // Each recycled view comes out of the pool once.
  std::set<UIColumnViewCell::Ptr> dequeued;
  dequeued.insert(columnView->dequeueReusableCellWithIdentifier("column"));
  dequeued.insert(columnView->dequeueReusableCellWithIdentifier("column"));
  EXPECT_EQ(dequeued, (std::set<UIColumnViewCell::Ptr>{first, second}));
  EXPECT_EQ(columnView->dequeueReusableCellWithIdentifier("column"), nullptr);
  EXPECT_EQ(columnView->dequeueReusableCellWithIdentifier("other"), nullptr);

  // A data source that dequeues gets recycled views back for the columns that arrive.
  columns->dequeue = true;
  columnView->setContentOffset(CGPointMake(0, 0));
  EXPECT_EQ(onScreen(), (std::vector<unsigned>{0, 1, 2}));
  const int made = columns->made;
  columnView->setContentOffset(CGPointMake(260, 0));
  EXPECT_EQ(onScreen(), (std::vector<unsigned>{2, 3, 4}));
  columnView->setContentOffset(CGPointMake(0, 0));
  EXPECT_EQ(onScreen(), (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(columns->made, made);  // every arriving column reused a pooled view
  EXPECT_EQ(columnView->pooledCount("column"), 0u);  // the views of 3 and 4 now show 0 and 1
}

TEST_F(UIColumnViewTest, ReloadFollowAndNoDataSource) {
  columns->widths = {50, 50, 70};
  columnView->reloadData();
  EXPECT_EQ(columnView->originPointList(), (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(columnView->contentSize().width, 170);
  EXPECT_EQ(columnView->numberOfColumns(), 3u);

  // Following another scroll view's scrolling.
  auto other = UIScrollView::create(CGRectMake(0, 300, 200, 100));
  other->setContentSize(CGSizeMake(600, 100));
  other->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(columnView));
  window->addSubview(other);
  other->setContentOffset(CGPointMake(40, 0));
  EXPECT_DOUBLE_EQ(columnView->contentOffset().x, 40);

  auto empty = UIColumnView::create(CGRectMake(0, 0, 200, 100));
  window->addSubview(empty);
  empty->layoutIfNeeded();
  EXPECT_EQ(empty->numberOfColumns(), 0u);
  EXPECT_EQ(empty->contentSizeWidth(), 0);
  EXPECT_TRUE(empty->onScreenViews().empty());
  EXPECT_EQ(empty->endIndex(), UIColumnView::kNoIndex);
  EXPECT_FALSE(empty->showsHorizontalScrollIndicator());
}

TEST_F(UIColumnViewTest, Screenshot) {
  auto title = UILabel::create(CGRectMake(16, 60, 288, 30));
  title->setText("横向栏目");
  window->addSubview(title);
  for (const auto& [index, view] : columnView->onScreenViews()) {
    auto label = UILabel::create(CGRectMake(8, 8, 80, 24));
    label->setText("第" + std::to_string(index + 1) + "栏");
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    view->addSubview(label);
  }
  const std::filesystem::path shots = std::filesystem::path(KL_BINARY_DIR) / "screens" / "QuoralSDK";
  std::filesystem::create_directories(shots);
  const auto path = (shots / "column-view.png").string();
  ASSERT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
  auto image = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(image, nullptr);
  // Column 1 (green) spans 100..180 of the view, which sits at y 100.
  const RGBA8 green = image->CGImage()->pixelAt(2 * 170, 2 * 200);
  EXPECT_GT(green.g, 170);
  EXPECT_LT(green.r, 90);
  EXPECT_EQ(image->CGImage()->pixelAt(2 * 250, 2 * 200), (RGBA8{255, 255, 255, 255}));  // beyond the view
}

}  // namespace
