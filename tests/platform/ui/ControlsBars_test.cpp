// Bar items, navigation bars and toolbars.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UISearchBar.h"
#include "ui/UISystemText.h"
#include "ui/UINavigationBar.h"
#include "ui/UIToolbar.h"

namespace {

class ControlsBarsTest : public KLTest {};

// Answers each pop question with the current value of allow and counts it, so a test can switch
// between refusing and agreeing midway.
class PopCounter : public UINavigationBarDelegate {
 public:
  bool navigationBarShouldPopItem(UINavigationBar&, const UINavigationItem::Ptr&) override {
    ++asked;
    return allow;
  }
  int asked = 0;
  bool allow = true;
};

TEST_F(ControlsBarsTest, NavigationBarShowsTopItemAndBackButtonAndAsksBeforePopping) {
  auto bar = UINavigationBar::create(CGRectMake(0, 0, 320, 44));
  auto delegate = std::make_shared<PopCounter>();
  bar->setDelegate(delegate);
  auto root = UINavigationItem::create("Shelf");
  bar->pushNavigationItem(root, false);
  EXPECT_EQ(bar->titleLabel()->text(), "Shelf");
  // A single item has nothing below it to go back to, so there is no back button.
  EXPECT_EQ(bar->backButton(), nullptr);

  auto detail = UINavigationItem::create("Detail");
  bar->pushNavigationItem(detail, true);
  ASSERT_TRUE(bar->backButton());
  // The back button carries the title of the item beneath the top one, not of the item being
  // shown.
  EXPECT_EQ(bar->backButton()->currentTitle(), "Shelf");
  EXPECT_EQ(bar->titleLabel()->text(), "Detail");

  // A left item replaces the back button; the item's changes show at once.
  int taps = 0;
  // The action captures taps by reference, so the counter has to outlive every tap sent through
  // this item.
  auto close = UIBarButtonItem::createWithTitle("Close", UIBarButtonItemStyleBordered, [&](UIBarButtonItem&) { ++taps; });
  detail->setLeftBarButtonItem(close);
  EXPECT_EQ(bar->backButton(), nullptr);
  ASSERT_TRUE(close->view());
  EXPECT_EQ(close->view()->superview(), bar);
  // The cast is unchecked and relies on the view of a titled item being a UIControl.
  static_cast<UIControl&>(*close->view()).simulateTap();
  EXPECT_EQ(taps, 1);
  // A disabled item swallows the action even when it is sent directly, so the count stays at 1.
  close->setEnabled(false);
  close->sendAction();
  EXPECT_EQ(taps, 1);
  // Clearing the left item takes its view out of the bar and brings the back button back, which
  // the taps below depend on.
  detail->setLeftBarButtonItem(nullptr);
  EXPECT_EQ(close->view()->superview(), nullptr);

  // The refused tap asks the delegate once and leaves both items in place; the allowed one asks
  // again and pops, which makes two questions in all.
  delegate->allow = false;
  bar->backButton()->simulateTap();
  EXPECT_EQ(bar->items().size(), 2u);
  delegate->allow = true;
  EXPECT_TRUE(bar->simulateBackButtonTap());
  EXPECT_EQ(bar->items().size(), 1u);
  EXPECT_EQ(delegate->asked, 2);
  EXPECT_EQ(bar->popNavigationItemAnimated(false), nullptr);  // the root stays
}

TEST_F(ControlsBarsTest, ToolbarSharesSpareRoomAmongFlexibleSpaces) {
  auto toolbar = UIToolbar::create(CGRectMake(0, 0, 320, 44));
  auto left = UIBarButtonItem::createWithCustomView(UIView::create(CGRectMake(0, 0, 60, 30)));
  auto right = UIBarButtonItem::createWithCustomView(UIView::create(CGRectMake(0, 0, 60, 30)));
  auto flex = UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace);
  toolbar->setItems({left, flex, right});
  // The views are centred vertically: (44 - 30) / 2 = 7. With a 6-point margin at either end, the
  // flexible space leaves 320 - 12 - 120 = 188 points between the two views, so the right one
  // starts at 254.
  EXPECT_EQ(left->customView()->frame(), CGRectMake(6, 7, 60, 30));
  EXPECT_EQ(right->customView()->frame(), CGRectMake(320 - 6 - 60, 7, 60, 30));
  // Setting items replaces the whole list, so the view of an item no longer in it must leave the
  // toolbar.
  toolbar->setItems({right});
  EXPECT_EQ(left->customView()->superview(), nullptr);
}

// The platform's own words come from the bundle's strings; a word the
// bundle lacks stays English.
TEST_F(ControlsBarsTest, SystemItemsAndTheSearchBarSpeakTheBundlesLanguage) {
  struct Case {
    UIBarButtonSystemItem item;
    const char* title;
  };
  const Case cases[] = {
      {UIBarButtonSystemItemDone, "完成"},   {UIBarButtonSystemItemCancel, "取消"},
      {UIBarButtonSystemItemEdit, "编辑"},   {UIBarButtonSystemItemSave, "保存"},
      {UIBarButtonSystemItemAdd, "+"},       {UIBarButtonSystemItemFlexibleSpace, ""},
  };
  // The expected title is streamed into the message to show which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(UIBarButtonItem::createWithBarButtonSystemItem(c.item)->title(), c.title) << c.title;

  auto bar = UISearchBar::create();
  bar->setShowsCancelButton(true);
  ASSERT_TRUE(bar->cancelButton());
  EXPECT_EQ(bar->cancelButton()->titleForState(UIControlStateNormal), "取消");

  // A failed lookup returns the key itself, so the English word doubles as key and fallback.
  EXPECT_EQ(UISystemText::localized("Rewind"), "Rewind");  // no such key
}

}  // namespace
