// The edit menu, the picker, the search bar and the action sheet as drawn
// and as used with touches sent the way the window sends the mouse.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "graphics/CGContext.h"

namespace {

CGRect inWindow(const UIView::Ptr& view) { return view->convertRectToView(view->bounds(), nullptr); }
bool contains(CGRect outer, CGRect inner) { return CGRectUnion(outer, inner) == outer; }

class OverlayTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    window->setBackgroundColor(UIColor::whiteColor());
  }
  CGImageRef render(const UIView::Ptr& view) {
    view->layoutIfNeeded();
    auto context = CGContext::createImageContext(view->bounds().size, false, 1);
    view->layer()->renderInContext(context);
    return context->makeImage();
  }
  static RGBA8 at(const CGImageRef& image, CGPoint p) { return image->pixelAt(int(p.x), int(p.y)); }
  static bool dark(RGBA8 p) { return p.r < 60 && p.g < 60 && p.b < 60; }
  static bool white(RGBA8 p) { return p.r > 245 && p.g > 245 && p.b > 245; }
  // Pixels of `r` whose colour satisfies `pred`.
  template <class Pred>
  static int count(const CGImageRef& image, CGRect r, Pred pred) {
    int n = 0;
    for (int y = int(r.origin.y); y < int(CGRectGetMaxY(r)); ++y)
      for (int x = int(r.origin.x); x < int(CGRectGetMaxX(r)); ++x)
        if (pred(image->pixelAt(x, y))) ++n;
    return n;
  }
};

// ---- Edit menu ----

// A screen that takes first responder and performs its menu actions.
class MenuScreen : public UIViewController {
 public:
  std::vector<std::string> performed;
  bool canBecomeFirstResponder() const override { return true; }
  bool performAction(const std::string& action, std::shared_ptr<UIResponder>) override {
    performed.push_back(action);
    return true;
  }
};

class MenuOverlayTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    UIMenuController::sharedMenuController().reset();
    screen = std::make_shared<MenuScreen>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    row = UIView::create(CGRectMake(0, 240, 320, 44));
    screen->view()->addSubview(row);
    other = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    other->setFrame(CGRectMake(20, 400, 280, 44));
    other->addTarget(nullptr, [this] { ++otherTaps; }, UIControlEventTouchUpInside);
    screen->view()->addSubview(other);
    ASSERT_TRUE(screen->becomeFirstResponder());
  }
  void TearDown() override {
    UIMenuController::sharedMenuController().reset();
    OverlayTest::TearDown();
  }
  void show() {
    auto& menu = UIMenuController::sharedMenuController();
    menu.setMenuItems({UIMenuItem("Reply", "reply"), UIMenuItem("Copy", "copy"), UIMenuItem("Delete", "remove")});
    menu.setTargetRect(row->bounds(), row);
    menu.setMenuVisible(true, true);
    UIDriver::finishAnimations();
  }
  std::shared_ptr<MenuScreen> screen;
  UIView::Ptr row;
  UIButton::Ptr other;
  int otherTaps = 0;
};

TEST_F(MenuOverlayTest, TheBarOfItemsIsDrawnAboveTheTargetWithItsArrowPointingAtIt) {
  show();
  auto& menu = UIMenuController::sharedMenuController();
  ASSERT_TRUE(menu.isMenuVisible());
  const CGRect bar = menu.menuFrame();
  const CGFloat targetTop = inWindow(row).origin.y;
  EXPECT_LE(CGRectGetMaxY(bar), targetTop);
  EXPECT_GT(CGRectGetMaxY(bar), targetTop - 10);  // close to the target
  EXPECT_NEAR(CGRectGetMidX(bar), 160, 1);
  // The buttons sit side by side in the bar, left to right in item order.
  CGFloat lastX = -1;
  for (std::size_t i = 0; i < 3; ++i) {
    auto button = menu.buttonViewAtIndex(i);
    ASSERT_TRUE(button);
    const CGRect f = inWindow(button);
    EXPECT_TRUE(contains(bar, f));
    EXPECT_GT(f.origin.x, lastX);
    lastX = f.origin.x;
  }
  EXPECT_FALSE(menu.buttonViewAtIndex(3));

  auto image = render(window);
  const CGFloat barBottom = CGRectGetMaxY(bar) - UIMenuBarView::kArrowHeight;
  // The bar is dark with light titles; the arrow under it at the target's
  // middle, and nothing dark beside the arrow.
  EXPECT_GT(count(image, CGRectMake(bar.origin.x + 8, bar.origin.y + 4, bar.size.width - 16, 6), dark), 100);
  EXPECT_GT(count(image, CGRectInset(inWindow(menu.buttonViewAtIndex(0)), 6, 8), white), 5);
  EXPECT_TRUE(dark(at(image, {160, barBottom + 2})));
  EXPECT_TRUE(white(at(image, {CGRectGetMinX(bar) + 4, barBottom + 4})));
  EXPECT_TRUE(white(at(image, {160, CGRectGetMaxY(bar) + 1})));

  // With no room above, the bar goes below the target and its arrow points up.
  menu.setMenuVisible(false);
  row->setFrame(CGRectMake(0, 2, 320, 44));
  show();
  const CGRect below = menu.menuFrame();
  EXPECT_GE(below.origin.y, CGRectGetMaxY(inWindow(row)));
  image = render(window);
  EXPECT_TRUE(dark(at(image, {160, below.origin.y + UIMenuBarView::kArrowHeight - 2})));
  EXPECT_TRUE(white(at(image, {CGRectGetMinX(below) + 4, below.origin.y + 3})));
}

TEST_F(MenuOverlayTest, ATapOnAnItemSendsItsActionAndATapElsewhereOnlyHidesTheMenu) {
  struct Case {
    int item;  // -1: a tap on the button elsewhere; -2: on empty screen
    std::vector<std::string> performed;
    int otherTaps;
  };
  const Case cases[] = {
      {0, {"reply"}, 0},
      {2, {"remove"}, 0},
      {-1, {}, 1},  // the menu hides and the tap goes on to the button
      {-2, {}, 0},
  };
  for (const auto& c : cases) {
    screen->performed.clear();
    otherTaps = 0;
    show();
    ASSERT_TRUE(UIMenuController::sharedMenuController().isMenuVisible());
    if (c.item >= 0) ASSERT_TRUE(UIDriver::pressMenuItem(static_cast<std::size_t>(c.item)));
    else if (c.item == -1) UIDriver::tap(other);
    else UIDriver::tap(window, CGPoint{160, 120});
    UIDriver::finishAnimations();
    EXPECT_FALSE(UIMenuController::sharedMenuController().isMenuVisible()) << c.item;
    EXPECT_FALSE(UIMenuController::sharedMenuController().menuView()) << c.item;
    EXPECT_EQ(screen->performed, c.performed) << c.item;
    EXPECT_EQ(otherTaps, c.otherTaps) << c.item;
  }
  // A drag that starts on the bar and ends off its item sends nothing.
  show();
  auto button = UIMenuController::sharedMenuController().buttonViewAtIndex(1);
  const CGRect f = inWindow(button);
  UIDriver::pan(window, {CGRectGetMidX(f), CGRectGetMidY(f)}, {CGRectGetMidX(f), CGRectGetMaxY(f) + 80});
  EXPECT_TRUE(screen->performed.empty());
}

// ---- Picker ----

struct Months : UIPickerViewDataSource, UIPickerViewDelegate {
  long rows = 12;
  std::vector<std::pair<long, long>> selected;
  long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
  long numberOfRowsInComponent(UIPickerView&, long component) override { return component == 0 ? rows : 3; }
  std::optional<std::string> titleForRow(UIPickerView&, long row, long component) override {
    return (component == 0 ? "M" : "Y") + std::to_string(row + 1);
  }
  CGFloat widthForComponent(UIPickerView&, long component) override { return component == 0 ? 180 : 100; }
  void didSelectRow(UIPickerView&, long row, long component) override { selected.emplace_back(row, component); }
};

class PickerOverlayTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    picker = UIPickerView::create(CGRectMake(0, 264, 320, 216));
    months = std::make_shared<Months>();
    picker->setDataSource(months);
    picker->setDelegate(months);
    window->addSubview(picker);
    picker->layoutIfNeeded();
  }
  // The middle of wheel `component`, in the picker.
  CGPoint wheelMiddle(long component) {
    const CGRect band = picker->selectionBandRect();
    auto label = picker->viewForRow(picker->selectedRowInComponent(component), component);
    return {CGRectGetMidX(label->convertRectToView(label->bounds(), picker)), CGRectGetMidY(band)};
  }
  UIPickerView::Ptr picker;
  std::shared_ptr<Months> months;
};

TEST_F(PickerOverlayTest, RowsAreDrawnAroundTheSelectionBand) {
  picker->selectRow(5, 0, false);
  const CGRect band = picker->selectionBandRect();
  EXPECT_EQ(band.size.height, UIPickerView::kDefaultRowHeight);
  EXPECT_NEAR(CGRectGetMidY(band), 108, 1);
  // The selected row fills the band; the rows around it fill the wheel, top to bottom.
  auto middle = picker->viewForRow(5, 0);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->convertRectToView(middle->bounds(), picker).origin.y, band.origin.y);
  for (long row : {2L, 3L, 4L, 6L, 7L, 8L}) EXPECT_TRUE(picker->viewForRow(row, 0)) << row;
  EXPECT_FALSE(picker->viewForRow(0, 0));

  auto image = render(picker);
  // A line along each edge of the band across both wheels; white wheel between.
  for (CGFloat x : {40.0, 250.0}) {
    EXPECT_LT(at(image, {x, band.origin.y}).r, 180) << x;
    EXPECT_LT(at(image, {x, CGRectGetMaxY(band) - 1}).r, 180) << x;
    EXPECT_TRUE(white(at(image, {x, band.origin.y - 3}))) << x;
  }
  // The middle row's title is drawn in the band, as are its neighbours'.
  EXPECT_GT(count(image, CGRectInset(band, 20, 4), dark), 20);
  EXPECT_GT(count(image, CGRectOffset(CGRectInset(band, 20, 4), 0, -44), dark), 20);

  // The selection indicator tints the band.
  picker->setShowsSelectionIndicator(true);
  image = render(picker);
  const RGBA8 tinted = at(image, {22, CGRectGetMidY(band)});  // over the first wheel's white
  EXPECT_GT(tinted.b, tinted.r + 10);
}

TEST_F(PickerOverlayTest, DragsFlicksAndTapsSelectRowsAndTellTheDelegate) {
  picker->selectRow(5, 0, false);
  const CGPoint mid = wheelMiddle(0);
  struct Case {
    const char* what;
    CGFloat dy;       // finger movement (up is negative)
    double duration;  // seconds the finger moves
    double hold;      // seconds it rests before lifting
    long expected;    // row selected afterwards, from row 5
  };
  const Case cases[] = {
      {"one row up, slowly", -44 - UIPickerView::kDragSlop, 0.3, 0.2, 6},
      {"two rows down", 2 * 44 + UIPickerView::kDragSlop, 0.3, 0.2, 3},
      {"a bit over half a row", -(24 + UIPickerView::kDragSlop), 0.3, 0.2, 6},
      {"a bit under half a row", -(20 + UIPickerView::kDragSlop), 0.3, 0.2, 5},
      {"within the slop: a tap on the band", -8, 0.1, 0, 5},
      {"past the first row", 400, 0.3, 0.2, 0},
      {"past the last row", -600, 0.3, 0.2, 11},
      {"a flick of one row carries on", -44 - UIPickerView::kDragSlop, 0.08, 0, 5 + 1 + 3},
  };
  for (const auto& c : cases) {
    picker->selectRow(5, 0, false);
    months->selected.clear();
    UIDriver::pan(picker, mid, {mid.x, mid.y + c.dy}, 8, c.duration, c.hold);
    if (std::string(c.what).starts_with("a flick")) {
      EXPECT_GT(picker->selectedRowInComponent(0), 6) << c.what;
      EXPECT_LT(picker->selectedRowInComponent(0), 12) << c.what;
    } else {
      EXPECT_EQ(picker->selectedRowInComponent(0), c.expected) << c.what;
    }
    const long now = picker->selectedRowInComponent(0);
    if (now == 5) EXPECT_TRUE(months->selected.empty()) << c.what;
    else EXPECT_EQ(months->selected, (std::vector<std::pair<long, long>>{{now, 0}})) << c.what;
    // Settled: the selected row sits in the band again.
    auto label = picker->viewForRow(now, 0);
    ASSERT_TRUE(label) << c.what;
    EXPECT_EQ(label->convertRectToView(label->bounds(), picker).origin.y, picker->selectionBandRect().origin.y);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0) << c.what;  // the other wheel stays
  }

  // While the finger turns the wheel, the rows follow it.
  picker->selectRow(5, 0, false);
  const CGPoint start = UIDriver::toWindow(picker, mid);
  auto touches = UIDriver::touchDown(window, {start});
  UIDriver::wait(0.05);
  UIDriver::touchMove(touches, {{start.x, start.y - UIPickerView::kDragSlop - 22}});
  auto label = picker->viewForRow(5, 0);
  EXPECT_EQ(label->convertRectToView(label->bounds(), picker).origin.y, picker->selectionBandRect().origin.y - 22);
  // A cancelled touch puts the wheel back without telling anyone.
  months->selected.clear();
  UIDriver::touchUp(touches, true);
  EXPECT_EQ(picker->selectedRowInComponent(0), 5);
  EXPECT_TRUE(months->selected.empty());

  // Taps on the rows above and below the band of the second wheel.
  const CGPoint second = wheelMiddle(1);
  UIDriver::tap(picker, CGPoint{second.x, second.y + 44});
  UIDriver::wait(0.5);
  UIDriver::tap(picker, CGPoint{second.x, second.y + 88});
  UIDriver::wait(0.5);
  UIDriver::tap(picker, CGPoint{second.x, second.y - 44});
  EXPECT_EQ(months->selected, (std::vector<std::pair<long, long>>{{1, 1}, {2, 1}, {1, 1}}));
  EXPECT_EQ(picker->selectedRowInComponent(0), 5);
}

// ---- Search bar ----

struct SearchLog : UISearchBarDelegate {
  std::vector<std::string> events;
  void searchBarTextDidBeginEditing(UISearchBar&) override { events.push_back("didBegin"); }
  void textDidChange(UISearchBar&, const std::string& text) override { events.push_back("text:" + text); }
  void searchBarSearchButtonClicked(UISearchBar&) override { events.push_back("search"); }
  void searchBarCancelButtonClicked(UISearchBar& bar) override {
    events.push_back("cancel");
    bar.setText("");
    bar.resignFirstResponder();
    bar.setShowsCancelButton(false, false);
  }
  void searchBarTextDidEndEditing(UISearchBar&) override { events.push_back("didEnd"); }
};

class SearchOverlayTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    bar = UISearchBar::create(CGRectMake(0, 20, 320, 44));
    bar->setPlaceholder("Title or author");
    log = std::make_shared<SearchLog>();
    bar->setDelegate(log);
    window->addSubview(bar);
  }
  UISearchBar::Ptr bar;
  std::shared_ptr<SearchLog> log;
};

TEST_F(SearchOverlayTest, TheFieldAndCancelButtonAreDrawnAndWorkWhereTheyAreDrawn) {
  auto tinted = [](RGBA8 p) { return p.b > p.r + 20 && p.r > 60 && p.r < 160; };
  auto grey = [](RGBA8 p) { return p.r > 120 && p.r < 230 && p.r == p.g && p.g == p.b; };
  const CGRect field = inWindow(bar->textField());
  auto image = render(window);
  // The tinted bar around a white rounded field holding the grey placeholder.
  EXPECT_TRUE(tinted(at(image, {3, 42})));
  EXPECT_TRUE(tinted(at(image, {field.origin.x + 1, field.origin.y + 1})));  // outside the rounded corner
  EXPECT_TRUE(white(at(image, {CGRectGetMaxX(field) - 10, CGRectGetMidY(field)})));
  EXPECT_GT(count(image, CGRectInset(field, 6, 6), grey), 10);
  EXPECT_EQ(count(image, CGRectInset(field, 6, 6), dark), 0);
  // Past where a short text ends, the placeholder still draws.
  auto tail = [&](CGRect f) { return CGRectMake(f.origin.x + 60, f.origin.y + 6, 60, f.size.height - 12); };
  auto notWhite = [](RGBA8 p) { return !white(p); };
  EXPECT_GT(count(image, tail(field), grey), 5);

  // A tap where the field is drawn focuses it; typing reaches the delegate.
  UIDriver::tap(window, CGPoint{CGRectGetMidX(field), CGRectGetMidY(field)});
  ASSERT_TRUE(bar->isEditing());
  bar->setShowsCancelButton(true, true);
  UIDriver::finishAnimations();
  UIDriver::typeText("One");
  UIDriver::pressReturn();
  image = render(window);
  const CGRect shrunk = inWindow(bar->textField());
  EXPECT_GT(count(image, CGRectInset(shrunk, 6, 6), dark), 10);  // the text, no placeholder
  EXPECT_EQ(count(image, tail(shrunk), notWhite), 0);
  // The cancel button shows right of the field, a darker tint with white title.
  auto cancel = bar->cancelButton();
  ASSERT_TRUE(cancel);
  const CGRect cancelFrame = inWindow(cancel);
  EXPECT_GE(cancelFrame.origin.x, CGRectGetMaxX(shrunk));
  EXPECT_LE(CGRectGetMaxX(cancelFrame), 320);
  const RGBA8 barColour = at(image, {3, 42});
  const RGBA8 buttonColour = at(image, {cancelFrame.origin.x + 4, CGRectGetMidY(cancelFrame)});
  EXPECT_LT(buttonColour.b, barColour.b);
  EXPECT_GT(count(image, CGRectInset(cancelFrame, 4, 4), white), 5);

  UIDriver::tap(window, CGPoint{CGRectGetMidX(cancelFrame), CGRectGetMidY(cancelFrame)});
  EXPECT_EQ(log->events, (std::vector<std::string>{"didBegin", "text:One", "search", "cancel", "text:", "didEnd"}));
  EXPECT_FALSE(bar->isEditing());
  EXPECT_FALSE(bar->cancelButton());
  EXPECT_EQ(inWindow(bar->textField()).size.width, field.size.width);
}

// ---- Action sheet ----

struct SheetLog : UIActionSheetDelegate {
  std::vector<int> clicks;
  void clickedButtonAtIndex(UIActionSheet&, int index) override { clicks.push_back(index); }
};

TEST_F(OverlayTest, AnActionSheetDimsTheScreenAndIgnoresTapsOutsideItsButtons) {
  auto under = UIButton::buttonWithType(UIButtonTypeRoundedRect);
  under->setFrame(CGRectMake(20, 60, 280, 44));
  int underTaps = 0;
  under->addTarget(nullptr, [&underTaps] { ++underTaps; }, UIControlEventTouchUpInside);
  window->addSubview(under);
  auto log = std::make_shared<SheetLog>();
  auto sheet = UIActionSheet::create("Share to", log, "Cancel", "", {"Friends", "Timeline"});
  auto before = render(window);
  sheet->showInView(window);
  UIDriver::finishAnimations();

  const CGRect panel = inWindow(sheet->panelView());
  EXPECT_EQ(CGRectGetMaxY(panel), 480);
  EXPECT_EQ(panel.size.width, 320);
  auto image = render(window);
  // Behind the sheet the screen is darker by the dimming, not hidden.
  const RGBA8 was = at(before, {10, 200}), now = at(image, {10, 200});
  EXPECT_EQ(was, (RGBA8{255, 255, 255, 255}));
  EXPECT_NEAR(now.r, 255 * (1 - UIActionSheet::kDimmingAlpha), 3);
  EXPECT_LT(at(image, {160, 82}).r, at(before, {160, 82}).r);

  // Taps above the panel, on the dimmed button or on the panel's title, do nothing.
  for (CGPoint p : {CGPoint{160, 82}, CGPoint{160, 200}, CGPoint{160, panel.origin.y + 10}}) {
    UIDriver::tap(window, p);
    EXPECT_TRUE(sheet->isVisible()) << p.y;
  }
  EXPECT_EQ(underTaps, 0);
  EXPECT_TRUE(log->clicks.empty());

  // The cancel button leaves, and the dimming goes with the sheet.
  ASSERT_TRUE(UIDriver::pressActionSheetButton(sheet->cancelButtonIndex()));
  EXPECT_EQ(log->clicks, (std::vector<int>{2}));
  EXPECT_FALSE(sheet->superview());
  image = render(window);
  EXPECT_EQ(at(image, {10, 200}), (RGBA8{255, 255, 255, 255}));
  UIDriver::tap(under);
  EXPECT_EQ(underTaps, 1);
}

}  // namespace
