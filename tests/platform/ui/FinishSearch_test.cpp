/*
 * Tests the search bar alone, then the search display controller that puts a results table over a
 * page. Typing goes from the keyboard through the bar's text field to the delegate, and with a
 * display controller in place the page filters its data before the table reloads. Each delegate
 * writes the calls it gets into a list, so a test compares both which events came and their order.
 * Delegates are not owned by the bar, so the fixtures hold them.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "ui/UITableViewCell.h"

namespace {

// Logs the bar's calls as short strings. Its answers can be steered: allowBegin decides whether
// editing may start, and the text "!" is refused.
struct RecordingSearchBarDelegate : UISearchBarDelegate {
  std::vector<std::string> events;
  bool allowBegin = true;
  bool searchBarShouldBeginEditing(UISearchBar&) override {
    events.push_back("shouldBegin");
    return allowBegin;
  }
  void searchBarTextDidBeginEditing(UISearchBar&) override { events.push_back("didBegin"); }
  void searchBarTextDidEndEditing(UISearchBar&) override { events.push_back("didEnd"); }
  // The range is logged before the answer is given, so a refused edit leaves a range entry with no
  // text entry after it.
  bool shouldChangeTextInRange(UISearchBar&, UITextRange16 range, const std::string& text) override {
    events.push_back("range:" + std::to_string(range.location) + "+" + std::to_string(range.length));
    return text != "!";
  }
  void textDidChange(UISearchBar&, const std::string& text) override { events.push_back("text:" + text); }
  void searchBarSearchButtonClicked(UISearchBar&) override { events.push_back("search"); }
  void searchBarCancelButtonClicked(UISearchBar& bar) override {
    events.push_back("cancel");
    // The delegate itself ends editing here, so "cancel" is followed by "didEnd".
    bar.resignFirstResponder();
  }
};

// Puts a bar with a recording delegate in the window. The delegate pointer here is the lasting
// strong one, which the last test relies on when it drops it.
class SearchBarTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    bar = UISearchBar::create(CGRectMake(0, 20, 320, 44));
    window->addSubview(bar);
    delegate = std::make_shared<RecordingSearchBarDelegate>();
    bar->setDelegate(delegate);
  }
  UISearchBar::Ptr bar;
  std::shared_ptr<RecordingSearchBarDelegate> delegate;
};

TEST_F(SearchBarTest, FieldEventsReachTheDelegateAsSearchBarEvents) {
  bar->setPlaceholder("搜索书名或作者");
  EXPECT_EQ(bar->textField()->placeholder(), "搜索书名或作者");

  UIDriver::tap(bar->textField());
  EXPECT_TRUE(bar->isEditing());
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
  // This character takes three bytes in UTF-8 but counts as one in the range, so the next edit is
  // reported at location 1.
  UIDriver::typeText("海");
  UIDriver::typeText("!");  // refused by the delegate
  UIDriver::pressReturn();
  EXPECT_EQ(bar->text(), "海");
  EXPECT_TRUE(bar->isEditing());  // the search key does not end editing
  // Text set from code is reported as a change, but the delegate is not asked for permission:
  // there is no range entry for it.
  bar->setText("海贼");
  bar->setText("海贼");  // unchanged: no second change
  EXPECT_TRUE(bar->resignFirstResponder());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"shouldBegin", "didBegin", "range:0+0", "text:海",
                                                        "range:1+0", "search", "text:海贼", "didEnd"}));

  delegate->events.clear();
  delegate->allowBegin = false;
  // A refusal stops everything after the question: no didBegin follows, and the call returns
  // false.
  EXPECT_FALSE(bar->becomeFirstResponder());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"shouldBegin"}));
}

TEST_F(SearchBarTest, AnAutomaticSearchKeySendsNothingOnAnEmptyField) {
  // One combination to try: whether the automatic key is on, what is typed, and whether the search
  // key should then send a search.
  struct Case {
    bool automatic;
    const char* typed;
    bool searches;
  };
  // Only the automatic key on an empty field stays silent. A single space counts as text, and with
  // the setting off even an empty field searches.
  const Case cases[] = {{true, "", false}, {true, " ", true}, {true, "海", true}, {false, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.automatic ? "automatic, " : "always, ") + "\"" + c.typed + "\"");
    bar->setEnablesReturnKeyAutomatically(c.automatic);
    EXPECT_EQ(bar->textField()->enablesReturnKeyAutomatically(), c.automatic);
    // The bar is shared by all the cases, so text left by the one before must go, or the empty
    // cases would not be empty.
    bar->setText("");
    UIDriver::tap(bar->textField());
    if (*c.typed) UIDriver::typeText(c.typed);
    // Cleared after typing, so that what remains comes from the return key alone.
    delegate->events.clear();
    // The press returns true even when no search is sent.
    EXPECT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(delegate->events, c.searches ? std::vector<std::string>{"search"} : std::vector<std::string>{});
    EXPECT_TRUE(bar->isEditing());
    // Editing ends here so that the tap in the next case starts it afresh.
    bar->resignFirstResponder();
  }
}

TEST_F(SearchBarTest, CancelButtonShowsOnRequestAndReportsTaps) {
  EXPECT_EQ(bar->cancelButton(), nullptr);
  // Without a button there is nothing to tap, and the call returns false.
  EXPECT_FALSE(bar->simulateCancelButtonTap());
  // Measured before the button appears; the field must then give up part of this width.
  const double fullWidth = bar->textField()->frame().size.width;
  bar->setShowsCancelButton(true, false);
  ASSERT_TRUE(bar->cancelButton());
  EXPECT_LT(bar->textField()->frame().size.width, fullWidth);
  EXPECT_FALSE(CGRectIntersectsRect(bar->textField()->frame(), bar->cancelButton()->frame()));

  // Editing has to be under way, or the cancel tap would have no editing to end and no didEnd to
  // report.
  ASSERT_TRUE(bar->becomeFirstResponder());
  UIDriver::tap(bar->cancelButton());
  EXPECT_EQ(delegate->events.back(), "didEnd");
  EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(), "cancel"), delegate->events.end());
  EXPECT_FALSE(bar->isEditing());

  // The bar keeps no strong hold on its delegate, and a dead bar's field
  // cannot call back into it.
  std::weak_ptr<RecordingSearchBarDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired());
  // This local pointer lets the field outlive the bar, which loses its place in the window and
  // then the fixture's pointer.
  auto field = bar->textField();
  bar->removeFromSuperview();
  bar.reset();
  // Both kinds of change, from code and by insertion, run with the bar gone. The insertion goes
  // after the "x", giving "xy".
  field->setText("x");
  field->insertText("y");
  EXPECT_EQ(field->text(), "xy");
}

// ---- Search display ----

struct ShelfPage : UIViewController, UITableViewDataSource, UITableViewDelegate, UISearchBarDelegate,
                   UISearchDisplayDelegate {
  std::vector<std::string> all{"海贼王", "火影忍者", "海王"};
  // The names that match the current text; the table's row count and its cells both come from
  // here.
  std::vector<std::string> results;
  std::vector<std::string> events;
  // The answer given when the display controller asks whether to reload its table after a text
  // change.
  bool reload = true;
  long numberOfRowsInSection(UITableView&, long) override { return static_cast<long>(results.size()); }
  // A reused cell still carries its old text, so the label is set every time. The row must be
  // below results.size(), as it is not checked here.
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("cellId");
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, "cellId");
    cell->textLabel()->setText(results[path.row]);
    return cell;
  }
  // Rebuilds the matches from the full list on each change. An empty text is ruled out by hand,
  // because find would match an empty string in every name. For "海" two of the three names remain,
  // for "海贼" one.
  void textDidChange(UISearchBar&, const std::string& text) override {
    results.clear();
    for (const auto& name : all)
      if (!text.empty() && name.find(text) != std::string::npos) results.push_back(name);
  }
  void searchBarCancelButtonClicked(UISearchBar& bar) override { bar.resignFirstResponder(); }
  void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { events.push_back("willBegin"); }
  void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { events.push_back("didBegin"); }
  void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { events.push_back("willEnd"); }
  void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { events.push_back("didEnd"); }
  bool shouldReloadTableForSearchString(UISearchDisplayController&, const std::string&) override { return reload; }
};

// Builds a page inside a navigation controller, with the bar in the page's view and the display
// controller tied to both. The page plays all the delegate roles and the data source.
class SearchDisplayTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    page = std::make_shared<ShelfPage>();
    nav = UINavigationController::create(page);
    window->setRootViewController(nav);
    bar = UISearchBar::create(CGRectMake(0, 0, 320, 44));
    page->view()->addSubview(bar);
    bar->setDelegate(page);
    // The bar already has the page as its delegate. The tests show that the page still gets its
    // bar events with the display controller attached.
    display = UISearchDisplayController::create(bar, page);
    display->setDelegate(page);
    display->setSearchResultsDataSource(page);
    display->setSearchResultsDelegate(page);
  }
  std::shared_ptr<ShelfPage> page;
  UINavigationController::Ptr nav;
  UISearchBar::Ptr bar;
  UISearchDisplayController::Ptr display;
};

TEST_F(SearchDisplayTest, EditingStartsTheSearchAndTypingFillsTheResults) {
  // The display controller can be found from the raw pointer to the page it was created for.
  EXPECT_EQ(UISearchDisplayController::searchDisplayControllerFor(page.get()), display);
  UIDriver::tap(bar->textField());
  EXPECT_TRUE(display->isActive());
  EXPECT_TRUE(bar->showsCancelButton());
  EXPECT_TRUE(nav->isNavigationBarHidden());
  ASSERT_TRUE(display->dimmingView());
  EXPECT_EQ(display->dimmingView()->superview(), page->view());
  EXPECT_FALSE(display->isShowingSearchResults());
  // Only the first event so far: the second is held until the animation time has passed.
  EXPECT_EQ(page->events, (std::vector<std::string>{"willBegin"}));
  UIDriver::finishAnimations();
  UIDriver::wait(UISearchDisplayController::kAnimationDuration);
  EXPECT_EQ(page->events, (std::vector<std::string>{"willBegin", "didBegin"}));

  // The page's own textDidChange runs first, then the table reloads.
  UIDriver::typeText("海");
  // Non-empty text replaces the dimming view with the results table, which starts at the bar's
  // lower edge.
  ASSERT_TRUE(display->isShowingSearchResults());
  EXPECT_EQ(display->dimmingView(), nullptr);
  auto table = display->searchResultsTableView();
  EXPECT_EQ(table->superview(), page->view());
  EXPECT_EQ(table->frame().origin.y, CGRectGetMaxY(bar->frame()));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  // The field now holds both characters, so only one name still matches.
  UIDriver::typeText("贼");
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  // Cells are made during layout, so this must run before a cell is asked for.
  table->layoutIfNeeded();
  EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->textLabel()->text(), "海贼王");

  // The delegate may hold the reload back.
  page->reload = false;
  // The text is back to one character and the page finds two names, but without a reload the table
  // still counts the one row it had.
  UIKeyboard::shared().pressDelete();
  EXPECT_EQ(page->results.size(), 2u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);

  // Emptying the text brings the dimming back.
  UIKeyboard::shared().pressDelete();
  // This happens although reload is still off: the flag holds back the table's data, not the
  // switch between table and dimming.
  EXPECT_FALSE(display->isShowingSearchResults());
  EXPECT_TRUE(display->dimmingView());
}

TEST_F(SearchDisplayTest, CancelClearsTheTextAndEndsTheSearch) {
  // Taking first responder from code starts the search too, without a tap.
  ASSERT_TRUE(bar->becomeFirstResponder());
  UIDriver::typeText("火");
  ASSERT_TRUE(display->isShowingSearchResults());
  // Drops the events from the start of the search, so only those of its end are compared below.
  page->events.clear();
  ASSERT_TRUE(bar->simulateCancelButtonTap());
  EXPECT_FALSE(display->isActive());
  EXPECT_EQ(bar->text(), "");
  EXPECT_FALSE(bar->isEditing());
  EXPECT_FALSE(bar->showsCancelButton());
  EXPECT_FALSE(display->isShowingSearchResults());
  // The table leaves the page's view but still exists.
  EXPECT_EQ(display->searchResultsTableView()->superview(), nullptr);
  EXPECT_EQ(display->dimmingView(), nullptr);
  UIDriver::finishAnimations();
  UIDriver::wait(UISearchDisplayController::kAnimationDuration);
  // Checked after the animation, together with the didEnd event that closes the search.
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(page->events, (std::vector<std::string>{"willEnd", "didEnd"}));

  // A tap on the dimmed contents ends a search as well.
  display->setActive(true, false);
  ASSERT_TRUE(display->dimmingView());
  UIDriver::tap(display->dimmingView());
  EXPECT_FALSE(display->isActive());

  // Once the controller is gone the bar still works on its own.
  display.reset();
  // The fixture held the last strong pointer, so the lookup gives null instead of a stale object.
  EXPECT_EQ(UISearchDisplayController::searchDisplayControllerFor(page.get()), nullptr);
  ASSERT_TRUE(bar->becomeFirstResponder());
  UIDriver::typeText("海");
  // The page is still the bar's delegate and filters as before: two names match.
  EXPECT_EQ(page->results.size(), 2u);
}

}  // namespace
