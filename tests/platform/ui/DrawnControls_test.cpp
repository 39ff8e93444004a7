// What the stand-in draws for cells, tables, controls and layers, checked by
// rendered pixels at scale 2: selection backgrounds, accessories,
// separators, the default slider, the switch, the spinner's spokes, the back
// button's point, rounded borders and layer shadows.

#include <cmath>

#include "CoreTestSupport.h"
#include "graphics/CGContext.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationItem.h"
#include "ui/UISlider.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCellSelectedBackground.h"

namespace {

constexpr double kScale = 2;

class DrawnControls : public CoreUITest {
 protected:
  // The view's layer tree at scale 2 over `backdrop` (nullptr: transparent).
  CGImageRef render(const UIView::Ptr& view, const UIColor::Ptr& backdrop = UIColor::whiteColor()) {
    view->layoutIfNeeded();
    auto context = CGContext::createImageContext(view->bounds().size, false, kScale);
    if (backdrop) {
      CGContextSetFillColorWithColor(context, backdrop);
      CGContextFillRect(context, CGRectMake(0, 0, view->bounds().size.width, view->bounds().size.height));
    }
    // A scrolled view's bounds start at its offset: show them from the top left.
    CGContextTranslateCTM(context, -view->bounds().origin.x, -view->bounds().origin.y);
    view->layer()->renderInContext(context);
    return context->makeImage();
  }
  // The pixel under a point (in points).
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(int(x * kScale), int(y * kScale));
  }
};

bool near(const RGBA8& p, const UIColor::Ptr& c, int tolerance = 4) {
  return std::abs(p.r - std::lround(c->red() * 255)) <= tolerance &&
         std::abs(p.g - std::lround(c->green() * 255)) <= tolerance &&
         std::abs(p.b - std::lround(c->blue() * 255)) <= tolerance;
}
bool isWhite(const RGBA8& p) { return p.r > 250 && p.g > 250 && p.b > 250 && p.a == 255; }
// Pixels in a rect (points) that are not white.
int inkIn(const CGImageRef& image, CGRect r) {
  int n = 0;
  for (int y = int(r.origin.y * kScale); y < int(CGRectGetMaxY(r) * kScale); ++y)
    for (int x = int(r.origin.x * kScale); x < int(CGRectGetMaxX(r) * kScale); ++x)
      if (!isWhite(image->pixelAt(x, y))) ++n;
  return n;
}

class Rows : public UITableViewDataSource {
 public:
  UITableViewCellSelectionStyle selection = UITableViewCellSelectionStyleBlue;
  long numberOfRowsInSection(UITableView&, long) override { return 6; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, "row");
    cell->setSelectionStyle(selection);
    cell->setAccessoryType(path.row == 0   ? UITableViewCellAccessoryCheckmark
                           : path.row == 1 ? UITableViewCellAccessoryDisclosureIndicator
                                           : UITableViewCellAccessoryNone);
    return cell;
  }
};

TEST_F(DrawnControls, SelectedRowsShowTheirStylesBackgroundAndSeparatorsLineTheRows) {
  auto rows = std::make_shared<Rows>();
  struct Case {
    UITableViewCellSelectionStyle style;
    bool lit;
  };
  for (const Case c : {Case{UITableViewCellSelectionStyleBlue, true}, Case{UITableViewCellSelectionStyleGray, true},
                       Case{UITableViewCellSelectionStyleNone, false}}) {
    SCOPED_TRACE(c.style);
    rows->selection = c.style;
    auto table = UITableView::create(CGRectMake(0, 0, 320, 200));
    table->setDataSource(rows);
    table->reloadData();
    table->setContentOffset({0, 20});  // rows start 20 points above the top
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0), false, UITableViewScrollPositionNone);
    const auto image = render(table);
    // Row 2 spans 88..132 in the content, 68..112 on screen; sample its middle.
    const RGBA8 mid = at(image, 200, 90);
    if (c.lit) {
      const double t = 22.0 / 44;  // halfway down the gradient
      const auto top = UITableViewCellSelectedBackground::topColor(c.style);
      const auto bottom = UITableViewCellSelectedBackground::bottomColor(c.style);
      auto mix = UIColor::colorWithRGBA(top->red() + (bottom->red() - top->red()) * t,
                                        top->green() + (bottom->green() - top->green()) * t,
                                        top->blue() + (bottom->blue() - top->blue()) * t, 1);
      EXPECT_TRUE(near(mid, mix, 6)) << int(mid.r) << "," << int(mid.g) << "," << int(mid.b);
    } else {
      EXPECT_TRUE(isWhite(mid));
    }
    // Separators: the last point of every row, in the separator colour.
    for (const double boundary : {24.0, 68.0, 156.0}) {
      EXPECT_TRUE(near(at(image, 160, boundary - 0.5), table->separatorColor(), 2)) << boundary;
      EXPECT_TRUE(isWhite(at(image, 160, boundary - 2))) << boundary;
    }
  }
  // The "none" style and a separator colour changed later.
  auto table = UITableView::create(CGRectMake(0, 0, 320, 200));
  table->setDataSource(rows);
  table->reloadData();
  table->setSeparatorColor(UIColor::redColor());
  EXPECT_TRUE(near(at(render(table), 160, 43.5), UIColor::redColor(), 2));
  table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  EXPECT_TRUE(isWhite(at(render(table), 160, 43.5)));
}

TEST_F(DrawnControls, CheckmarkAndChevronAccessoriesLeaveInkAndTurnWhenSelected) {
  auto rows = std::make_shared<Rows>();
  auto table = UITableView::create(CGRectMake(0, 0, 320, 132));
  table->setDataSource(rows);
  table->reloadData();
  auto image = render(table);
  auto check = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  auto chevron = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  auto none = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
  const CGRect checkBox = CGRectMake(290, 11, 22, 22), chevronBox = CGRectMake(290, 44 + 11, 22, 22);
  const CGRect emptyBox = CGRectMake(290, 88 + 11, 22, 22);
  // A checkmark: ink in its box; most of it on the rising long stroke (right half).
  const int checkInk = inkIn(image, checkBox);
  EXPECT_GT(checkInk, 60);
  EXPECT_GT(inkIn(image, CGRectMake(301, 11, 11, 22)), inkIn(image, CGRectMake(290, 11, 11, 22)));
  // A chevron: grey ink whose tip (right-most ink) is at mid height.
  EXPECT_GT(inkIn(image, chevronBox), 40);
  int tipX = -1, tipY = -1;
  for (int y = int(chevronBox.origin.y * kScale); y < int(CGRectGetMaxY(chevronBox) * kScale); ++y)
    for (int x = int(chevronBox.origin.x * kScale); x < int(CGRectGetMaxX(chevronBox) * kScale); ++x)
      if (image->pixelAt(x, y).r < 160 && x > tipX) tipX = x, tipY = y;
  EXPECT_NEAR(tipY / kScale, 66, 1.5);
  EXPECT_EQ(inkIn(image, emptyBox), 0);
  (void)none;
  (void)chevron;
  // Selected, the checkmark draws white on the blue.
  table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), false, UITableViewScrollPositionNone);
  image = render(table);
  int white = 0;
  for (int y = int(checkBox.origin.y * kScale); y < int(CGRectGetMaxY(checkBox) * kScale); ++y)
    for (int x = int(checkBox.origin.x * kScale); x < int(CGRectGetMaxX(checkBox) * kScale); ++x)
      if (isWhite(image->pixelAt(x, y))) ++white;
  EXPECT_GT(white, 30);
  (void)check;
}

TEST_F(DrawnControls, DefaultSliderDrawsBothTrackPartsAndARoundThumb) {
  auto slider = UISlider::create(CGRectMake(0, 0, 200, 23));
  slider->setValue(0.25f);
  const auto image = render(slider);
  const CGRect thumb = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 0.25f);
  EXPECT_TRUE(near(at(image, 20, 11.5), UISlider::defaultMinimumTrackColor()));
  EXPECT_TRUE(near(at(image, 150, 11.5), UISlider::defaultMaximumTrackColor()));
  // The thumb: light at its centre, and round (its bounding corners show the backdrop).
  const RGBA8 centre = at(image, CGRectGetMidX(thumb), CGRectGetMidY(thumb));
  EXPECT_GT(centre.r, 240);
  EXPECT_TRUE(isWhite(at(image, thumb.origin.x + 0.5, thumb.origin.y + 0.5)));
  // The track's ends are round: its very corner is backdrop.
  EXPECT_TRUE(isWhite(at(image, 0.25, slider->trackRectForBounds(slider->bounds()).origin.y + 0.25)));
  // Images, where set, replace the drawn track.
  auto green = UIColor::greenColor();
  UIGraphicsBeginImageContextWithOptions({4, 9}, true, 1);
  CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), green);
  CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 4, 9));
  slider->setMinimumTrackImage(UIGraphicsGetImageFromCurrentImageContext(), UIControlStateNormal);
  UIGraphicsEndImageContext();
  EXPECT_TRUE(near(at(render(slider), 20, 11.5), green));
}

TEST_F(DrawnControls, SwitchIsRoundedWithARoundKnobInItsOnAndOffColours) {
  auto toggle = UISwitch::create();
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    toggle->setOn(on);
    const auto image = render(toggle, nullptr);
    // Round ends: the bounding corners stay clear, the middle of each end is filled.
    for (const CGPoint corner : {CGPoint{0.5, 0.5}, CGPoint{78.5, 0.5}, CGPoint{0.5, 26.5}, CGPoint{78.5, 26.5}})
      EXPECT_EQ(at(image, corner.x, corner.y).a, 0) << corner.x << "," << corner.y;
    const double trackX = on ? 8 : 71;  // the end the knob is away from
    EXPECT_TRUE(near(at(image, trackX, 13.5), on ? toggle->onTintColor() : UISwitch::offTrackColor(), 6));
    // The knob: white in its middle, clear of white at its bounding corner.
    const double knobX = on ? 79 - 1 - 12.5 : 1 + 12.5;
    EXPECT_TRUE(isWhite(at(image, knobX, 13.5)));
    EXPECT_FALSE(isWhite(at(image, on ? 78 - 1.5 : 1.5, 2.0)));
  }
}

TEST_F(DrawnControls, SpinnerSpokesTurnWithTheAnimationClock) {
  auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  spinner->setColor(UIColor::blackColor());
  spinner->startAnimating();
  // The darkest spoke tip, as an angle from straight up, clockwise.
  auto leadAngle = [&] {
    const auto image = render(spinner);
    double best = 255, angle = -1;
    for (int i = 0; i < 12; ++i) {
      const double a = 2 * M_PI * i / 12, r = 7.5;
      const RGBA8 p = at(image, 10 + r * std::sin(a), 10 - r * std::cos(a));
      if (p.r < best) best = p.r, angle = i;
    }
    return std::pair{angle, best};
  };
  const auto [first, firstInk] = leadAngle();
  EXPECT_EQ(first, 0);
  EXPECT_LT(firstInk, 60);
  // Twelve spokes: 12 ink spots, the ones behind the lead lighter.
  const auto image = render(spinner);
  int spokes = 0;
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * M_PI * i / 12;
    if (at(image, 10 + 7.5 * std::sin(a), 10 - 7.5 * std::cos(a)).r < 230) ++spokes;
  }
  EXPECT_EQ(spokes, 12);
  // The spoke just ahead of the lead (clockwise) is the palest.
  EXPECT_LT(at(image, 10, 2.5).r + 40, at(image, 10 + 7.5 * std::sin(M_PI / 6), 10 - 7.5 * std::cos(M_PI / 6)).r);
  clock.advance(3.0 / 12 + 0.01);
  EXPECT_EQ(leadAngle().first, 3);
  // The same clock time always gives the same picture.
  EXPECT_EQ(render(spinner)->pixelVector(), render(spinner)->pixelVector());
}

TEST_F(DrawnControls, BackButtonComesToAPointOnItsLeft) {
  auto bar = UINavigationBar::create(CGRectMake(0, 0, 320, 44));
  bar->setItems({UINavigationItem::create("书架"), UINavigationItem::create("Detail")}, false);
  const auto image = render(bar);
  const CGRect button = bar->backButton()->frame();
  const RGBA8 barColour = at(image, 160, 2);
  auto differs = [&](RGBA8 p) { return std::abs(p.r - barColour.r) + std::abs(p.g - barColour.g) > 20; };
  // The left edge's middle is the point; its top and bottom corners are bar.
  EXPECT_TRUE(differs(at(image, button.origin.x + 2, CGRectGetMidY(button))));
  EXPECT_FALSE(differs(at(image, button.origin.x + 2, button.origin.y + 3)));
  EXPECT_FALSE(differs(at(image, button.origin.x + 2, CGRectGetMaxY(button) - 3)));
  // The body is filled all along, out to its right end.
  EXPECT_TRUE(differs(at(image, CGRectGetMaxX(button) - 4, CGRectGetMidY(button) + 8)));
}

TEST_F(DrawnControls, RoundedBordersKeepTheFillInsideAndLayerShadowsFall) {
  auto root = UIView::create(CGRectMake(0, 0, 100, 100));
  root->setBackgroundColor(UIColor::whiteColor());
  auto box = UIView::create(CGRectMake(20, 20, 60, 40));
  box->setBackgroundColor(UIColor::redColor());
  box->layer()->setCornerRadius(12);
  box->layer()->setBorderWidth(4);
  box->layer()->setBorderColor(UIColor::blueColor());
  root->addSubview(box);
  auto image = render(root);
  // Along each corner's diagonal nothing red lies outside the border's outer edge.
  int fringe = 0;
  for (int y = 40; y < 160; ++y)
    for (int x = 40; x < 160; ++x) {
      const RGBA8 p = image->pixelAt(x, y);
      const bool reddish = p.r > p.b + 30 && p.g < 200;
      const double px = (x + 0.5) / kScale, py = (y + 0.5) / kScale;
      // Outside the border's rounded outer edge (radius 12) or inside its inner edge (radius 8).
      const double cx = std::clamp(px, 32.0, 68.0), cy = std::clamp(py, 32.0, 48.0);
      const double d = std::hypot(px - cx, py - cy);
      if (reddish && d > 8.5) ++fringe;
    }
  EXPECT_EQ(fringe, 0);
  EXPECT_TRUE(near(at(image, 50, 40), UIColor::redColor(), 2));
  EXPECT_TRUE(near(at(image, 50, 22), UIColor::blueColor(), 2));

  // A shadow: black at 50%, 6 points down and right, sharp, then blurred.
  box->layer()->setBorderWidth(0);
  box->layer()->setCornerRadius(0);
  box->layer()->setShadowOpacity(0.5);
  box->layer()->setShadowOffset({6, 6});
  box->layer()->setShadowRadius(0);
  image = render(root);
  EXPECT_NEAR(at(image, 83, 63).r, 128, 4);  // inside the shadow, outside the box
  EXPECT_TRUE(isWhite(at(image, 21, 63)));    // left of the moved shadow
  EXPECT_TRUE(near(at(image, 50, 40), UIColor::redColor(), 2));
  box->layer()->setShadowRadius(6);
  image = render(root);
  EXPECT_LT(at(image, 88.5, 40).r, 250);     // blurred past the sharp edge
  EXPECT_GT(at(image, 86.5, 40).r, 128 + 4);  // and lighter at the old edge
}

}  // namespace
