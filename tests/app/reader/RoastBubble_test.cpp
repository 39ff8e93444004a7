// The roast-comment bubble: font, sides, size, place, colour and relayout,
// by one table of image frames, points and texts in a 320 x 460 area.

#include "ReaderTestSupport.h"
#include "reader/TCView.h"

namespace {

// Checks how a bubble derives its look and geometry from a comment item, the image's frame and the
// display area. The table test recomputes the arrow point, bubble frame and label frame from the
// inputs and compares them with what TCView::create made. The other tests cover line wrapping, an
// item without text, and repeated calls of setTCPositionWithimgFrame, which move a bubble but
// leave its arrow sides alone.
struct BubbleCase {
  const char* name;
  CGRect image;
  float xPercent, yPercent;
  std::string text;
  bool isSelf, isFriend;
  double fontSize;
  bool up, left;
  const char* background;
};

class RoastBubbleTest : public ReaderTest {};

TEST_F(RoastBubbleTest, FontSidesSizeAndColourFollowTheImageAndThePoint) {
  const CGRect area = CGRectMake(0, 0, 320, 460);
  const std::vector<BubbleCase> cases = {
      {"image at the area's size: 12 points", area, 0.25f, 0.25f, "好看", false, false, 12, true, true,
       "tcBg_blue_up_left"},
      {"twice the width: 20 points", CGRectMake(-160, 0, 640, 460), 0.4f, 0.8f, "好看", false, true, 20, false, true,
       "tcBg_yellow_down_left"},
      {"half the size: 8 points", CGRectMake(80, 115, 160, 230), 0.9f, 0.1f, "好看", true, true, 8, true, false,
       "tcBg_red_up_right"},
      {"a point at the middle: left of it, arrow down", area, 0.5f, 0.5f, "中间", true, false, 12, false, false,
       "tcBg_red_down_right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = std::make_shared<TCItem>();
    item->textStr = c.text;
    item->xPercent = c.xPercent;
    item->yPercent = c.yPercent;
    item->isFriend = c.isFriend;
    auto bubble = TCView::create(item, c.image, area, c.isSelf);
    // The font grows with the image but not in proportion: at twice the width 12 points become 20,
    // not 24, and at half the size 8, not 6.
    EXPECT_DOUBLE_EQ(bubble->myFont()->pointSize(), c.fontSize);
    // Points in the upper or left half get an arrow up or left; a point exactly at 0.5 already
    // counts as down and right.
    EXPECT_EQ(bubble->arrowIsUp(), c.up);
    EXPECT_EQ(bubble->arrowIsLeft(), c.left);
    EXPECT_EQ(TCView::backgroundImageName(bubble->isSelfTC(), bubble->isFriendTC(), bubble->arrowIsUp(),
                                          bubble->arrowIsLeft()),
              c.background);
    // The point is a fraction of the image, not of the area: in the half-size case 80 + 160 * 0.9
    // = 224 and 115 + 230 * 0.1 = 138. The percentages are floats, hence the tolerance below.
    const double ax = c.image.origin.x + c.image.size.width * c.xPercent;
    const double ay = c.image.origin.y + c.image.size.height * c.yPercent;
    EXPECT_NEAR(bubble->arrowX(), ax, 1e-4);
    EXPECT_NEAR(bubble->arrowY(), ay, 1e-4);
    const CGRect frame = bubble->frame();
    const CGSize text = bubble->getStringSize();
    // A short text still makes the bubble a fifth of the image wide.
    EXPECT_DOUBLE_EQ(frame.size.width, std::max(text.width + 8, c.image.size.width / 5));
    // The 24 points beyond the text are split by the arrow's side: 16 above and 8 below for an
    // arrow up, 4 above and 20 below for an arrow down.
    EXPECT_DOUBLE_EQ(frame.size.height, text.height + 24);
    // The arrow sits 12 points in from the bubble's edge. In the first case the point is (80,
    // 115), so the frame starts at x = 68, y = 115; with the arrow down it is the frame's bottom
    // that lies on the point.
    EXPECT_NEAR(frame.origin.x, c.left ? ax - 12 : ax - (frame.size.width - 12), 1e-4);
    EXPECT_NEAR(frame.origin.y, c.up ? ay : ay - frame.size.height, 1e-4);
    EXPECT_EQ(bubble->myLabel()->frame(), CGRectMake(4, c.up ? 16 : 4, text.width, text.height));
    ASSERT_NE(bubble->backgroundView(), nullptr);
    EXPECT_EQ(bubble->backgroundView()->frame(), CGRectMake(0, 0, frame.size.width, frame.size.height));
  }
}

TEST_F(RoastBubbleTest, LongTextsWrapAtTenCharactersAndEmptyOnesHaveNoSize) {
  auto item = std::make_shared<TCItem>();
  item->textStr = "一二三四五六七八九十一二三四五";
  auto bubble = TCView::create(item, CGRectMake(0, 0, 320, 460), CGRectMake(0, 0, 320, 460), false);
  // Fifteen characters make a line of ten and a line of five.
  EXPECT_EQ(bubble->myLabel()->numberOfLines(), 2);
  item = std::make_shared<TCItem>();
  bubble = TCView::create(item, CGRectMake(0, 0, 320, 460), CGRectMake(0, 0, 320, 460), false);
  EXPECT_EQ(bubble->getStringSize(), CGSizeZero);
  EXPECT_DOUBLE_EQ(bubble->frame().size.height, 24);
}

TEST_F(RoastBubbleTest, ADownBubbleKeepsItsArrowPointThroughRelayouts) {
  auto item = std::make_shared<TCItem>();
  item->textStr = "底部的吐槽";
  item->xPercent = 0.7f;
  item->yPercent = 0.9f;
  const CGRect area = CGRectMake(0, 0, 320, 460);
  auto bubble = TCView::create(item, area, area, false);
  ASSERT_FALSE(bubble->arrowIsUp());
  // The point falls at about y = 788, 390 and 414 in turn. The first is far below the 460-point
  // area and still flips nothing, and ending on the starting frame shows that no offset builds up.
  for (const CGRect image : {CGRectMake(-50, -40, 640, 920), CGRectMake(20, 30, 280, 400), area}) {
    bubble->setTCPositionWithimgFrame(image, area.size);
    UIDriver::finishAnimations();
    const double ay = image.origin.y + image.size.height * 0.9f;
    EXPECT_NEAR(bubble->arrowY(), ay, 1e-4);
    EXPECT_NEAR(bubble->frame().origin.y, ay - bubble->frame().size.height, 1e-4);
    EXPECT_DOUBLE_EQ(bubble->myLabel()->frame().origin.y, 4);
    EXPECT_FALSE(bubble->arrowIsUp());
    EXPECT_FALSE(bubble->arrowIsLeft());  // sides stay as they were made
  }
}

}  // namespace
