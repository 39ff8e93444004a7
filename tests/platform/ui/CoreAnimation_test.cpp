// Layer animations against the virtual clock: presentation values, removal,
// transactions, groups, key frames and view block animations.

#include <cmath>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "ui/CAAnimation.h"
#include "ui/CALayer.h"
#include "ui/CATransaction.h"
#include "ui/UIView.h"

namespace {

// Adds animations to layers and views, moves a virtual clock by hand and compares what is
// presented with the model. No real time passes, so every expected value can be worked out from
// the elapsed seconds. clock.advance() moves time and ends what is due, while clock.drain()
// delivers pending completions without the tests having to move time on. Model values change at
// once and animations affect only the presentation, so a removed animation leaves the model value
// showing.
class CoreAnimation : public CoreUITest {
 protected:
  CALayer::Ptr root = CALayer::layer();
  CALayer::Ptr layer = CALayer::layer();
  void SetUp() override {
    CoreUITest::SetUp();
    root->addSublayer(layer);
    layer->setPosition({0, 0});
  }
  // The presentation layer is fetched anew for every reading, so the result belongs to the clock's
  // present time.
  CGPoint presentedPosition() const { return layer->presentationLayer()->position(); }
  double presentedOpacity() const { return layer->presentationLayer()->opacity(); }
};

// Builds a position animation without a timing function, which runs linearly: a quarter of the
// duration gives a quarter of the way. It leaves the layer's own position alone, so a test that
// wants the end point to last sets that itself.
std::shared_ptr<CABasicAnimation> move(CGPoint from, CGPoint to, double duration) {
  auto a = CABasicAnimation::animationWithKeyPath("position");
  a->setFromValue(from);
  a->setToValue(to);
  a->setDuration(duration);
  return a;
}

// Keeps start and stop in one list, so that their order and number can be checked together with
// the finished flag.
struct AnimationRecordingDelegate : CAAnimationDelegate {
  std::vector<std::string> events;
  void animationDidStart(CAAnimation&) override { events.push_back("start"); }
  void animationDidStop(CAAnimation&, bool finished) override { events.push_back(finished ? "stop YES" : "stop NO"); }
};

TEST_F(CoreAnimation, PresentationInterpolatesWithTheClockWhileTheModelChangesAtOnce) {
  // The model gets the end value before the animation is added. Without this the layer would jump
  // back to 0 when the animation is removed.
  layer->setPosition({100, 0});
  layer->addAnimation(move({0, 0}, {100, 0}, 1.0), "move");
  EXPECT_EQ(layer->position(), (CGPoint{100, 0}));
  expectPointNear(presentedPosition(), {0, 0});
  clock.advance(0.25);
  expectPointNear(presentedPosition(), {25, 0});
  clock.advance(0.5);
  expectPointNear(presentedPosition(), {75, 0});
  ASSERT_NE(layer->animationForKey("move"), nullptr);
  // 0.25 + 0.5 + 0.3 = 1.05 seconds, just past the end, where the animation removes itself.
  clock.advance(0.3);
  EXPECT_EQ(layer->animationForKey("move"), nullptr);
  expectPointNear(presentedPosition(), {100, 0});
}

TEST_F(CoreAnimation, RemovedAnimationStopsAtOnceWithFinishedNoAndTheTransactionCompletes) {
  auto delegate = std::make_shared<AnimationRecordingDelegate>();
  int completions = 0;
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { ++completions; });
  auto anim = move({0, 0}, {100, 0}, 1.0);
  anim->setDelegate(delegate);
  layer->addAnimation(anim, "move");
  CATransaction::commit();

  clock.advance(0.1);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start"}));
  EXPECT_EQ(completions, 0);
  // The delegate hears of the stop inside this call, while the transaction's completion waits
  // until the clock is drained.
  layer->removeAnimationForKey("move");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "stop NO"}));
  // At 0.1 seconds the animation showed x 10; the model was never moved from 0.
  expectPointNear(presentedPosition(), {0, 0});  // back to the model value
  clock.drain();
  EXPECT_EQ(completions, 1);
  // Goes past the animation's original end, to show that neither the stop nor the completion comes
  // a second time.
  clock.advance(2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(delegate->events.size(), 2u);
}

TEST_F(CoreAnimation, TransactionCompletionWaitsForEveryAnimationAndRunsWithoutAny) {
  std::vector<std::string> log;
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { log.push_back("outer"); });
  layer->addAnimation(move({0, 0}, {10, 0}, 0.3), "a");
  // The nested transaction's animation counts for the outer one as well. "a" ends at 0.3 and "b"
  // at 0.6, so at 0.4 the outer block is still waiting, and at 0.7 the inner one runs first and
  // the outer one after it.
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { log.push_back("inner"); });
  layer->addAnimation(move({0, 0}, {10, 0}, 0.6), "b");
  CATransaction::commit();
  CATransaction::commit();

  // With no animation to wait for, the block runs on the next drain, ahead of the two that were
  // set earlier.
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { log.push_back("empty"); });
  CATransaction::commit();
  clock.drain();
  EXPECT_EQ(log, (std::vector<std::string>{"empty"}));
  clock.advance(0.4);
  EXPECT_EQ(log, (std::vector<std::string>{"empty"}));
  clock.advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"empty", "inner", "outer"}));
}

TEST_F(CoreAnimation, ALayerThatGoesAwayStillCompletesItsTransaction) {
  int completions = 0;
  {
    auto doomed = CALayer::layer();
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { ++completions; });
    doomed->addAnimation(move({0, 0}, {1, 1}, 5), "x");
    CATransaction::commit();
  }
  clock.drain();
  EXPECT_EQ(completions, 1);
}

TEST_F(CoreAnimation, FillForwardsKeepsTheFinalValueWhileTheAnimationStays) {
  auto fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(0.6);
  fade->setFillMode(kCAFillModeForwards);
  // Works together with the fill mode: the mode holds the final value after the end, but only as
  // long as the animation stays on the layer.
  fade->setRemovedOnCompletion(false);
  layer->addAnimation(fade, "fade");
  clock.advance(0.3);
  EXPECT_NEAR(presentedOpacity(), 0.5, 1e-3);
  clock.advance(1);
  EXPECT_NEAR(presentedOpacity(), 0.0, 1e-3);
  EXPECT_NE(layer->animationForKey("fade"), nullptr);
  // An animation that is held for its final value is over as far as the driver is concerned, and
  // does not count as running.
  EXPECT_EQ(UIAnimationDriver::runningCount(), 0u);
  layer->removeAllAnimations();
  // With the animation gone the untouched model opacity of 1 shows again.
  EXPECT_NEAR(presentedOpacity(), 1.0, 1e-3);
}

// Begin times count from the start of the group: shrink runs from 0 to 0.15, slide to 0.45 and
// grow to 0.6. The fill modes bridge the gaps, so each member holds its value while another one
// runs.
TEST_F(CoreAnimation, GroupMembersRunAtTheirBeginTimes) {
  auto shrink = CABasicAnimation::animationWithKeyPath("transform.scale");
  shrink->setFromValue(1.0);
  shrink->setToValue(0.94);
  shrink->setDuration(0.15);
  shrink->setFillMode(kCAFillModeForwards);
  auto slide = move({0, 0}, {300, 0}, 0.3);
  slide->setBeginTime(0.15);
  // Both directions are needed: the start point holds until 0.15 and the end point after 0.45,
  // when the layer would otherwise fall back to its model position.
  slide->setFillMode(kCAFillModeBoth);
  auto grow = CABasicAnimation::animationWithKeyPath("transform.scale");
  grow->setFromValue(0.94);
  grow->setToValue(1.0);
  grow->setDuration(0.15);
  grow->setBeginTime(0.45);
  // Not filled backwards, since before 0.45 its start value would compete with shrink for the same
  // key path.
  grow->setFillMode(kCAFillModeForwards);
  auto group = CAAnimationGroup::animation();
  group->setAnimations({shrink, slide, grow});
  group->setDuration(0.6);
  layer->addAnimation(group, "switchpanel");

  auto scale = [&] { return std::get<double>(layer->presentationValueForKeyPath("transform.scale")); };
  // Half of shrink: 1 - 0.06 / 2 = 0.97.
  clock.advance(0.075);
  EXPECT_NEAR(scale(), 0.97, 1e-3);
  expectPointNear(presentedPosition(), {0, 0});
  // Slide has run 0.075 of its 0.3 seconds, a quarter of 300 points.
  clock.advance(0.15);  // 0.225: sliding, still shrunk
  EXPECT_NEAR(scale(), 0.94, 1e-3);
  expectPointNear(presentedPosition(), {75, 0}, 1e-3);
  clock.advance(0.3);  // 0.525: growing back at the end point
  EXPECT_NEAR(scale(), 0.97, 1e-3);
  expectPointNear(presentedPosition(), {300, 0}, 1e-3);
}

// The first segment is 494.4 points long and the second 14.4, yet both take 0.3 seconds. Time is
// shared out by segment and not by length, which makes the first part fast and the second slow.
TEST_F(CoreAnimation, KeyFramesFollowAPathWithEqualTimePerSegment) {
  auto path = CGPathCreateMutable();
  CGPathMoveToPoint(path, nullptr, 160, 720);
  CGPathAddLineToPoint(path, nullptr, 160, 225.6);
  CGPathAddLineToPoint(path, nullptr, 160, 240);
  auto rise = CAKeyframeAnimation::animationWithKeyPath("position");
  rise->setPath(path);
  rise->setDuration(0.6);
  layer->setPosition({160, 240});
  layer->addAnimation(rise, "blowup");
  clock.advance(0.15);
  expectPointNear(presentedPosition(), {160, (720 + 225.6) / 2}, 1e-3);
  // 0.45 seconds in all, halfway through the second segment.
  clock.advance(0.3);
  expectPointNear(presentedPosition(), {160, (225.6 + 240) / 2}, 1e-3);

  auto values = CAKeyframeAnimation::animationWithKeyPath("opacity");
  values->setValues({0.0, 1.0, 0.5});
  // Key times are fractions of the duration and replace the equal split. 0.4 is half of the
  // stretch from 0 to 0.8, so opacity is 0.5; 0.9 is half of the rest, between 1 and 0.5, so it is
  // 0.75.
  values->setKeyTimes({0, 0.8, 1});
  values->setDuration(1);
  layer->addAnimation(values, "fade");
  clock.advance(0.4);
  EXPECT_NEAR(presentedOpacity(), 0.5, 1e-3);
  clock.advance(0.5);
  EXPECT_NEAR(presentedOpacity(), 0.75, 1e-3);
}

TEST_F(CoreAnimation, AutoreverseRepeatsAndTimingFunctions) {
  auto pulse = move({0, 0}, {100, 0}, 1.0);
  // The way back takes as long as the way out, so a round lasts 2 seconds and both rounds 4. At
  // 3.75 the second round is at 1.75, a quarter of the way from the start; at 4.05 the animation
  // is gone.
  pulse->setAutoreverses(true);
  pulse->setRepeatCount(2);
  layer->addAnimation(pulse, "pulse");
  clock.advance(0.5);
  expectPointNear(presentedPosition(), {50, 0});
  clock.advance(1.0);  // 1.5: on the way back
  expectPointNear(presentedPosition(), {50, 0});
  clock.advance(0.25);  // 1.75
  expectPointNear(presentedPosition(), {25, 0});
  clock.advance(2.0);  // 3.75: second round, on the way back
  expectPointNear(presentedPosition(), {25, 0});
  EXPECT_NE(layer->animationForKey("pulse"), nullptr);
  clock.advance(0.3);
  EXPECT_EQ(layer->animationForKey("pulse"), nullptr);

  auto eased = move({0, 0}, {100, 0}, 1.0);
  eased->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn));
  layer->addAnimation(eased, "eased");
  clock.advance(0.5);
  // A linear run would be at 50 here; easing in starts slowly and has to lag behind that.
  EXPECT_LT(presentedPosition().x, 40);
  EXPECT_GT(presentedPosition().x, 0);
}

TEST_F(CoreAnimation, FinishAllEndsEverythingInEndOrderIncludingChainedAnimations) {
  std::vector<std::string> log;
  auto late = move({0, 0}, {1, 0}, 0.5);
  late->setStopHandler([&](CAAnimation&, bool finished) { log.push_back(std::string("late ") + (finished ? "YES" : "NO")); });
  auto early = move({0, 0}, {1, 0}, 0.3);
  // Adds a new animation from within a stop handler, so the driver's list grows while it is being
  // finished.
  early->setStopHandler([&](CAAnimation&, bool) {
    log.push_back("early");
    auto chained = move({0, 0}, {1, 0}, 10);
    chained->setStopHandler([&](CAAnimation&, bool) { log.push_back("chained"); });
    layer->addAnimation(chained, "chained");
  });
  auto other = CALayer::layer();
  layer->addAnimation(late, "late");
  // Added last and on another layer, but it ends first, so the order in the log comes from end
  // times and not from adding.
  other->addAnimation(early, "early");
  // Has to go on until nothing is left: "chained" does not exist yet when this call begins and
  // would take 10 seconds.
  UIAnimationDriver::finishAll();
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late YES", "chained"}));
  EXPECT_EQ(UIAnimationDriver::runningCount(), 0u);
}

TEST_F(CoreAnimation, ReplacingAnAnimationUnderTheSameKeyStopsTheOldOne) {
  auto delegate = std::make_shared<AnimationRecordingDelegate>();
  auto first = move({0, 0}, {1, 0}, 1);
  first->setDelegate(delegate);
  layer->addAnimation(first, "k");
  layer->addAnimation(move({0, 0}, {2, 0}, 1), "k");
  // No start is reported, because the clock has not moved since the first animation was added.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"stop NO"}));
  EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"k"}));
}

TEST_F(CoreAnimation, ImplicitAnimationsOfStandaloneLayersInsideATransaction) {
  CATransaction::begin();
  CATransaction::setAnimationDuration(0.18);
  // Setting a property of a layer that backs no view is enough to animate it, with the duration of
  // the surrounding transaction.
  layer->setTransform(CATransform3DMakeRotation(M_PI, 0, 0, 1));
  CATransaction::commit();
  clock.advance(0.09);
  auto rotation = std::get<double>(layer->presentationValueForKeyPath("transform.rotation.z"));
  // Half of a half turn. The sign is dropped because a turn by pi ends the same either way round.
  EXPECT_NEAR(std::fabs(rotation), M_PI / 2, 1e-3);
  clock.advance(0.1);
  EXPECT_TRUE(layer->animationKeys().empty());

  CATransaction::begin();
  // Has to come before the change, which then applies at once and leaves no animation on the
  // layer.
  CATransaction::setDisableActions(true);
  layer->setTransform(CATransform3DIdentity);
  CATransaction::commit();
  EXPECT_TRUE(layer->animationKeys().empty());
  EXPECT_TRUE(CATransform3DIsIdentity(layer->presentationLayer()->transform()));
}

// ---- View block animations ----

class CoreViewAnimation : public CoreUITest {};

TEST_F(CoreViewAnimation, CompletionRunsAfterTheDurationAndTheDelay) {
  auto view = UIView::create(CGRectMake(0, 0, 10, 10));
  std::vector<bool> done;
  UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); },
                              [&](bool finished) { done.push_back(finished); });
  // The view's own alpha is at its end value as soon as the call returns; the fade is seen in the
  // presentation only.
  EXPECT_EQ(view->alpha(), 0);
  clock.advance(0.15);
  EXPECT_NEAR(view->layer()->presentationLayer()->opacity(), 0.5, 1e-3);
  EXPECT_TRUE(done.empty());
  clock.advance(0.2);
  EXPECT_EQ(done, (std::vector<bool>{true}));

  done.clear();
  UIView::animateWithDuration(0.3, 0.2, UIViewAnimationOptionCurveLinear,
                              [&] { view->setCenter({100, 5}); }, [&](bool finished) { done.push_back(finished); });
  clock.advance(0.1);  // inside the delay the view shows its start
  expectPointNear(view->layer()->presentationLayer()->position(), {5, 5});
  clock.advance(0.3);  // 0.4
  EXPECT_TRUE(done.empty());
  // After the delay of 0.2 the move has run 0.2 of its 0.3 seconds: 5 + 95 * 2 / 3 = 68.33.
  expectPointNear(view->layer()->presentationLayer()->position(), {68.333333333, 5}, 1e-3);
  clock.advance(0.11);
  EXPECT_EQ(done, (std::vector<bool>{true}));
}

TEST_F(CoreViewAnimation, InterruptedAnimationCompletesWithFinishedNo) {
  auto view = UIView::create(CGRectMake(0, 0, 10, 10));
  std::vector<std::string> log;
  UIView::animateWithDuration(1, [&] { view->setFrame(CGRectMake(100, 0, 10, 10)); },
                              [&](bool finished) { log.push_back(finished ? "first YES" : "first NO"); });
  clock.advance(0.5);
  // Changes the same property half way through the first move, which ends that animation
  // unfinished. Its completion comes with the next drain.
  UIView::animateWithDuration(
      0.2, 0, UIViewAnimationOptionBeginFromCurrentState, [&] { view->setFrame(CGRectMake(0, 0, 10, 10)); },
      [&](bool finished) { log.push_back(finished ? "second YES" : "second NO"); });
  clock.drain();
  EXPECT_EQ(log, (std::vector<std::string>{"first NO"}));
  // Beginning from the current state: the second starts where the first was.
  const double x = view->layer()->presentationLayer()->frame().origin.x;
  // The view is somewhere in the middle of the way. Had the second move begun at the model value,
  // x would be 100 and miss the upper bound.
  EXPECT_GT(x, 10);
  EXPECT_LT(x, 90);
  clock.advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"first NO", "second YES"}));
  expectRectNear(view->layer()->presentationLayer()->frame(), CGRectMake(0, 0, 10, 10));
}

TEST_F(CoreViewAnimation, BlocksWithoutChangesStillCompleteAndDisabledAnimationsApplyAtOnce) {
  auto view = UIView::create(CGRectMake(0, 0, 10, 10));
  int completions = 0;
  // An unfinished end would add 100, so the sum shows both the number of calls and the flag.
  UIView::animateWithDuration(0.3, [] {}, [&](bool finished) { completions += finished ? 1 : 100; });
  clock.drain();
  EXPECT_EQ(completions, 1);

  // The inner call asks for 0.3 seconds, but the outer one wins: the change is immediate, and the
  // completion still runs.
  UIView::performWithoutAnimation([&] {
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(0.5); }, [&](bool) { ++completions; });
  });
  EXPECT_TRUE(view->layer()->animationKeys().empty());
  clock.drain();
  EXPECT_EQ(completions, 2);

  // Old-style blocks.
  UIView::beginAnimations();
  // Settings apply to changes made between begin and commit, so they come before the transform is
  // set.
  UIView::setAnimationDuration(0.4);
  UIView::setAnimationDidStopBlock([&](bool) { ++completions; });
  view->setTransform(CGAffineTransformMakeScale(2, 2));
  UIView::commitAnimations();
  EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string>{"transform"}));
  // 0.39 is just short of the 0.4 seconds and 0.41 just past them, which pins the completion to
  // the end.
  clock.advance(0.39);
  EXPECT_EQ(completions, 2);
  clock.advance(0.02);
  EXPECT_EQ(completions, 3);
}

}  // namespace
