// The small in-house widgets: the underline's place, the custom tab item,
// the bar button maker, the search scripts sent to a page and the gender
// picker cell.

#include <fstream>

#include <gtest/gtest.h>

#include "QuoralSDK/CustomTabBarItem.h"
#include "QuoralSDK/GenderPickerInputTableViewCell.h"
#include "QuoralSDK/UIBarButtonItem+ButtonMaker.h"
#include "QuoralSDK/UIWebView+SearchWebView.h"
#include "QuoralSDK/UnderlinedButton.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "ui/UILabel.h"
#include "ui/UIWebView.h"

namespace {

class SmallWidgetsTest : public KLTest {};

TEST_F(SmallWidgetsTest, UnderlineRunsUnderTheTitleInItsColour) {
  auto button = UnderlinedButton::underlinedButton();
  button->setFrame(CGRectMake(0, 0, 120, 30));
  button->setTitle("关于我们", UIControlStateNormal);
  button->setTitleColor(UIColor::redColor(), UIControlStateNormal);
  button->layoutIfNeeded();
  const CGRect label = button->titleLabel()->frame();
  const double descender = button->titleLabel()->font()->descender();
  ASSERT_LT(descender, 0);
  const auto [from, to] = button->underline();
  EXPECT_DOUBLE_EQ(from.x, label.origin.x);
  EXPECT_DOUBLE_EQ(to.x, CGRectGetMaxX(label));
  EXPECT_DOUBLE_EQ(from.y, CGRectGetMaxY(label) + descender + 2);
  EXPECT_DOUBLE_EQ(to.y, from.y);

  // Drawn: red pixels on the line's row, none a few points below it.
  auto context = CGContext::createImageContext(CGSizeMake(120, 30), false, 2);
  button->drawLayer(*button->layer(), context);
  auto image = context->makeImage();
  const int row = static_cast<int>(from.y * 2);
  const RGBA8 onLine = image->pixelAt(static_cast<int>((from.x + to.x)), row);
  EXPECT_GT(onLine.r, 150);
  EXPECT_LT(onLine.g, 100);
  EXPECT_EQ(image->pixelAt(static_cast<int>(from.x + to.x), std::min(59, row + 6)).a, 0);

  // An empty title strokes a line of no length.
  auto empty = UnderlinedButton::underlinedButton();
  empty->setFrame(CGRectMake(0, 0, 60, 30));
  const auto [a, b] = empty->underline();
  EXPECT_DOUBLE_EQ(a.x, b.x);
}

TEST_F(SmallWidgetsTest, CustomTabItemSelectsWithItsOwnImage) {
  auto plain = UIImage::imageWithCGImage(CGImage::createFilled(2, 2, 0xFF000000u));
  auto highlighted = UIImage::imageWithCGImage(CGImage::createFilled(2, 2, 0xFFFFFFFFu));
  auto item = CustomTabBarItem::create("书架", plain);
  EXPECT_EQ(item->selectedImage(), nullptr);
  item->setCustomHighlightedImage(highlighted);
  EXPECT_EQ(item->selectedImage(), highlighted);
  EXPECT_EQ(item->image(), plain);
}

TEST_F(SmallWidgetsTest, BarButtonMakerBuildsTappableImageButtons) {
  int taps = 0;
  struct Case {
    const char* name;
    UIBarButtonItem::Ptr item;
    UIImage::Ptr background;
    UIEdgeInsets insets;
  } cases[] = {
      {"back", UIBarButtonItemButtonMaker::generateBackStyleButtonWithTitle("返回", [&] { ++taps; }),
       UIImage::imageNamed("t_btn_left.png"), UIEdgeInsetsMake(0, 5, 0, 0)},
      {"normal", UIBarButtonItemButtonMaker::generateNormalStyleButtonWithTitle("完成", [&] { ++taps; }),
       UIImage::imageNamed("t_btn_right.png"), UIEdgeInsetsZero},
  };
  for (const auto& c : cases) {
    auto button = std::dynamic_pointer_cast<UIButton>(c.item->customView());
    ASSERT_NE(button, nullptr) << c.name;
    EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), c.background) << c.name;
    EXPECT_FALSE(c.background->isPlaceholder()) << c.name;
    EXPECT_EQ(button->titleEdgeInsets(), c.insets) << c.name;
    EXPECT_TRUE(UIColor::isEqual(button->titleColorForState(UIControlStateNormal), UIColor::whiteColor())) << c.name;
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 14) << c.name;
    EXPECT_GT(button->bounds().size.width, 0) << c.name;
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  }
  EXPECT_EQ(taps, 2);
  auto image = UIImage::imageWithCGImage(CGImage::createFilled(20, 20, 0xFF00FF00u));
  auto imageItem = UIBarButtonItemButtonMaker::generateButtonWithImage(image, nullptr, UIEdgeInsetsZero, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<UIButton>(imageItem->customView())->imageForState(UIControlStateNormal), image);
}

TEST_F(SmallWidgetsTest, SearchTextReachesThePageAsAnEscapedLiteral) {
  struct Case {
    std::string text;
    std::string script;
  } cases[] = {
      {"漫画", "MyApp_HighlightAllOccurencesOfString('漫画');"},
      {"it's", "MyApp_HighlightAllOccurencesOfString('it\\'s');"},
      {"a\\b", "MyApp_HighlightAllOccurencesOfString('a\\\\b');"},
      {"line\nbreak\r", "MyApp_HighlightAllOccurencesOfString('line\\nbreak\\r');"},
      {"');alert(1);('", "MyApp_HighlightAllOccurencesOfString('\\');alert(1);(\\'');"},
      {"\"q\"\u2028", "MyApp_HighlightAllOccurencesOfString('\\\"q\\\"\\u2028');"},
      {"</script>", "MyApp_HighlightAllOccurencesOfString('<\\/script>');"},
  };
  for (const auto& c : cases) EXPECT_EQ(UIWebViewSearchWebView::highlightScript(c.text), c.script) << c.text;

  // The bundle's script defines what the calls use.
  auto path = NSBundle::mainBundle().pathForResource("SearchWebView", "js");
  ASSERT_TRUE(path.has_value());
  std::ifstream in(*path);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {"function MyApp_HighlightAllOccurencesOfString", "function MyApp_RemoveAllHighlights",
                           "var MyApp_SearchResultCount"})
    EXPECT_NE(script.find(name), std::string::npos) << name;

  // This web view runs no scripts: no matches are counted.
  auto web = UIWebView::create(CGRectMake(0, 0, 320, 400));
  web->loadHTMLString("<html><body>漫画 漫画</body></html>", "");
  NSRunLoop::main().drain();
  EXPECT_EQ(UIWebViewSearchWebView::highlightAllOccurencesOfString(*web, "漫画"), 0);
  UIWebViewSearchWebView::removeAllHighlights(*web);
}

class RecordingDelegate : public PickerInputTableViewCellDelegate {
 public:
  void tableViewCell(PickerInputTableViewCell&, const std::string& value) override { values.push_back(value); }
  std::vector<std::string> values;
};

TEST_F(SmallWidgetsTest, GenderCellPicksFromTwoValuesAndShowsOthersAsGiven) {
  auto cell = GenderPickerInputTableViewCell::create(UITableViewCellStyleValue1, "gender");
  EXPECT_EQ(cell->values(), (std::vector<std::string>{"男", "女"}));
  auto& picker = *cell->picker();
  EXPECT_EQ(picker.numberOfComponents(), 1);
  EXPECT_EQ(cell->numberOfRowsInComponent(picker, 0), 2);
  EXPECT_EQ(cell->titleForRow(picker, 1, 0), "女");
  EXPECT_EQ(cell->rowHeightForComponent(picker, 0), 44);
  EXPECT_EQ(cell->widthForComponent(picker, 0), 300);

  cell->setValue("女");
  EXPECT_EQ(picker.selectedRowInComponent(0), 1);
  EXPECT_EQ(cell->detailTextLabel()->text(), "女");

  // A value outside the list: shown as given, the selection stays.
  cell->setValue("保密");
  EXPECT_EQ(cell->value(), "保密");
  EXPECT_EQ(cell->detailTextLabel()->text(), "保密");
  EXPECT_EQ(picker.selectedRowInComponent(0), 1);

  auto delegate = std::make_shared<RecordingDelegate>();
  cell->setDelegate(delegate);
  cell->didSelectRow(picker, 0, 0);
  EXPECT_EQ(cell->value(), "男");
  EXPECT_EQ(delegate->values, (std::vector<std::string>{"男"}));
  cell->didSelectRow(picker, 5, 0);  // no such row
  EXPECT_EQ(delegate->values.size(), 1u);
}

}  // namespace
