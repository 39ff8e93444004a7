// Cells built from layout files inside a table: their views take touches
// whatever order the cell's own views (content view, labels) are made in.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "ui/LayoutLoader.h"

namespace {

// Hands out one ready-made cell for its single row.
class OneCellSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  explicit OneCellSource(UITableViewCell::Ptr cell) : cell(std::move(cell)) {}
  long numberOfRowsInSection(UITableView&, long) override { return 1; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return cell; }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override { ++selections; }
  UITableViewCell::Ptr cell;
  int selections = 0;
};

// Both helpers serve one cell at a time: loadCell() builds a new one from the layout, and show()
// puts it on the window as a table's only row. Each show() replaces source and table, so the
// selection count starts again from zero.
class LayoutCellsTest : public InteractionTest {
 protected:
  // Gives null when loading fails or when the first loaded object is not a table cell, so callers
  // assert on the result before using it.
  UITableViewCell::Ptr loadCell() {
    auto loaded = LayoutLoader::loadFromJson(Json::parse(R"({"objects": [
      {"class": "UITableViewCell", "frame": [0, 0, 320, 60], "subviews": [
        {"class": "UILabel", "frame": [10, 5, 200, 20], "tag": 1},
        {"class": "UIButton", "frame": [240, 10, 70, 40], "tag": 2}
      ]}]})"),
                                             nullptr);
    EXPECT_TRUE(loaded.ok());
    // EXPECT_TRUE only records the failure and carries on, so this return keeps value() from being
    // read on a failed load.
    if (!loaded.ok()) return nullptr;
    return std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
  }
  void show(const UITableViewCell::Ptr& cell) {
    source = std::make_shared<OneCellSource>(cell);
    table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    // Matches the height of 60 that both tests give their cells, so the tap points keep their
    // place in the row.
    table->setRowHeight(60);
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    table->layoutIfNeeded();
  }
  std::shared_ptr<OneCellSource> source;
  UITableView::Ptr table;
};

}  // namespace

TEST_F(LayoutCellsTest, AButtonInALayoutCellTakesItsTapHoweverTheCellIsTouchedFirst) {
  // Each way a cell's own views come to be made before the user taps.
  const std::vector<std::pair<const char*, std::function<void(UITableViewCell&)>>> cases = {
      {"untouched", [](UITableViewCell&) {}},
      {"text label set", [](UITableViewCell& cell) { cell.textLabel()->setText("row"); }},
      {"content view asked for", [](UITableViewCell& cell) { cell.contentView(); }},
      {"background and accessory",
       [](UITableViewCell& cell) {
         cell.setBackgroundView(UIView::create());
         cell.setSelectedBackgroundView(UIView::create());
         cell.setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
       }},
  };
  for (const auto& [name, prepare] : cases) {
    SCOPED_TRACE(name);
    // Views made by one case would still be there in the next, so each case starts from a newly
    // loaded cell.
    auto cell = loadCell();
    ASSERT_TRUE(cell);
    prepare(*cell);
    show(cell);
    auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(2));
    ASSERT_TRUE(button);
    // The layout's views sit in the content view, which stays over the backgrounds.
    EXPECT_EQ(button->superview(), cell->contentView());
    EXPECT_EQ(cell->viewWithTag(1)->superview(), cell->contentView());
    if (cell->backgroundView()) {
      const auto& views = cell->subviews();
      // Gives a view's index among the cell's subviews, where a later one lies in front. A
      // background that is not a subview gets views.size() and so fails the comparisons below.
      auto at = [&](const UIView::Ptr& v) { return std::find(views.begin(), views.end(), v) - views.begin(); };
      EXPECT_LT(at(cell->backgroundView()), at(cell->contentView()));
      EXPECT_LT(at(cell->selectedBackgroundView()), at(cell->contentView()));
    }
    int taps = 0;
    button->addTarget(this, [&taps] { ++taps; }, UIControlEventTouchUpInside);
    UIDriver::tap(button);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(source->selections, 0);
    // Elsewhere in the row the table still selects it.
    UIDriver::tap(cell, CGPointMake(100, 45));
    // The point (100, 45) is below the label, which ends at y 25, and left of the button, which
    // starts at x 240, so neither is hit.
    EXPECT_EQ(source->selections, 1);
    // Every case's table has the same frame, so the old one leaves the window before the next is
    // shown.
    table->removeFromSuperview();
  }
}

TEST_F(LayoutCellsTest, AContentViewMadeAfterViewsWereAddedToTheCellStaysBehindThem) {
  auto cell = UITableViewCell::create(UITableViewCellStyleDefault, "own");
  cell->setFrame(CGRectMake(0, 0, 320, 60));
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame(CGRectMake(240, 10, 70, 40));
  cell->addSubview(button);
  // Asking for the text label comes after the button was added straight to the cell. A content
  // view placed in front of the button would take the tap, leaving taps at 0.
  cell->textLabel()->setText("made late");
  show(cell);
  int taps = 0;
  button->addTarget(this, [&taps] { ++taps; }, UIControlEventTouchUpInside);
  UIDriver::tap(button);
  EXPECT_EQ(taps, 1);
}
