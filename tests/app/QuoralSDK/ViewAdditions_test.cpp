// View additions and canned animations: frame accessors and lookups,
// stacking order, the slide that blocks touches, the fading animations,
// animation blocks, the rectangle-to-quad transform, text insertion and the
// web view's selection script.

#include <cmath>

#include <gtest/gtest.h>

#include "QuoralSDK/Additions/CAAnimation+Additions.h"
#include "QuoralSDK/Additions/CAAnimation+Blocks.h"
#include "QuoralSDK/Additions/UITextView+Addtions.h"
#include "QuoralSDK/Additions/UIView+Addtions.h"
#include "QuoralSDK/Additions/UIView+Animation.h"
#include "QuoralSDK/Additions/UIView+Hierarchy.h"
#include "QuoralSDK/Additions/UIWebView+Additions.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

namespace VA = UIViewAddtions;

// Gives each test a key window on a clean slate. The animation driver, the application and the
// touch dispatcher are shared by the whole process, so they are reset on both sides of a test;
// otherwise a running animation or a held touch would carry over into the next one.
class ViewAdditionsTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    UITouchDispatcher::shared().reset();
    // The window comes after the resets, so it becomes key in an application that is already
    // clean.
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Animations are run to their end while the window still exists; only then are the window
    // dropped and the shared state reset, with the base class last.
    UIDriver::finishAnimations();
    window.reset();
    UIAnimationDriver::reset();
    UITouchDispatcher::shared().reset();
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }
  UIWindow::Ptr window;
};

// Setting an edge or a centre moves the view and keeps its size. With a width of 100, right = 300
// gives x = 200 and centerX = 160 gives x = 110. Only the width, height and size setters resize,
// and they leave the origin where it was.
TEST_F(ViewAdditionsTest, FrameSettersChangeOnlyTheirPart) {
  struct Case {
    const char* name;
    std::function<void(UIView&)> set;
    CGRect expected;
  } cases[] = {
      {"left", [](UIView& v) { VA::setLeft(v, 5); }, CGRectMake(5, 20, 100, 20)},
      {"top", [](UIView& v) { VA::setTop(v, 7); }, CGRectMake(10, 7, 100, 20)},
      {"right", [](UIView& v) { VA::setRight(v, 300); }, CGRectMake(200, 20, 100, 20)},
      {"bottom", [](UIView& v) { VA::setBottom(v, 50); }, CGRectMake(10, 30, 100, 20)},
      {"centerX", [](UIView& v) { VA::setCenterX(v, 160); }, CGRectMake(110, 20, 100, 20)},
      {"centerY", [](UIView& v) { VA::setCenterY(v, 100); }, CGRectMake(10, 90, 100, 20)},
      {"width", [](UIView& v) { VA::setWidth(v, 40); }, CGRectMake(10, 20, 40, 20)},
      {"height", [](UIView& v) { VA::setHeight(v, 60); }, CGRectMake(10, 20, 100, 60)},
      {"origin", [](UIView& v) { VA::setOrigin(v, CGPointMake(1, 2)); }, CGRectMake(1, 2, 100, 20)},
      {"size", [](UIView& v) { VA::setSize(v, CGSizeMake(3, 4)); }, CGRectMake(10, 20, 3, 4)},
  };
  for (const auto& c : cases) {
    auto view = UIView::create(CGRectMake(10, 20, 100, 20));
    c.set(*view);
    EXPECT_EQ(view->frame(), c.expected) << c.name;
  }
  // The getters derive from the same frame: right is 10 + 100 = 110, and centerY is 20 + 20 / 2 =
  // 30.
  auto view = UIView::create(CGRectMake(10, 20, 100, 20));
  EXPECT_EQ(VA::right(*view), 110);
  EXPECT_EQ(VA::bottom(*view), 40);
  EXPECT_EQ(VA::centerX(*view), 60);
  EXPECT_EQ(VA::centerY(*view), 30);
}

TEST_F(ViewAdditionsTest, ScreenPositionsSumAncestorsAndScrollOffsets) {
  auto scroll = UIScrollView::create(CGRectMake(10, 100, 300, 300));
  scroll->setContentSize(CGSizeMake(300, 1000));
  scroll->setContentOffset(CGPointMake(0, 50));
  auto inner = UIView::create(CGRectMake(5, 200, 50, 50));
  scroll->addSubview(inner);
  window->addSubview(scroll);
  // The ttScreen pair adds up the origins of the view and its ancestors and ignores scrolling: x
  // is 5 + 10 = 15 and y is 200 + 100 = 300.
  EXPECT_EQ(VA::ttScreenX(*inner), 15);
  EXPECT_EQ(VA::ttScreenY(*inner), 300);
  // screenViewY also takes off the scroll offset, 300 - 50 = 250, which is where the view is seen.
  // screenFrame and frameRelativeToView below follow this rule, not that of ttScreenY.
  EXPECT_EQ(VA::screenViewY(*inner), 250);
  EXPECT_EQ(VA::screenFrame(*inner), CGRectMake(15, 250, 50, 50));
  EXPECT_EQ(VA::frameRelativeToView(*inner, window), CGRectMake(15, 250, 50, 50));
  // This view was never put in the window, so it has no place relative to it and the answer is
  // CGRectZero.
  EXPECT_EQ(VA::frameRelativeToView(*UIView::create(CGRectMake(1, 1, 1, 1)), window), CGRectZero);
}

TEST_F(ViewAdditionsTest, LookupsSearchDepthFirstInOrder) {
  // root
  //   a
  //     b
  //       deep (label)      <- found first
  //   later (label)
  auto root = UIView::create();
  auto a = UIView::create();
  auto b = UIView::create();
  auto deep = UILabel::create(CGRectZero);
  auto later = UILabel::create(CGRectZero);
  root->addSubview(a);
  a->addSubview(b);
  b->addSubview(deep);
  root->addSubview(later);
  // The label "later" is nearer to the root, but the whole branch under "a" is searched before the
  // next sibling, so the deeper label wins. A breadth-first search would fail here.
  EXPECT_EQ(VA::descendantOrSelfWithClass<UILabel>(root), deep);
  EXPECT_EQ(VA::descendantOrSelfWithClass<UILabel>(later), later);  // self first
  EXPECT_EQ(VA::descendantOrSelfWithClass<UIButton>(root), nullptr);
  EXPECT_EQ(VA::ancestorOrSelfWithClass<UILabel>(deep), deep);
  // The tree was never added to the window, so the walk upwards ends at the root without meeting
  // one.
  EXPECT_EQ(VA::ancestorOrSelfWithClass<UIWindow>(deep), nullptr);

  VA::removeAllSubviews(*b);
  EXPECT_TRUE(b->subviews().empty());
  VA::removeAllSubviews(*b);  // nothing to remove
  // Removing from the root detaches its direct children, which is why "a" ends up with no
  // superview.
  VA::removeAllSubviews(*root);
  EXPECT_TRUE(root->subviews().empty());
  EXPECT_EQ(a->superview(), nullptr);
}

TEST_F(ViewAdditionsTest, StackingOrderMoves) {
  auto parent = UIView::create();
  std::vector<UIView::Ptr> v;
  for (int i = 0; i < 4; ++i) {
    v.push_back(UIView::create());
    v.back()->setTag(i);
    parent->addSubview(v.back());
  }
  // Writes the children's tags from back to front, so the last digit is the view on top. The moves
  // below build on one another: each expected string starts from the one before it.
  auto order = [&] {
    std::string s;
    for (auto& child : parent->subviews()) s += std::to_string(child->tag());
    return s;
  };
  // One level up trades places with the next sibling only, so 0123 becomes 0213.
  UIViewHierarchy::bringOneLevelUp(*v[1]);
  EXPECT_EQ(order(), "0213");
  UIViewHierarchy::sendOneLevelDown(*v[0]);  // already at the back
  EXPECT_EQ(order(), "0213");
  // The two views trade places and those between them stay: 0213 becomes 3210.
  UIViewHierarchy::swapDepthsWithView(*v[0], *v[3]);
  EXPECT_EQ(order(), "3210");
  UIViewHierarchy::bringToFront(*v[2]);
  EXPECT_EQ(order(), "3102");
  UIViewHierarchy::sentToBack(*v[0]);
  EXPECT_EQ(order(), "0312");
  // In 0312 the view tagged 1 stands at index 2, counted from the back.
  EXPECT_EQ(UIViewHierarchy::getSubviewIndex(*v[1]), 2);
  EXPECT_TRUE(UIViewHierarchy::isInFront(*v[2]));
  EXPECT_TRUE(UIViewHierarchy::isAtBack(*v[0]));
  // A view without a superview has no index, and -1 stands for that.
  EXPECT_EQ(UIViewHierarchy::getSubviewIndex(*UIView::create()), -1);
}

// Follows a slide of the panel's centre from y 200 to y 300 and taps it on the way. The second
// tap, once the slide is over, must count; it shows that the first was lost to the block on
// touches and not to a wrong target or point.
TEST_F(ViewAdditionsTest, TapIsIgnoredWhileAPanelSlides) {
  auto panel = UIButton::create(CGRectMake(0, 100, 320, 200));
  int taps = 0;
  panel->addTarget(nullptr, std::function<void()>([&] { ++taps; }), UIControlEventTouchUpInside);
  window->addSubview(panel);
  bool done = false;
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(*panel, CGPointMake(160, 200), CGPointMake(160, 300), [&] { done = true; });

  struct Case {
    // Seconds from the start of the slide, not from the row before. The samples catch three
    // phases: at 0.075 the panel is still shrinking in place, at 0.3 it is at its smallest and
    // half way (y 250), and at 0.525 it has arrived and is growing back.
    double at;
    double scale;
    double y;
  } cases[] = {{0.075, 0.97, 200}, {0.3, 0.94, 250}, {0.525, 0.97, 300}};
  double elapsed = 0;
  for (const auto& c : cases) {
    // The clock runs on between rows, so only the difference is waited: 0.3 - 0.075 = 0.225 s for
    // the second one.
    UIDriver::wait(c.at - elapsed);
    elapsed = c.at;
    // The presentation layer holds the values of this moment in the animation; the model layer
    // would not show the steps in between.
    auto p = panel->layer()->presentationLayer();
    EXPECT_NEAR(p->transform().m11, c.scale, 1e-6) << c.at;
    EXPECT_NEAR(p->position().y, c.y, 1e-3) << c.at;
  }
  UIDriver::tap(panel, CGPointMake(160, 100));  // lifts at 0.575 s, still sliding
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(done);
  // The tap ended at 0.575 s, so this reaches 0.625 s, by which time the slide must have finished
  // and called its completion.
  UIDriver::wait(0.05);
  EXPECT_TRUE(done);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_EQ(panel->center(), CGPointMake(160, 300));
  UIDriver::tap(panel);
  EXPECT_EQ(taps, 1);
}

// Touches are switched off on the whole window during a slide, so a slide that is cut short must
// still switch them on again, or the app would stay deaf to touch. It also shows that a null
// completion is accepted.
TEST_F(ViewAdditionsTest, SlideRemovedEarlyStillGivesTouchesBack) {
  auto panel = UIView::create(CGRectMake(0, 0, 100, 100));
  window->addSubview(panel);
  UIViewAnimation::shrinkMoveBlowupViewFromPoint(*panel, CGPointMake(50, 50), CGPointMake(80, 80), nullptr);
  EXPECT_FALSE(window->isUserInteractionEnabled());
  panel->layer()->removeAllAnimations();
  // Far shorter than the slide, which the test above finds still running at 0.575 s. Touches can
  // therefore only be back because the animations were removed, not because the slide ran out.
  UIDriver::wait(0.01);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  // The panel's own centre is at the destination even though the movement was cut.
  EXPECT_EQ(panel->center(), CGPointMake(80, 80));
}

TEST_F(ViewAdditionsTest, FadesAndPopup) {
  auto gone = UIView::create(CGRectMake(0, 0, 50, 50));
  window->addSubview(gone);
  bool disappeared = false;
  UIViewAnimation::disappearWithCompletionBlock(*gone, [&] { disappeared = true; });
  // Well past the end of the fade. Its last values, opacity 0 and scale 1.2, must still be in
  // force on the presentation layer, or the view would flash back into sight.
  UIDriver::wait(1);
  EXPECT_TRUE(disappeared);
  EXPECT_NEAR(gone->layer()->presentationLayer()->opacity(), 0, 1e-6);  // stays invisible
  EXPECT_NEAR(gone->layer()->presentationLayer()->transform().m11, 1.2, 1e-6);

  auto shown = UIView::create(CGRectMake(0, 0, 50, 50));
  window->addSubview(shown);
  bool appeared = false;
  UIViewAnimation::appearWithCompletionBlock(*shown, [&] { appeared = true; });
  UIDriver::wait(0.4);
  // Caught part way through the fade-in; the animation is over by 0.9 s, when the completion has
  // run.
  EXPECT_NEAR(shown->layer()->presentationLayer()->opacity(), 0.65, 1e-6);
  UIDriver::wait(0.5);
  EXPECT_TRUE(appeared);
  // Unlike the disappearing one, this animation leaves nothing behind on the layer once it is
  // done.
  EXPECT_TRUE(shown->layer()->animationKeys().empty());

  auto hidden = UIView::create(CGRectMake(0, 0, 50, 50));
  hidden->setHidden(true);
  // On a hidden view popup does nothing at all: it sets no shadow and adds no animation. The same
  // view is then shown and popped again to see both appear.
  UIViewAnimation::popup(*hidden);
  EXPECT_EQ(hidden->layer()->shadowOpacity(), 0);
  EXPECT_TRUE(hidden->layer()->animationKeys().empty());
  hidden->setHidden(false);
  UIViewAnimation::popup(*hidden);
  EXPECT_NEAR(hidden->layer()->shadowOpacity(), 0.6, 1e-6);
  EXPECT_NE(hidden->layer()->animationForKey(UIViewAnimation::PopupKey), nullptr);
}

TEST_F(ViewAdditionsTest, DropDownAndStretchUp) {
  auto menu = UIView::create(CGRectMake(0, 0, 100, 200));
  window->addSubview(menu);
  const CGRect anchor = CGRectMake(100, 20, 120, 44);  // midX 160, maxY 64
  UIViewAnimation::dropDownAtRect(*menu, anchor);
  // The menu hangs from the anchor's lower edge and is centred on it: x is 100 + 120 / 2 = 160,
  // and y is 64 + 200 / 2 = 164.
  EXPECT_EQ(menu->center(), CGPointMake(160, 164));
  UIDriver::wait(0.15);  // the overshoot: a tenth of the height below
  // The overshoot is seen only in the presentation layer: 164 + 200 / 10 = 184, while the menu's
  // own centre is already 164.
  EXPECT_NEAR(menu->layer()->presentationLayer()->position().y, 184, 1e-3);
  UIDriver::wait(0.2);
  UIViewAnimation::stretchUpAtRect(*menu, anchor);
  // The menu has to stay in the window while it folds up, and it is taken out only when the
  // animation ends; removing it at once would leave nothing to see.
  EXPECT_EQ(menu->superview(), window);
  UIDriver::wait(0.35);
  EXPECT_EQ(menu->superview(), nullptr);
}

// The same animation object is added twice, once left to run out and once cut, so its two blocks
// must work for every run and the flag must tell the two endings apart.
TEST_F(ViewAdditionsTest, AnimationBlocksRunAtStartAndStop) {
  auto view = UIView::create(CGRectMake(0, 0, 10, 10));
  window->addSubview(view);
  std::vector<std::string> log;
  auto fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(0.5);
  CAAnimationBlocks::setAnimationDidStartBlockAndAnimationDidStopBlock(
      *fade, [&](CAAnimation&) { log.push_back("start"); },
      [&](CAAnimation&, bool finished) { log.push_back(finished ? "stop:finished" : "stop:cut"); });
  view->layer()->addAnimation(fade, "fade");
  // Longer than the fade's 0.5 s, so the first run ends by itself and reports finished as true.
  UIDriver::wait(1);
  view->layer()->addAnimation(fade, "again");
  UIDriver::wait(0.1);
  // Only 0.1 s into the 0.5 s fade, so the stop block gets false and logs "stop:cut".
  view->layer()->removeAnimationForKey("again");
  // Gives the stop callback time to arrive before the log is compared.
  UIDriver::wait(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "stop:finished", "start", "stop:cut"}));
}

// The point `p` taken through a row-vector transform, divided by w.
CGPoint apply(const CATransform3D& m, CGPoint p) {
  // The point is a row (x, y, 0, 1) on the left of the matrix, so the translation is read from m41
  // and m42 and the perspective from m14 and m24. The third row is left out because z is 0.
  const double x = p.x * m.m11 + p.y * m.m21 + m.m41;
  const double y = p.x * m.m12 + p.y * m.m22 + m.m42;
  const double w = p.x * m.m14 + p.y * m.m24 + m.m44;
  // For a transform without perspective w is 1 and this changes nothing; for the trapezoid it is
  // what brings the corners to their places.
  return CGPointMake(x / w, y / w);
}

TEST_F(ViewAdditionsTest, RectToQuadMapsEachCorner) {
  const CGRect rect = CGRectMake(10, 20, 100, 50);
  struct Case {
    const char* name;
    // The order is top left, top right, bottom left, bottom right: row by row, not around the
    // edge. Exchanging the last two would ask for a crossed shape.
    CGPoint tl, tr, bl, br;
  } cases[] = {
      {"itself", {10, 20}, {110, 20}, {10, 70}, {110, 70}},
      {"moved", {0, 0}, {100, 0}, {0, 50}, {100, 50}},
      {"scaled", {10, 20}, {210, 20}, {10, 120}, {210, 120}},
      {"trapezoid", {30, 20}, {90, 20}, {10, 70}, {110, 70}},
      {"skewed quad", {0, 0}, {120, 10}, {5, 90}, {100, 100}},
  };
  for (const auto& c : cases) {
    const CATransform3D m = CAAnimationAdditions::rectToQuad(rect, c.tl, c.tr, c.bl, c.br);
    // The corners of the rectangle, x from 10 to 110 and y from 20 to 70, each paired with the
    // point it has to land on. Four such pairs fix the mapping, so checking them is enough.
    const std::pair<CGPoint, CGPoint> corners[] = {
        {{10, 20}, c.tl}, {{110, 20}, c.tr}, {{10, 70}, c.bl}, {{110, 70}, c.br}};
    for (const auto& [from, to] : corners) {
      const CGPoint got = apply(m, from);
      EXPECT_NEAR(got.x, to.x, 1e-6) << c.name;
      EXPECT_NEAR(got.y, to.y, 1e-6) << c.name;
    }
    EXPECT_EQ(m.m33, 1) << c.name;  // z untouched
  }
  // The overload with eight numbers takes the corners in the same order, x before y. Mapping the
  // rectangle onto itself must give the identity, so m11 is 1 and the perspective term m14 is 0.
  const CATransform3D same = CAAnimationAdditions::rectToQuad(rect, 10, 20, 110, 20, 10, 70, 110, 70);
  EXPECT_NEAR(same.m11, 1, 1e-9);
  EXPECT_NEAR(same.m14, 0, 1e-9);
  // A collapsed quad gives finite numbers, not a division by zero.
  const CATransform3D flat = CAAnimationAdditions::rectToQuad(rect, {0, 0}, {0, 0}, {0, 0}, {0, 0});
  EXPECT_TRUE(std::isfinite(flat.m11) && std::isfinite(flat.m14) && std::isfinite(flat.m44));
}

// Selections and carets count UTF-16 units, not bytes or characters. The caret ends just after the
// inserted text: for "hello world" the start 6 plus the 5 units of "there" is 11. A selection
// beyond the end is pulled back to it, so {99, 4} in "short" inserts at 5 and leaves the caret at
// 6.
TEST_F(ViewAdditionsTest, InsertStringReplacesTheSelection) {
  struct Case {
    std::string text;
    UITextRange16 selection;
    std::string inserted;
    std::string expected;
    std::size_t caret;
  } cases[] = {
      {"hello world", {6, 5}, "there", "hello there", 11},
      {"abc", {3, 0}, "d", "abcd", 4},
      {"漫画好看", {2, 0}, "很", "漫画很好看", 3},
      {"a😀b", {1, 2}, "x", "axb", 2},  // a pair counts two units
      {"short", {99, 4}, "!", "short!", 6},
  };
  for (const auto& c : cases) {
    auto view = UITextView::create();
    view->setText(c.text);
    view->setSelectedRange(c.selection);
    UITextViewAddtions::insertString(*view, c.inserted);
    EXPECT_EQ(view->text(), c.expected) << c.text;
    EXPECT_EQ(view->selectedRange(), (UITextRange16{c.caret, 0})) << c.text;
    // Inserting must leave the view scrollable, whatever is done to scrolling on the way.
    EXPECT_TRUE(view->isScrollEnabled());
  }
}

TEST_F(ViewAdditionsTest, SelectionTextAsksThePageAndGetsNothingHere) {
  EXPECT_STREQ(UIWebViewAdditions::SelectionScript, "window.getSelection().toString()");
  auto web = UIWebView::create(CGRectMake(0, 0, 320, 400));
  web->loadHTMLString("<html><body>text</body></html>", "");
  // Runs what the load has queued on the main loop, so that the question is put to a page that has
  // had its chance to load.
  NSRunLoop::main().drain();
  // The page has text in its body, yet the answer is an empty string, so callers must be ready for
  // no selection.
  EXPECT_EQ(UIWebViewAdditions::selectionText(*web), "");
}

}  // namespace
