// Table views: visible cells only, reuse, batches, selection and deletion.

#include <gtest/gtest.h>

#include <functional>

#include <set>

#include "TestEnvironment.h"
#include "UIDriver.h"
#include "foundation/Log.h"
#include "graphics/CGContext.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCellEditingControl.h"

namespace {

// Drives a table view from a list model and checks what the table asks for, shows and commits.
// ListSource is both data source and delegate: it answers from its items and records each cell
// request, commit, selection and editing event, so a test can compare the table's behaviour with
// those records. The fixtures share one source and one table, made by build() and put in a window
// by show() when touches are needed. The model has to change before the table is told of a
// deletion or insertion, because the table compares its new row count with the announced changes.
class ListSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  // The number in the text is the row at creation, so after deletions it still tells which model
  // entry a cell shows: once row 2 is deleted, row 2 reads "item 3".
  explicit ListSource(int rows) {
    for (int i = 0; i < rows; ++i) items.push_back("item " + std::to_string(i));
  }
  long numberOfRowsInSection(UITableView&, long) override { return reportedRows ? *reportedRows : long(items.size()); }
  // Tries the reuse queue first and makes a cell only when that gives nothing. Every request ends
  // up in either made or reused, and its row goes into asked, so the tests can tell fresh cells,
  // recycled cells and repeated questions apart.
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
      cell = UITableViewCell::create(UITableViewCellStyleDefault, "cell");
      made.insert(cell.get());
    } else {
      ++reused;
    }
    // Set on both paths, since a recycled cell comes with the text of the row it served before.
    cell->textLabel()->setText(items[path.row]);
    asked.push_back(path.row);
    return cell;
  }
  bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return editable; }
  // Plays the part of a program that carries out the user's edit. The commit is recorded first,
  // with the path as it was before any row moved; other styles than delete are recorded and change
  // nothing.
  void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& path) override {
    commits.emplace_back(style, path);
    if (style == UITableViewCellEditingStyleDelete && deleteOnCommit) {
      // The item goes before the table hears of it. In the other order the table would still count
      // the old number of rows and treat the deletion as inconsistent.
      items.erase(items.begin() + path.row);
      table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationFade);
    }
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override { selections.push_back(path); }
  void willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath&) override { editingEvents.push_back("begin"); }
  void didEndEditingRowAtIndexPath(UITableView&, const NSIndexPath&) override { editingEvents.push_back("end"); }
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
    return style;
  }

  std::vector<std::string> items;
  std::optional<long> reportedRows;
  // Used to count distinct cells by address; the pointers are not followed.
  std::set<UITableViewCell*> made;
  int reused = 0;
  std::vector<long> asked;
  std::vector<std::pair<UITableViewCellEditingStyle, NSIndexPath>> commits;
  std::vector<NSIndexPath> selections;
  std::vector<std::string> editingEvents;
  bool deleteOnCommit = true;
  bool editable = true;
  UITableViewCellEditingStyle style = UITableViewCellEditingStyleDelete;
};

class ControlsTableTest : public KLTest {
 protected:
  // The table is 440 points high and rows are 44 by default, so exactly ten rows fill it at offset
  // 0. Calling this again replaces both source and table, which gives a test a fresh start.
  void build(int rows) {
    source = std::make_shared<ListSource>(rows);
    table = UITableView::create(CGRectMake(0, 0, 320, 440));
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
  }
  // Gives a marker text for a row without a cell, so a comparison fails with a readable message
  // instead of following a null pointer.
  std::string textAt(long row) {
    auto cell = table->cellForRowAtIndexPath({0, row});
    return cell ? cell->textLabel()->text() : "<off screen>";
  }
  std::shared_ptr<ListSource> source;
  UITableView::Ptr table;
};

TEST_F(ControlsTableTest, AsksOnlyForVisibleCellsAndReusesThemWhileScrolling) {
  build(1000);
  EXPECT_EQ(table->contentSize().height, 44000);
  EXPECT_EQ(source->asked.size(), 10u);  // 440 / 44
  EXPECT_EQ(table->visibleCells().size(), 10u);

  // Half a row per step. At offsets such as 22 eleven rows touch the screen (0 to 10), at whole
  // rows ten. The last offset is 2200, which is 50 rows of 44, so rows 50 to 59 end up visible.
  for (int step = 1; step <= 100; ++step) table->setContentOffset({0, step * 22.0});
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (NSIndexPath{0, 50}));
  EXPECT_LE(source->made.size(), 11u);  // never more than a screen and one row
  // Of the 60 requests at most 11 made a cell, so at least 49 were served by reuse.
  EXPECT_GT(source->reused, 40);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(textAt(55), "item 55");
  // Each row entering the screen was asked for once.
  EXPECT_EQ(source->asked.size(), 60u);  // rows 0 to 59
  // Points are in content coordinates, not relative to the visible part: y 2201 lies one point
  // into row 50, which begins at 2200.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 50 * 44 + 1}), (NSIndexPath{0, 50}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), CGRectMake(0, 132, 320, 44));
}

TEST_F(ControlsTableTest, ConsistentBatchKeepsSurvivingCellsUnderTheirNewRows) {
  build(5);
  auto row0 = table->cellForRowAtIndexPath({0, 0});
  auto row2 = table->cellForRowAtIndexPath({0, 2});
  const auto askedBefore = source->asked.size();
  table->selectRowAtIndexPath(NSIndexPath{0, 3}, false, UITableViewScrollPositionNone);

  // Items 0 1 2 3 4 become new 0 2 3 4. The deletion index below counts rows before the batch, the
  // insertion index rows after it.
  source->items.erase(source->items.begin() + 1);
  source->items.insert(source->items.begin(), "new");
  // The model already holds both changes and still has five items. Announced one by one, neither
  // change would fit that count; inside the batch they are weighed together as 5 - 1 + 1.
  table->beginUpdates();
  table->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimationFade);
  table->insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade);
  table->endUpdates();

  EXPECT_EQ(table->numberOfRowsInSection(0), 5);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), row0);
  // Row 2 moves up by the deletion and down again by the insertion, so the same cell object has to
  // stay at index 2.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), row2);
  EXPECT_EQ(textAt(0), "new");
  EXPECT_EQ(source->asked.size(), askedBefore + 1);  // only the inserted row
  EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));  // row 3 stayed at 3
}

TEST_F(ControlsTableTest, BatchWhoseCountsDoNotAddUpReloadsInsteadOfAborting) {
  build(5);
  std::vector<std::string> logged;
  Log::setSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });

  struct Case {
    const char* name;
    std::function<void()> change;
    long rowsAfter;
  };
  // The cases run in order on one table, so each starts with the rows the one before left: 5, then
  // 4 after the pop, then 5 after the push. The first fails on the count, the others name a row or
  // section that does not exist.
  const Case cases[] = {
      {"delete without model change", [&] { table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade); }, 5},
      {"delete of a missing row", [&] {
         // The count is right here, 5 - 1 = 4, so only the index 9 can give the batch away.
         source->items.pop_back();
         table->deleteRowsAtIndexPaths({{0, 9}}, UITableViewRowAnimationFade);
       }, 4},
      {"insert beyond the end", [&] {
         // Again the count fits, 4 + 1 = 5, but a row inserted into five can have index 4 at most.
         source->items.push_back("x");
         table->insertRowsAtIndexPaths({{0, 7}}, UITableViewRowAnimationFade);
       }, 5},
      {"missing section", [&] { table->deleteSections({3}, UITableViewRowAnimationFade); }, 5},
  };
  for (const auto& c : cases) {
    // Emptied per case, so that a message from an earlier case cannot satisfy the check.
    logged.clear();
    c.change();
    EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsAfter) << c.name;
    // Five rows take 220 of the 440 points, so every row must have a cell after the reload.
    EXPECT_EQ(table->visibleCells().size(), size_t(c.rowsAfter)) << c.name;
    ASSERT_FALSE(logged.empty()) << c.name;
    EXPECT_NE(logged.back().find("inconsistent batch update"), std::string::npos) << c.name;
  }
  // The sink refers to the local list, so it is replaced while that list still exists.
  Log::setSink(nullptr);
}

// The table in a window, so that fingers reach it.
class ControlsTableTouchTest : public ControlsTableTest {
 protected:
  // Layout is forced at the end because touches are aimed at cells, which need their final frames
  // by then.
  void show(int rows) {
    build(rows);
    window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->layoutIfNeeded();
  }
  UITableViewCell::Ptr cell(long row) { return table->cellForRowAtIndexPath({0, row}); }
  // A finger across a row, right to left.
  void swipeRow(long row) {
    // The stroke starts at half the height of a 44 point row and runs 120 points to the left,
    // level and long enough to count as a swipe.
    UIDriver::swipeFrom(cell(row), {250, 22}, UISwipeGestureRecognizerDirectionLeft, 120);
    UIDriver::finishAnimations();
  }
  // The checks come first because a view outside a window cannot be hit. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  void tapView(const UIView::Ptr& view) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->window(), nullptr);
    UIDriver::tap(view);
    UIDriver::finishAnimations();
  }
  // Takes a point in the view's own coordinates, converts it to the window's and renders the whole
  // window at scale 1, where one point is one pixel. Rendering from the window means that position
  // and anything drawn on top count too.
  RGBA8 pixel(const UIView::Ptr& view, CGPoint p) {
    const CGPoint w = view->convertPointToView(p, nullptr);
    auto context = CGContext::createImageContext(window->bounds().size, false, 1);
    window->layer()->renderInContext(context);
    return context->makeImage()->pixelAt(int(w.x), int(w.y));
  }
  static bool reddish(RGBA8 c) { return c.r > 180 && c.g < 90 && c.b < 90; }
  UIWindow::Ptr window;
};

TEST_F(ControlsTableTouchTest, AFingerAcrossARowShowsTheDrawnButtonWhoseTapDeletes) {
  show(5);
  swipeRow(2);
  EXPECT_TRUE(table->isEditing());
  auto swiped = cell(2);
  ASSERT_TRUE(swiped->showingDeleteConfirmation());
  EXPECT_EQ(table->deleteConfirmationTitleForRow({0, 2}), "删除");  // the bundle's word
  auto button = swiped->deleteConfirmationButton();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(button->titleForState(UIControlStateNormal), "删除");
  // Drawn red at the right of the row, inside it; a swiped row has no round control.
  EXPECT_GT(CGRectGetMinX(button->frame()), 200);
  EXPECT_LE(CGRectGetMaxX(button->frame()), 320);
  EXPECT_TRUE(reddish(pixel(button, {4, button->bounds().size.height / 2})));
  EXPECT_TRUE(!swiped->editingControl() || swiped->editingControl()->superview() == nullptr);
  // The content stays where it was, unlike in editing mode, where it moves right to make room for
  // the round control.
  EXPECT_NEAR(swiped->contentView()->frame().origin.x, 0, 0.01);

  tapView(button);
  ASSERT_EQ(source->commits.size(), 1u);
  EXPECT_EQ(source->commits[0].first, UITableViewCellEditingStyleDelete);
  // The path is the row's place before the deletion. ListSource then removes that item, so the old
  // row 3 moves up into row 2.
  EXPECT_EQ(source->commits[0].second, (NSIndexPath{0, 2}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(textAt(2), "item 3");
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(source->editingEvents, (std::vector<std::string>{"begin", "end"}));

  // A row whose editing style is not delete does not swipe; a tap while a
  // confirmation shows only hides it; a short or steep stroke is no swipe.
  source->style = UITableViewCellEditingStyleNone;
  // The style is read from the source at the time of the swipe, so switching the field is enough
  // to refuse this one and allow the later ones.
  swipeRow(1);
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  source->style = UITableViewCellEditingStyleDelete;
  UIDriver::swipeFrom(cell(1), {250, 22}, UISwipeGestureRecognizerDirectionLeft, 20);
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  // 50 points to the left but also 30 down, too far from level for a swipe.
  UIDriver::drag(cell(1), {{250, 10}}, {{200, 40}}, 8, 0.1);  // steep
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  // Cleared so that the check after the tap does not see anything the strokes above may have
  // selected.
  source->selections.clear();
  swipeRow(1);
  // The same row accepts a proper swipe, which shows that the refusals above came from the style
  // and the strokes, not from the row.
  ASSERT_EQ(table->rowShowingDeleteConfirmation(), (NSIndexPath{0, 1}));
  tapView(cell(0));
  EXPECT_TRUE(source->selections.empty());
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(source->commits.size(), 1u);
}

// A list that deletes nothing (it never calls its rows editable) shows no
// delete button for a swipe, nor editing controls in editing mode.
TEST_F(ControlsTableTouchTest, OnlyRowsTheSourceCallsEditableOfferDeleting) {
  // Leaves canEditRowAtIndexPath to its default. The ListSource stays the delegate and still
  // answers with the delete style, so editability is what decides this case.
  class ReadOnlyList : public UITableViewDataSource {
   public:
    long numberOfRowsInSection(UITableView&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
      return UITableViewCell::create(UITableViewCellStyleDefault, "row");
    }
  };
  auto readOnly = std::make_shared<ReadOnlyList>();
  struct Case {
    const char* name;
    std::function<void()> use;
    bool offers;
  };
  // The closures look up table and source when they run, so they act on the pair that show() has
  // just made for their case.
  const Case cases[] = {
      {"source says nothing", [&] { table->setDataSource(readOnly); }, false},
      {"source says no", [&] { source->editable = false; }, false},
      {"source says yes", [&] { source->editable = true; }, true},
  };
  for (const auto& c : cases) {
    show(3);
    c.use();
    table->reloadData();
    table->layoutIfNeeded();
    swipeRow(1);
    EXPECT_EQ(table->rowShowingDeleteConfirmation().has_value(), c.offers) << c.name;
    EXPECT_EQ(cell(1)->deleteConfirmationButton() != nullptr && cell(1)->showingDeleteConfirmation(), c.offers)
        << c.name;
    // Any confirmation from the swipe is taken back first, so that the second half checks editing
    // mode by itself, on a row that was not swiped.
    table->cancelDeleteConfirmation();
    table->setEditing(true, false);
    UIDriver::finishAnimations();
    auto control = cell(2)->editingControl();
    EXPECT_EQ(control != nullptr && control->superview() == cell(2), c.offers) << c.name;
    table->setEditing(false, false);
  }
}

TEST_F(ControlsTableTouchTest, EditingModeDrawsTheRoundControlThatOpensTheConfirmation) {
  show(5);
  tapView(cell(1));
  EXPECT_EQ(source->selections, (std::vector<NSIndexPath>{{0, 1}}));
  EXPECT_TRUE(cell(1)->isSelected());
  table->deselectRowAtIndexPath({0, 1}, true);

  table->setEditing(true, true);
  UIDriver::finishAnimations();
  auto row = cell(4);
  EXPECT_TRUE(row->isEditing());
  auto control = row->editingControl();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->superview().get(), row.get());
  // The red disc sits in the slot left of the content, centred on the row.
  const CGRect slot = control->frame();
  // The right edge of the control meets the left edge of the content, so the content has been
  // moved aside and not covered.
  EXPECT_NEAR(CGRectGetMaxX(slot), row->contentView()->frame().origin.x, 0.01);
  EXPECT_NEAR(CGRectGetMidY(slot), 22, 0.01);
  // Seven points left of the centre and five above it is on the disc but clear of the bar; the
  // next sample takes the centre, where the bar is.
  EXPECT_TRUE(reddish(pixel(control, {slot.size.width / 2 - 7, slot.size.height / 2 - 5})));
  const RGBA8 bar = pixel(control, {slot.size.width / 2, slot.size.height / 2});
  EXPECT_GT(bar.g, 200);  // the white bar across the disc
  // Selection waits while editing; swipes do nothing.
  tapView(cell(2));
  // Still the one selection from the tap before editing began.
  EXPECT_EQ(source->selections.size(), 1u);
  swipeRow(3);
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());

  // The control shows the confirmation; a second tap takes it back.
  tapView(control);
  ASSERT_EQ(table->rowShowingDeleteConfirmation(), (NSIndexPath{0, 4}));
  EXPECT_TRUE(control->isConfirming());
  tapView(control);
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  // Opens the confirmation a third time round, since the second tap closed it and the button is
  // needed now.
  tapView(control);
  auto button = row->deleteConfirmationButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(reddish(pixel(button, {4, button->bounds().size.height / 2})));
  tapView(button);
  EXPECT_EQ(source->commits.size(), 1u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_TRUE(table->isEditing());  // the table stays in editing mode

  // Insert style: the control commits at once.
  source->style = UITableViewCellEditingStyleInsert;
  table->reloadData();
  table->layoutIfNeeded();
  tapView(cell(0)->editingControl());
  ASSERT_EQ(source->commits.size(), 2u);
  EXPECT_EQ(source->commits[1].first, UITableViewCellEditingStyleInsert);
}

// A source with sections, headers and uneven rows that hands out no cells at all. It keeps no
// records; the test reads the table's geometry instead.
class SectionedSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  long numberOfSectionsInTableView(UITableView&) override { return sections; }
  long numberOfRowsInSection(UITableView&, long) override { return 3; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
    return nullptr;  // a faulty source: the table must cope
  }
  std::optional<std::string> titleForHeaderInSection(UITableView&, long s) override { return "S" + std::to_string(s); }
  // A negative height stands for no answer: the table then uses its default of 44, as the content
  // height in the test shows.
  CGFloat heightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override { return p.row == 0 ? 60 : -1; }
  long sections = 2;
};

TEST_F(ControlsTableTest, SectionsHaveHeadersHeightsAndSurviveNullCells) {
  auto src = std::make_shared<SectionedSource>();
  auto t = UITableView::create(CGRectMake(0, 0, 320, 480));
  t->setDataSource(src);
  t->setDelegate(src);
  t->reloadData();
  // header 22 + 60 + 44 + 44 per section
  EXPECT_EQ(t->contentSize().height, 2 * (22 + 60 + 44 + 44));
  // Section 0 takes 22 + 60 + 44 + 44 = 170 points, and the header of section 1 another 22, so its
  // first row begins at 192.
  EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 170 + 22, 320, 60));
  // All 340 points fit into 480, and each of the six rows has a cell although the source returned
  // null for it.
  EXPECT_EQ(t->visibleCells().size(), 6u);
  ASSERT_TRUE(t->headerViewForSection(1));
  EXPECT_EQ(t->headerViewForSection(1)->frame().origin.y, 170);

  // The model shrinks first here too, so that the section count agrees with the deletion.
  src->sections = 1;
  t->deleteSections({0}, UITableViewRowAnimationFade);
  EXPECT_EQ(t->numberOfSections(), 1);
  EXPECT_EQ(t->visibleCells().size(), 3u);
}

}  // namespace
