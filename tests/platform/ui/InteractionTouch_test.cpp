// Touches on scroll views, tables, alerts, sheets and text fields, sent the
// way the window sends the mouse.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "graphics/CGContext.h"

namespace {

// A union grows as soon as inner sticks out, so equality means containment, with shared edges
// counted as inside. An inner reaching x 330 in an outer ending at 320 gives a union ending at
// 330, which differs.
bool touchAreaContains(CGRect outer, CGRect inner) { return CGRectUnion(outer, inner) == outer; }

// Delegate and data source in one, logging what a user's touches cause.
class TouchLog : public UITableViewDataSource, public UITableViewDelegate {
 public:
  explicit TouchLog(long rows) : rows(rows) {}
  long numberOfRowsInSection(UITableView&, long) override { return rows; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
  // Handing the path back unchanged lets the selection go ahead; an empty result would veto it.
  std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    events.push_back("willSelect " + std::to_string(path.row));
    return path;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    events.push_back("didSelect " + std::to_string(path.row));
  }
  void scrollViewWillBeginDragging(UIScrollView&) override { scrolls.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    scrolls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(UIScrollView&) override { scrolls.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(UIScrollView&) override { scrolls.push_back("didEndDecelerating"); }

  long rows;
  // Cells write here too, through a raw pointer, so highlight changes and delegate calls end up in
  // one sequence whose order can be compared.
  std::vector<std::string> events;
  // Kept apart from events so that a scroll can be checked to cause no row event at all.
  std::vector<std::string> scrolls;
};

// A cell that logs its highlight and selection changes.
class LoggingCell : public UITableViewCell {
 public:
  // The reuse identifier must be the one the data source dequeues with, or no cell would be found
  // for reuse.
  LoggingCell(std::vector<std::string>* log) : UITableViewCell(UITableViewCellStyleDefault, "log"), log_(log) {}
  void setHighlighted(bool on, bool animated) override {
    // Compared before the base class changes the state, so setting the value the cell already has
    // leaves no entry in the log.
    if (on != isHighlighted()) log_->push_back(std::string(on ? "highlight " : "unhighlight ") + name());
    UITableViewCell::setHighlighted(on, animated);
  }
  void setSelected(bool on, bool animated) override {
    if (on != isSelected()) log_->push_back(std::string(on ? "select " : "deselect ") + name());
    UITableViewCell::setSelected(on, animated);
  }
  // Read when the entry is written, so a reused cell logs the row it shows now and not the one it
  // was made for.
  std::string name() { return textLabel()->text(); }

 private:
  std::vector<std::string>* log_;
};

std::shared_ptr<UITableViewCell> TouchLog::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier("log");
  // The new cell keeps a pointer into this object, which therefore has to outlive the table's
  // cells.
  if (!cell) cell = UIView::makeView<LoggingCell>(&events);
  cell->textLabel()->setText(std::to_string(path.row));
  return cell;
}

class InteractionTouchTest : public InteractionTest {
 protected:
  // Each test calls this first, since log and table are null until then. The layout at the end
  // creates the visible cells at once, so that a test can look them up by index path.
  void build(long rows, CGRect frame = CGRectMake(0, 0, 320, 480)) {
    log = std::make_shared<TouchLog>(rows);
    table = UITableView::create(frame, UITableViewStylePlain);
    table->setDataSource(log);
    table->setDelegate(log);
    window->addSubview(table);
    table->layoutIfNeeded();
  }
  // Looks at visible cells; a highlight on a cell that has scrolled out of view would go
  // unnoticed.
  bool anyHighlighted() const {
    for (const auto& cell : table->visibleCells())
      if (cell->isHighlighted()) return true;
    return false;
  }
  // Declared before the table because members are destroyed in reverse order: the cells' pointer
  // into its events stays valid until the table has let go of them.
  std::shared_ptr<TouchLog> log;
  UITableView::Ptr table;
};

TEST_F(InteractionTouchTest, ADragScrollsByItsLengthLessTheSlopAndSelectsNothing) {
  build(50);
  // The finger rests before lifting: no momentum.
  UIDriver::pan(window, {160, 400}, {160, 100}, 10, 0.3, 0.2);
  // The finger travels from y 400 to y 100, which is 300 points. The movement used up in
  // recognising the drag does not scroll.
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 300 - UIScrollView::kTouchSlop);
  EXPECT_FALSE(table->isDecelerating());
  // The message is evaluated when the check fails, and then the vector has a first element, so
  // front() is not called on an empty one.
  EXPECT_TRUE(log->events.empty()) << log->events.front();
  EXPECT_FALSE(anyHighlighted());
  EXPECT_EQ(log->scrolls, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));

  // Dragged back past the top, the content follows less than the finger and
  // springs back once released.
  UIDriver::pan(window, {160, 100}, {160, 460}, 10, 0.3, 0.2);
  EXPECT_LT(table->contentOffset().y, 0);
  // The bound is where the content would end if it followed the finger one to one from offset 290:
  // 360 points down, less the slop. Resistance past the top has to keep the offset above that.
  EXPECT_GT(table->contentOffset().y, 290 - 360 + UIScrollView::kTouchSlop);
  UIDriver::wait(1);
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_TRUE(log->events.empty());
}

TEST_F(InteractionTouchTest, AFlickKeepsMovingOnTheClockAndStopsWithinTheContent) {
  build(50);
  UIDriver::swipe(table, UISwipeGestureRecognizerDirectionUp, 200);
  // The offset at the moment of release, against which the later movement is measured.
  const double released = table->contentOffset().y;
  EXPECT_TRUE(table->isDecelerating());
  UIDriver::wait(0.3);
  // The finger is already up, so further movement can come from momentum alone.
  EXPECT_GT(table->contentOffset().y, released);
  UIDriver::wait(5);
  EXPECT_FALSE(table->isDecelerating());
  EXPECT_GT(table->contentOffset().y, released + 200);
  EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
  EXPECT_TRUE(log->events.empty());
  // The deceleration must be announced by the end of the drag and then reported as one begin and
  // one end, without repeats while it runs.
  EXPECT_EQ(log->scrolls, (std::vector<std::string>{"willBeginDragging", "didEndDragging(decelerate)",
                                                    "willBeginDecelerating", "didEndDecelerating"}));

  // A hard flick stops at the end of the content; a finger on moving
  // content stops it and selects nothing.
  UIDriver::swipe(table, UISwipeGestureRecognizerDirectionUp, 400);
  UIDriver::wait(0.1);
  // The tap has to meet moving content. On a resting table the same tap would select a row and the
  // checks below would mean something else.
  ASSERT_TRUE(table->isDecelerating());
  UIDriver::tap(table);
  EXPECT_FALSE(table->isDecelerating());
  EXPECT_TRUE(log->events.empty());
  // The second flick begins while the first is still moving, with no wait between them, so that
  // together they carry the content to its very end.
  UIDriver::swipe(table, UISwipeGestureRecognizerDirectionUp, 400);
  UIDriver::swipe(table, UISwipeGestureRecognizerDirectionUp, 400);
  UIDriver::wait(5);
  EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
}

TEST_F(InteractionTouchTest, ATapHighlightsThenSelectsInThePhonesOrder) {
  build(50);
  auto cell = table->cellForRowAtIndexPath({0, 2});
  // A table returns a cell for rows now visible; row 2 is, as nothing has been scrolled.
  ASSERT_TRUE(cell);
  UIDriver::tap(cell);
  // The highlight is taken off last, after the selection is set, so the row does not lose its mark
  // between press and selection.
  EXPECT_EQ(log->events,
            (std::vector<std::string>{"highlight 2", "willSelect 2", "select 2", "didSelect 2", "unhighlight 2"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));

  // A held finger highlights only after the scroll view's short delay.
  log->events.clear();
  auto other = table->cellForRowAtIndexPath({0, 4});
  auto touches = UIDriver::touchDown(window, {UIDriver::toWindow(other, UIDriver::centerOf(other))});
  // Checks on both sides of the delay: half of it has passed here, one and a half times after the
  // second wait.
  UIDriver::wait(UIScrollView::kContentTouchDelay / 2);
  EXPECT_FALSE(other->isHighlighted());
  UIDriver::wait(UIScrollView::kContentTouchDelay);
  EXPECT_TRUE(other->isHighlighted());
  UIDriver::touchUp(touches);
  // The old row is deselected between willSelect and the selection of the new one, so the delegate
  // is asked while the former selection still stands.
  EXPECT_EQ(log->events, (std::vector<std::string>{"highlight 4", "willSelect 4", "deselect 2", "select 4",
                                                   "didSelect 4", "unhighlight 4"}));
}

TEST_F(InteractionTouchTest, ATouchThatBecomesADragOrIsCancelledLosesItsHighlight) {
  build(50);
  auto cell = table->cellForRowAtIndexPath({0, 3});
  // Computed once for both rounds. It stays right because a cancelled touch leaves the table where
  // it was.
  const CGPoint p = UIDriver::toWindow(cell, UIDriver::centerOf(cell));
  for (bool cancel : {true, false}) {  // the cancel first: the drag moves the rows
    log->events.clear();
    auto touches = UIDriver::touchDown(window, {p});
    // Long enough for the delayed highlight to appear; without it there would be nothing to lose
    // and the test would prove nothing.
    UIDriver::wait(0.2);
    ASSERT_TRUE(cell->isHighlighted());
    if (cancel) {
      // The second argument ends the touch as cancelled instead of lifted.
      UIDriver::touchUp(touches, true);
    } else {
      // Moving 40 points up goes beyond the slop, so the table takes over the touch and the cell
      // must drop its highlight at once, before the finger lifts.
      UIDriver::touchMove(touches, {{p.x, p.y - 40}});
      EXPECT_FALSE(cell->isHighlighted());
      EXPECT_TRUE(table->isDragging());
      UIDriver::touchUp(touches);
    }
    EXPECT_FALSE(cell->isHighlighted());
    // Both ways of losing the touch must leave the same two entries, with no willSelect in
    // between.
    EXPECT_EQ(log->events, (std::vector<std::string>{"highlight 3", "unhighlight 3"})) << cancel;
    EXPECT_FALSE(table->indexPathForSelectedRow());
  }
}

TEST_F(InteractionTouchTest, OnlyALiftInsideThePressedRowSelects) {
  // A table that cannot scroll, so no move drags; it ends above the window's bottom.
  build(5, CGRectMake(0, 0, 320, 300));
  // With scrolling off, a move stays with the pressed row instead of becoming a drag, so the place
  // of the lift alone decides.
  table->setScrollEnabled(false);
  struct Case {
    CGPoint end;  // window point where the finger lifts
    bool selects;
  };
  const Case cases[] = {
      {{165, 70}, true},    // within the pressed row (row 1: y 44..88)
      {{160, 100}, false},  // in the next row
      {{160, 400}, false},  // below the table
      {{-5, 66}, false},    // off its side
  };
  for (const auto& c : cases) {
    // Drops the selection left by the case before, which would otherwise make a case that selects
    // nothing look as if it had.
    table->selectRowAtIndexPath(std::nullopt, false, UITableViewScrollPositionNone);
    // Presses the middle of row 1, at y 66 between 44 and 88. Lifting at y 70 stays inside, while
    // y 100 is already in row 2.
    auto touches = UIDriver::touchDown(window, {{160, 66}});
    UIDriver::wait(0.2);
    UIDriver::touchMove(touches, {c.end});
    UIDriver::touchUp(touches);
    EXPECT_EQ(table->indexPathForSelectedRow().has_value(), c.selects) << c.end.x << "," << c.end.y;
    EXPECT_FALSE(anyHighlighted());
    EXPECT_EQ(table->contentOffset().y, 0);
  }
}

// ---- Alerts and sheets ----

class ButtonLog : public UIAlertViewDelegate, public UIActionSheetDelegate {
 public:
  // Alerts and sheets share the callback name; the type of the first parameter picks the overload,
  // and each fills its own list.
  void clickedButtonAtIndex(UIAlertView&, int index) override { alertClicks.push_back(index); }
  void didDismissWithButtonIndex(UIAlertView&, int index) override { alertDismissals.push_back(index); }
  void clickedButtonAtIndex(UIActionSheet&, int index) override { sheetClicks.push_back(index); }
  std::vector<int> alertClicks, alertDismissals, sheetClicks;
};

TEST_F(InteractionTouchTest, AlertButtonsAreTappedWhereTheyAreDrawnAndTheDimmingSwallowsOtherTaps) {
  auto delegate = std::make_shared<ButtonLog>();
  // One fresh alert per button, because pressing a button dismisses it.
  for (int index : {0, 1}) {
    auto alert = UIAlertView::create("Delete?", "The chapter goes away.", delegate, "No", {"Yes"});
    alert->show();
    // Frames are read and buttons tapped below, so the box must have reached its final place.
    UIDriver::finishAnimations();
    // The box sits in the middle with both buttons inside it, side by side.
    auto box = alert->boxView();
    ASSERT_TRUE(box);
    // Converting to a null view gives window coordinates, which makes frames from different
    // parents comparable.
    const CGRect boxFrame = box->convertRectToView(box->bounds(), nullptr);
    // The centre of a screen of 320 by 480 points.
    EXPECT_TRUE(CGRectContainsPoint(boxFrame, {160, 240}));
    auto no = alert->buttonViewAtIndex(0), yes = alert->buttonViewAtIndex(1);
    ASSERT_TRUE(no && yes);
    const CGRect noFrame = no->convertRectToView(no->bounds(), nullptr);
    const CGRect yesFrame = yes->convertRectToView(yes->bounds(), nullptr);
    EXPECT_TRUE(touchAreaContains(boxFrame, noFrame));
    EXPECT_TRUE(touchAreaContains(boxFrame, yesFrame));
    EXPECT_LT(noFrame.origin.x, yesFrame.origin.x);

    // Outside the box nothing happens, and nothing under the alert is reached.
    auto under = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    under->setFrame(CGRectMake(0, 400, 320, 60));
    int underTaps = 0;
    under->addTarget(nullptr, [&underTaps] { ++underTaps; }, UIControlEventTouchUpInside);
    // Index 0 puts the button behind the window's other subviews.
    window->insertSubviewAtIndex(under, 0);
    // The point lies within the button, which spans y 400 to 460, so the tap would be counted if
    // the alert let it through.
    UIDriver::tap(window, CGPoint{160, 430});
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(underTaps, 0);
    EXPECT_TRUE(delegate->alertClicks.empty());

    ASSERT_TRUE(UIDriver::pressAlertButton(index));
    EXPECT_EQ(delegate->alertClicks, (std::vector<int>{index}));
    EXPECT_EQ(delegate->alertDismissals, (std::vector<int>{index}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(alert->superview());
    // The button's action refers to this round's underTaps, so the button must not stay in the
    // window once the round is over.
    under->removeFromSuperview();
    // The delegate serves both rounds; emptying its lists lets the next one again expect exactly
    // one entry.
    delegate->alertClicks.clear();
    delegate->alertDismissals.clear();
  }
}

TEST_F(InteractionTouchTest, AlertTextFieldsSitInTheBoxAndTakeTyping) {
  auto alert = UIAlertView::create("Sign in", "", {}, "Cancel", {"OK"});
  // This style provides the two fields used below: login at index 0, password at index 1.
  alert->setAlertViewStyle(UIAlertViewStyleLoginAndPasswordInput);
  alert->show();
  UIDriver::finishAnimations();
  auto login = alert->textFieldAtIndex(0), password = alert->textFieldAtIndex(1);
  const CGRect box = alert->boxView()->convertRectToView(alert->boxView()->bounds(), nullptr);
  EXPECT_TRUE(touchAreaContains(box, login->convertRectToView(login->bounds(), nullptr)));
  EXPECT_TRUE(touchAreaContains(box, password->convertRectToView(password->bounds(), nullptr)));
  UIDriver::tap(password);
  EXPECT_TRUE(password->isFirstResponder());
  UIDriver::typeText("abc");
  EXPECT_EQ(password->text(), "abc");
  // Three bullets, U+2022, each taking the three bytes E2 80 A2 in UTF-8: one for each typed
  // letter. The text itself keeps the letters.
  EXPECT_EQ(password->displayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST_F(InteractionTouchTest, ActionSheetButtonsAreTappedWhereTheyAreDrawn) {
  auto delegate = std::make_shared<ButtonLog>();
  // The three titles make buttons 0 to 2. Each round presses one on a new sheet and expects just
  // that index, without tying an index to a title.
  for (int index : {0, 1, 2}) {
    auto sheet = UIActionSheet::create("Share", delegate, "Cancel", "Delete", {"Save"});
    sheet->showInView(window);
    UIDriver::finishAnimations();
    auto button = sheet->buttonViewAtIndex(index);
    ASSERT_TRUE(button);
    EXPECT_TRUE(touchAreaContains(window->bounds(), button->convertRectToView(button->bounds(), nullptr)));
    ASSERT_TRUE(UIDriver::pressActionSheetButton(index));
    EXPECT_EQ(delegate->sheetClicks, (std::vector<int>{index}));
    EXPECT_FALSE(sheet->isVisible());
    delegate->sheetClicks.clear();
  }
}

// ---- Drawing of text fields and buttons ----

class DrawingTest : public InteractionTest {
 protected:
  // Scale 1 makes a pixel equal to a point, so the tests can use view coordinates in pixelAt. The
  // context is not opaque, so places where nothing is drawn keep alpha 0.
  CGImageRef render(const UIView::Ptr& view) {
    auto context = CGContext::createImageContext(view->bounds().size, false, 1);
    view->layer()->renderInContext(context);
    return context->makeImage();
  }
  // Counts pixels of the rect whose colour satisfies `pred`.
  template <class Pred>
  static int count(const CGImageRef& image, CGRect r, Pred pred) {
    int n = 0;
    for (int y = int(r.origin.y); y < int(CGRectGetMaxY(r)); ++y)
      for (int x = int(r.origin.x); x < int(CGRectGetMaxX(r)); ++x)
        if (pred(image->pixelAt(x, y))) ++n;
    return n;
  }
  // The alpha condition keeps clear pixels, whose colour values are all 0, from counting as black.
  static bool dark(RGBA8 p) { return p.r < 90 && p.g < 90 && p.b < 90 && p.a > 200; }
  // Equal channels strictly between 120 and 230, which leaves out white, dark text and the blue of
  // the caret.
  static bool lightGrey(RGBA8 p) { return p.r > 120 && p.r < 230 && p.r == p.g && p.g == p.b; }
  static bool blue(RGBA8 p) { return p.b > 180 && p.r < 120; }
};

TEST_F(DrawingTest, TextFieldDrawsBorderPlaceholderTextCaretAndBullets) {
  auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
  field->setBackgroundColor(UIColor::whiteColor());
  field->setBorderStyle(UITextBorderStyleLine);
  field->setPlaceholder("Name");
  window->addSubview(field);
  // Stays inside the field's edges, so the dark border is not counted as text.
  const CGRect textArea = CGRectMake(4, 2, 150, 26);

  auto image = render(field);
  EXPECT_TRUE(dark(image->pixelAt(0, 15)));  // the border
  EXPECT_GT(count(image, textArea, lightGrey), 10);  // placeholder in grey
  // Proves that the dark pixels found after typing are the text.
  EXPECT_EQ(count(image, textArea, dark), 0);

  UIDriver::tap(field);
  UIDriver::typeText("Hello");
  image = render(field);
  EXPECT_GT(count(image, textArea, dark), 10);  // the text, no placeholder
  const CGRect caret = field->caretRect();
  // The caret must stand behind the typed word, not at the start of the field.
  EXPECT_GT(caret.origin.x, 20);
  // The inset trims the caret's top and bottom by 3 points but not its width, which is too narrow
  // to lose anything.
  EXPECT_GT(count(image, CGRectInset(caret, 0, 3), blue), 0);

  // Secure entry draws bullets: other pixels, the same caret place for the same count.
  auto plain = render(field);
  field->setSecureTextEntry(true);
  auto secure = render(field);
  int differing = 0;
  for (int y = 2; y < 28; ++y)
    for (int x = 4; x < 150; ++x)
      if (!(secure->pixelAt(x, y) == plain->pixelAt(x, y))) ++differing;
  EXPECT_GT(differing, 10);

  // Done editing: no caret.
  field->resignFirstResponder();
  image = render(field);
  // The caret's place is asked for again, so the check looks where it would be drawn now.
  EXPECT_EQ(count(image, CGRectInset(field->caretRect(), 0, 3), blue), 0);
}

TEST_F(DrawingTest, RoundedRectButtonDrawsItsBorderAndAFilledHighlight) {
  auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
  button->setFrame(CGRectMake(0, 0, 120, 44));
  button->setTitle("Go", UIControlStateNormal);
  window->addSubview(button);
  auto image = render(button);
  EXPECT_LT(image->pixelAt(60, 0).r, 200);      // top border line
  EXPECT_EQ(image->pixelAt(0, 0).a, 0);         // outside the rounded corner
  // Also the reference for the highlight: the same pixel must turn from white to blue below.
  EXPECT_EQ(image->pixelAt(10, 22), (RGBA8{255, 255, 255, 255}));  // white inside
  button->setHighlighted(true);
  image = render(button);
  EXPECT_TRUE(blue(image->pixelAt(10, 22)));
}

}  // namespace
