/*
 * Drives the shared edit menu and the picker view through simulated taps and direct calls. The
 * menu tests show that items are filtered by asking the first responder and that a press sends the
 * action back to it. The picker tests use one object as data source and delegate, whose row counts
 * can be changed between reloads. The menu controller is shared by the whole process, so its
 * fixture resets it on both sides of a test; the picker's helper object must be kept alive by its
 * fixture.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "foundation/NSNotificationCenter.h"

namespace {

// ---- Edit menu ----

// A screen that takes first responder and allows only its own menu actions.
class CommentScreen : public UIViewController, public UIMenuActionValidator {
 public:
  // Actions in the order they arrived, so a test can tell which button was pressed and that it
  // fired once.
  std::vector<std::string> performed;
  // Without this the screen could not take first responder, and the menu would have nobody to ask.
  bool canBecomeFirstResponder() const override { return true; }
  // Decides by action name only. The delete action is refused, which is why its item is left out
  // of the menu.
  bool canPerformAction(const std::string& action, const std::shared_ptr<UIResponder>&) override {
    return action == "onReplyMenuItemTap" || action == "onCopyMenuItemTap";
  }
  // Returning true reports the action as handled.
  bool performAction(const std::string& action, std::shared_ptr<UIResponder>) override {
    performed.push_back(action);
    return true;
  }
};

// Puts a CommentScreen in the window and gives each test a menu controller with no items or target
// left over from another test.
class MenuTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    UIMenuController::sharedMenuController().reset();
    screen = std::make_shared<CommentScreen>();
    window->setRootViewController(screen);
  }
  void TearDown() override {
    // The menu is reset before the base class tears down, the reverse of the order in SetUp.
    UIMenuController::sharedMenuController().reset();
    InteractionTest::TearDown();
  }
  std::shared_ptr<CommentScreen> screen;
};

TEST_F(MenuTest, ShowsOnlyWhatTheChainCanPerformAndPressSendsTheAction) {
  auto& menu = UIMenuController::sharedMenuController();
  // Both observers below write to this list by reference. It is declared before them, so it
  // outlives the two returned tokens.
  std::vector<std::string> notes;
  auto willShow = NSNotificationCenter::defaultCenter().addObserver(
      UIMenuControllerWillShowMenuNotification, [&](const NSNotification&) { notes.push_back("willShow"); });
  auto didHide = NSNotificationCenter::defaultCenter().addObserver(
      UIMenuControllerDidHideMenuNotification, [&](const NSNotification&) { notes.push_back("didHide"); });

  menu.setMenuItems({UIMenuItem("回复", "onReplyMenuItemTap"), UIMenuItem("复制", "onCopyMenuItemTap"),
                     UIMenuItem("删除", "onDeleteMenuItemTap")});
  menu.setTargetRect(CGRectMake(0, 200, 320, 44), screen->view());
  // No first responder yet: nothing to show.
  menu.setMenuVisible(true, true);
  EXPECT_FALSE(menu.isMenuVisible());

  ASSERT_TRUE(screen->becomeFirstResponder());
  // The same call as before now succeeds, as the only thing that changed is the first responder.
  menu.setMenuVisible(true, true);
  ASSERT_TRUE(menu.isMenuVisible());
  auto shown = menu.visibleMenuItems();
  // Three items were set and one is refused by canPerformAction; the other two keep their order.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title(), "回复");
  EXPECT_EQ(shown[1].title(), "复制");
  // The menu is a view over the window, above the target rectangle.
  ASSERT_TRUE(menu.menuView());
  EXPECT_EQ(menu.menuView()->window(), window);
  // Converting to a null view gives window coordinates, the same space as the menu frame. The
  // lower edge of the menu may touch the top of the target but not pass it.
  EXPECT_LE(CGRectGetMaxY(menu.menuFrame()), screen->view()->convertRectToView(CGRectMake(0, 200, 320, 44), nullptr).origin.y);

  // A tap on the second button: the menu hides, then the action travels the chain.
  auto button = menu.menuView()->subviews().at(1);
  // Index 1 counts the visible buttons, so this is the copy item. The local pointer keeps the
  // button alive while the tap makes the menu drop its view.
  UIDriver::tap(button);
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_EQ(menu.menuView(), nullptr);
  EXPECT_EQ(screen->performed, (std::vector<std::string>{"onCopyMenuItemTap"}));
  // One willShow only: the first attempt, made without a first responder, posted nothing.
  EXPECT_EQ(notes, (std::vector<std::string>{"willShow", "didHide"}));
  // Item 0 was valid while the menu was up, but a hidden menu refuses the press.
  EXPECT_FALSE(menu.pressMenuItemAtIndex(0));
}

TEST_F(MenuTest, UpdateFollowsTheChainAndATargetOffScreenHidesTheMenu) {
  auto& menu = UIMenuController::sharedMenuController();
  menu.setMenuItems({UIMenuItem("复制", "onCopyMenuItemTap")});
  auto row = UIView::create(CGRectMake(0, 10, 320, 44));
  screen->view()->addSubview(row);
  // The target is given in the row's own coordinates. The row starts at y 10 in the screen's view,
  // which leaves too little space above it for the menu.
  menu.setTargetRect(row->bounds(), row);
  ASSERT_TRUE(screen->becomeFirstResponder());
  menu.setMenuVisible(true);
  ASSERT_TRUE(menu.isMenuVisible());
  // Near the top there is no room above: the menu goes below the row.
  EXPECT_GE(menu.menuFrame().origin.y, row->convertRectToView(row->bounds(), nullptr).origin.y + 44);

  menu.setMenuItems({UIMenuItem("删除", "onDeleteMenuItemTap")});
  // The new item list is checked against the responder here. Delete is refused, no item remains,
  // and the menu closes.
  menu.update();  // nothing the screen can perform is left
  EXPECT_FALSE(menu.isMenuVisible());

  menu.setMenuItems({UIMenuItem("复制", "onCopyMenuItemTap")});
  menu.setMenuVisible(true);
  // The row is still alive through the local pointer; what it loses is its place in the window,
  // and the next update notices that.
  row->removeFromSuperview();
  menu.update();
  EXPECT_FALSE(menu.isMenuVisible());
}

// ---- Picker ----

struct Wheels : UIPickerViewDataSource, UIPickerViewDelegate {
  // One entry for each wheel, holding its number of rows: two wheels, with 10 and 3 rows. Tests
  // change it to act as new data, which the picker sees on a reload.
  std::vector<long> rows{10, 3};
  // Pairs of row and component, in that order, one for each selection reported to the delegate.
  std::vector<std::pair<long, long>> selected;
  long numberOfComponentsInPickerView(UIPickerView&) override { return static_cast<long>(rows.size()); }
  // The component is used as an index without a check, so it must be below rows.size().
  long numberOfRowsInComponent(UIPickerView&, long component) override { return rows[component]; }
  // The title carries the wheel index and the row counted from 1: row 6 of wheel 0 gives "0:7".
  std::optional<std::string> titleForRow(UIPickerView&, long row, long component) override {
    return std::to_string(component) + ":" + std::to_string(row + 1);
  }
  CGFloat widthForComponent(UIPickerView&, long component) override { return component == 0 ? 200 : -1; }
  CGFloat rowHeightForComponent(UIPickerView&, long) override { return 40; }
  void didSelectRow(UIPickerView&, long row, long component) override { selected.emplace_back(row, component); }
};

// Holds the picker and the only lasting strong pointer to its data source and delegate.
class PickerTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    picker = UIPickerView::create();
    window->addSubview(picker);
    wheels = std::make_shared<Wheels>();
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
  }
  UIPickerView::Ptr picker;
  std::shared_ptr<Wheels> wheels;
};

TEST_F(PickerTest, SelectionFromCodeIsSilentAndASpinTellsTheDelegate) {
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 10);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  // A component that does not exist gives -1, which cannot be mistaken for row 0.
  EXPECT_EQ(picker->selectedRowInComponent(5), -1);

  // Even with animation the new selection can be read back at once.
  picker->selectRow(6, 0, true);
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);
  // Valid rows are 0 to 9 and valid components 0 and 1. Both calls below fall just past the end
  // and leave the selection at 6.
  picker->selectRow(10, 0, false);  // no such row
  picker->selectRow(0, 2, false);   // no such component
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);
  EXPECT_TRUE(wheels->selected.empty());

  // The selected row sits in the middle band with its title.
  auto label = std::dynamic_pointer_cast<UILabel>(picker->viewForRow(6, 0));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "0:7");
  // The picker is 216 high and a row 40, so the middle band starts at (216 - 40) / 2 = 88.
  EXPECT_EQ(label->convertRectToView(label->bounds(), picker).origin.y, (216 - 40) / 2.0);
  EXPECT_EQ(picker->viewForRow(0, 0), nullptr);  // far off the band
  EXPECT_EQ(picker->rowSizeForComponent(0), (CGSize{200, 40}));

  // A spin stands for the user's finger, so unlike selectRow it is reported. Wheel 1 has rows 0 to
  // 2, so the spin to row 3 returns false and reports nothing.
  EXPECT_TRUE(picker->spinToRow(2, 1));
  EXPECT_FALSE(picker->spinToRow(3, 1));
  EXPECT_EQ(wheels->selected, (std::vector<std::pair<long, long>>{{2, 1}}));

  // A tap on the row just below the middle of the first wheel selects it.
  const CGRect wheel = picker->viewForRow(6, 0)->superview()->frame();
  // The middle is at 216 / 2 = 108, and one row height further down is 148. With row 6 covering 88
  // to 128, row 7 covers 128 to 168, and the tap hits its centre.
  UIDriver::tap(picker, CGPoint{CGRectGetMidX(wheel), 108 + 40});
  EXPECT_EQ(picker->selectedRowInComponent(0), 7);
  EXPECT_EQ(wheels->selected.back(), (std::pair<long, long>{7, 0}));
}

TEST_F(PickerTest, ReloadKeepsSelectionsThatStillExist) {
  picker->selectRow(8, 0, false);
  picker->selectRow(2, 1, false);
  // The first wheel shrinks from 10 rows to 5, but the picker keeps its old count until that wheel
  // is reloaded.
  wheels->rows = {5, 3};
  picker->reloadComponent(1);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 10);  // not reloaded yet
  picker->reloadAllComponents();
  // Row 8 is gone, so the selection moves to the last row left, 5 - 1 = 4. Row 2 of the second
  // wheel still exists and stays.
  EXPECT_EQ(picker->selectedRowInComponent(0), 4);
  EXPECT_EQ(picker->selectedRowInComponent(1), 2);
  wheels->rows = {0};
  picker->reloadAllComponents();
  EXPECT_EQ(picker->numberOfComponents(), 1);
  // A wheel with no rows has no selection, so the answer is -1 rather than 0.
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
  EXPECT_FALSE(picker->spinToRow(0, 0));

  // Data source and delegate are weak: once gone, the picker is empty.
  std::weak_ptr<Wheels> weak = wheels;
  wheels.reset();
  // This would fail if the picker held a strong pointer as data source or delegate.
  EXPECT_TRUE(weak.expired());
  picker->reloadAllComponents();
  EXPECT_EQ(picker->numberOfComponents(), 0);
}

}  // namespace
