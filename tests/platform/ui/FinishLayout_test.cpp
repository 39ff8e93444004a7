/*
 * Feeds small JSON layout entries through LayoutLoader and checks the typed views that come out.
 * One helper wraps an entry, loads it and casts the first object; the tests then read the values
 * back through the view's own getters. No state passes from one entry to the next, so a new class
 * can be covered by adding one more load and its checks.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UINavigationBar.h"
#include "ui/UIPageControl.h"
#include "ui/UISlider.h"
#include "ui/UISwitch.h"
#include "ui/UITableViewCell.h"
#include "ui/UIToolbar.h"

namespace {

using LayoutClassesTest = InteractionTest;

// Turns one object entry into a view of class T. A failed load or a wrong class records a test
// failure, yet the function still returns null and the test runs on, so callers assert on the
// pointer before they use it. An empty object list also gives null, with no failure recorded here.
template <class T>
std::shared_ptr<T> loadOne(const std::string& entry) {
  // The entry is pasted into the objects array as text, so it must be one complete JSON object;
  // the loader then returns a list with that view at index 0.
  auto loaded = LayoutLoader::loadFromJson(Json::parse(R"({"objects": [)" + entry + "]}"), nullptr);
  EXPECT_TRUE(loaded.ok()) << entry;
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  auto view = std::dynamic_pointer_cast<T>(loaded.value()[0]);
  EXPECT_TRUE(view) << entry;
  return view;
}

TEST_F(LayoutClassesTest, EveryControlClassLoadsWithItsProperties) {
  // The frame stands beside the class while the other values stand under properties. The content
  // is 640 wide in a 320 wide frame, which makes two pages.
  auto scroll = loadOne<UIScrollView>(
      R"({"class": "UIScrollView", "frame": [0, 0, 320, 400],
          "properties": {"contentSize": [640, 400], "pagingEnabled": true, "contentInset": [10, 0, 0, 0]}})");
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->contentSize(), (CGSize{640, 400}));
  EXPECT_TRUE(scroll->isPagingEnabled());
  // The first of the four inset numbers is the top one.
  EXPECT_EQ(scroll->contentInset().top, 10);

  // With no style entry the table is plain, which the style check below relies on.
  auto plain = loadOne<UITableView>(R"({"class": "UITableView", "properties": {"rowHeight": 60}})");
  auto grouped = loadOne<UITableView>(R"({"class": "UITableView", "style": "grouped", "properties": {"rowHeight": 50, "bounces": false}})");
  ASSERT_TRUE(plain && grouped);
  EXPECT_EQ(plain->style(), UITableViewStylePlain);
  EXPECT_EQ(plain->rowHeight(), 60);
  EXPECT_EQ(grouped->style(), UITableViewStyleGrouped);
  EXPECT_EQ(grouped->rowHeight(), 50);
  EXPECT_FALSE(grouped->bounces());  // a scroll view property reaches the variant

  auto cell = loadOne<UITableViewCell>(
      R"({"class": "UITableViewCell", "style": "value1", "properties": {"text": "同时允许下载文件数", "detailText": "3", "accessoryType": "disclosureIndicator"}})");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->style(), UITableViewCellStyleValue1);
  EXPECT_EQ(cell->textLabel()->text(), "同时允许下载文件数");
  // The detail label is asserted before it is read, because a null one would crash the test
  // instead of failing it.
  ASSERT_TRUE(cell->detailTextLabel());
  EXPECT_EQ(cell->detailTextLabel()->text(), "3");
  EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);

  auto sw = loadOne<UISwitch>(R"({"class": "UISwitch", "properties": {"on": true, "enabled": false}})");
  ASSERT_TRUE(sw);
  EXPECT_TRUE(sw->isOn());
  EXPECT_FALSE(sw->isEnabled());  // inherited control property

  auto slider = loadOne<UISlider>(
      R"({"class": "UISlider", "properties": {"minimumValue": 0, "maximumValue": 0.7, "value": 0.5}})");
  ASSERT_TRUE(slider);
  // 0.7 has no exact binary form and is compared here as a float, so the check allows for
  // rounding. The value 0.5 lies inside 0 to 0.7 and comes back unchanged.
  EXPECT_FLOAT_EQ(slider->maximumValue(), 0.7f);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);

  auto spinner = loadOne<UIActivityIndicatorView>(
      R"({"class": "UIActivityIndicatorView", "properties": {"style": "gray", "animating": true}})");
  ASSERT_TRUE(spinner);
  EXPECT_EQ(spinner->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleGray);
  EXPECT_TRUE(spinner->isAnimating());
  // The animating property started the spinner during the load, so it is stopped once it has been
  // checked.
  spinner->stopAnimating();

  auto pages = loadOne<UIPageControl>(R"({"class": "UIPageControl", "properties": {"numberOfPages": 4, "currentPage": 2}})");
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->numberOfPages(), 4);
  EXPECT_EQ(pages->currentPage(), 2);

  auto navBar = loadOne<UINavigationBar>(R"({"class": "UINavigationBar", "properties": {"barStyle": "black"}})");
  ASSERT_TRUE(navBar);
  EXPECT_EQ(navBar->barStyle(), UIBarStyleBlack);
  auto toolbar = loadOne<UIToolbar>(R"({"class": "UIToolbar", "frame": [0, 436, 320, 44]})");
  ASSERT_TRUE(toolbar);
  // The frame numbers are x, y, width and height: 436 + 44 puts the lower edge at 480.
  EXPECT_EQ(toolbar->frame(), CGRectMake(0, 436, 320, 44));
}

TEST_F(LayoutClassesTest, InputAndSearchClassesLoad) {
  auto textView = loadOne<UITextView>(
      R"({"class": "UITextView", "frame": [0, 0, 300, 120], "properties": {"text": "写书评", "returnKeyType": "done", "editable": false}})");
  ASSERT_TRUE(textView);
  // Text from the layout is set even though the same entry turns editing off.
  EXPECT_EQ(textView->text(), "写书评");
  EXPECT_EQ(textView->returnKeyType(), UIReturnKeyDone);
  EXPECT_FALSE(textView->isEditable());

  auto field = loadOne<UITextField>(
      R"({"class": "UITextField", "properties": {"placeholder": "昵称", "secureTextEntry": true, "borderStyle": "roundedRect"}})");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->placeholder(), "昵称");
  EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_EQ(field->borderStyle(), UITextBorderStyleRoundedRect);

  auto picker = loadOne<UIPickerView>(R"({"class": "UIPickerView", "properties": {"showsSelectionIndicator": true}})");
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->showsSelectionIndicator());

  auto search = loadOne<UISearchBar>(
      R"({"class": "UISearchBar", "frame": [0, 0, 320, 44], "properties": {"placeholder": "搜索", "showsCancelButton": true}})");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->placeholder(), "搜索");
  EXPECT_TRUE(search->showsCancelButton());
  // The inner text field is a direct subview of the bar, not of some container in between.
  EXPECT_EQ(search->textField()->superview(), search);

  // An unknown style falls back to the class itself.
  auto table = loadOne<UITableView>(R"({"class": "UITableView", "style": "sideways"})");
  // The load itself also succeeds: loadOne would have recorded a failure if the unknown style were
  // an error.
  ASSERT_TRUE(table);
  EXPECT_EQ(table->style(), UITableViewStylePlain);
}

}  // namespace
